#include "platform/StageScale.h"

#include <gtest/gtest.h>

namespace gira {
namespace {

struct WindowCase {
    float w, h;
    float wx, wy;  // a window point
    float sx, sy;  // the stage point it must map to
};

class StageScaleTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(StageScaleTest, WindowPointsMapToStageAndBackWithExactFit) {
    const auto& p = GetParam();
    const StageScale s{p.w, p.h};
    EXPECT_NEAR(s.toStageX(p.wx), p.sx, 1e-3);
    EXPECT_NEAR(s.toStageY(p.wy), p.sy, 1e-3);
    EXPECT_NEAR(s.toOutputX(s.toStageX(p.wx)), p.wx, 1e-3);
    EXPECT_NEAR(s.toOutputY(s.toStageY(p.wy)), p.wy, 1e-3);
    // Corners always meet corners: the stage fills the window on both axes.
    EXPECT_NEAR(s.toStageX(p.w), kStageWidth, 1e-3);
    EXPECT_NEAR(s.toStageY(p.h), kStageHeight, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, StageScaleTest,
    ::testing::Values(WindowCase{480, 800, 240, 400, 240, 400},    // design size
                      WindowCase{450, 750, 225, 375, 240, 400},    // desktop default
                      WindowCase{960, 1600, 96, 160, 48, 80},      // twice
                      WindowCase{1080, 1920, 540, 960, 240, 400},  // phone, other aspect
                      WindowCase{800, 800, 400, 200, 240, 200},    // square: x stretched only
                      WindowCase{1920, 1080, 0, 1080, 0, 800}));   // landscape: both distorted

TEST(StageScaleTouchTest, NormalizedTouchCoversTheStageWhateverTheWindow) {
    EXPECT_FLOAT_EQ(StageScale::touchToStageX(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(StageScale::touchToStageX(0.5f), 240.0f);
    EXPECT_FLOAT_EQ(StageScale::touchToStageY(0.25f), 200.0f);
    EXPECT_FLOAT_EQ(StageScale::touchToStageY(1.0f), 800.0f);
}

TEST(StageScaleTest, ZeroSizedWindowGivesOriginNotInfinity) {
    const StageScale s{0, 0};
    EXPECT_EQ(s.toStageX(10), 0.0f);
    EXPECT_EQ(s.toStageY(10), 0.0f);
}

}  // namespace
}  // namespace gira
