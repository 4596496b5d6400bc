#include "platform/StageScale.h"

#include <gtest/gtest.h>

#include <string>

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
    for (const StageScale s : {StageScale{1080, 1920}, StageScale{1920, 1080}, StageScale{}}) {
        EXPECT_FLOAT_EQ(s.touchToStageX(0.0f), 0.0f);
        EXPECT_FLOAT_EQ(s.touchToStageX(0.5f), 240.0f);
        EXPECT_FLOAT_EQ(s.touchToStageY(0.25f), 200.0f);
        EXPECT_FLOAT_EQ(s.touchToStageY(1.0f), 800.0f);
    }
}

// A kept stage: one scale on both axes, centred, margins outside the stage's 480x800.
struct KeptCase {
    const char* name;
    float w, h;
    float scale;             // output pixels per stage pixel
    float originX, originY;  // the stage's top left on the output
};

class KeptStage : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptStage, KeepsItsShapeCentredAndMapsPointsBothWays) {
    const KeptCase& c = GetParam();
    const StageScale s{c.w, c.h, StageFit::Keep};
    EXPECT_FLOAT_EQ(s.sx(), c.scale);
    EXPECT_FLOAT_EQ(s.sy(), c.scale);
    EXPECT_NEAR(s.originX(), c.originX, 1e-3);
    EXPECT_NEAR(s.originY(), c.originY, 1e-3);
    // The stage's corners, and a tap or touch on its centre.
    EXPECT_NEAR(s.toOutputX(kStageWidth), c.w - c.originX, 1e-3);
    EXPECT_NEAR(s.toOutputY(kStageHeight), c.h - c.originY, 1e-3);
    EXPECT_NEAR(s.toStageX(c.w / 2), kStageWidth / 2, 1e-3);
    EXPECT_NEAR(s.touchToStageY(0.5f), kStageHeight / 2, 1e-3);
    // A touch in a margin lies off the stage: no control is there.
    if (c.originX > 0) {
        EXPECT_LT(s.touchToStageX(0.0f), 0.0f);
    }
    if (c.originY > 0) {
        EXPECT_LT(s.touchToStageY(0.0f), 0.0f);
    }
    // The output seen from the stage holds the stage whole.
    const Box all = s.outputInStage();
    EXPECT_LE(all.x, 0.0f);
    EXPECT_GE(all.right(), kStageWidth - 1e-3);
    EXPECT_LE(all.y, 0.0f);
    EXPECT_GE(all.bottom(), kStageHeight - 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, KeptStage,
    ::testing::Values(KeptCase{"DesignSize", 480, 800, 1, 0, 0},
                      // A phone upright at device scale 3: taller than the stage.
                      KeptCase{"PhoneUpright", 1170, 2532, 2.4375f, 0, 291},
                      // The same phone sideways: the stage's height fills, margins left and right.
                      KeptCase{"PhoneSideways", 2532, 1170, 1.4625f, 915, 0},
                      KeptCase{"Square", 800, 800, 1, 160, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The backdrop of a kept stage covers the whole output: one scale, the larger.
TEST(StageScaleTest, CoverFillsTheOutputInShape) {
    const StageScale s{2532, 1170, StageFit::Cover};
    EXPECT_FLOAT_EQ(s.sx(), s.sy());
    EXPECT_NEAR(s.toOutputX(0), 0, 1e-3);
    EXPECT_NEAR(s.toOutputX(kStageWidth), 2532, 1e-3);
    EXPECT_LT(s.toOutputY(0), 0.0f);
    EXPECT_GT(s.toOutputY(kStageHeight), 1170.0f);
}

TEST(StageScaleTest, ZeroSizedWindowGivesOriginNotInfinity) {
    const StageScale s{0, 0};
    EXPECT_EQ(s.toStageX(10), 0.0f);
    EXPECT_EQ(s.toStageY(10), 0.0f);
}

}  // namespace
}  // namespace gira
