/*
 * Drives PlaceholderBanner through init and show, once built with false and once with true. Built
 * with false, it stays hidden and has no box even after show; built with true, it turns visible at
 * show.
 */
#include <gtest/gtest.h>

#include "engine/Box.h"
#include "platform/PlaceholderBanner.h"

namespace gira {
namespace {

TEST(PlaceholderBannerTest, OffMeansUnsupportedAndNeverVisible) {
    PlaceholderBanner ads(false);
    EXPECT_FALSE(ads.supported());
    ads.init("unit");
    ads.show(HAlign::Right, VAlign::Bottom);
    EXPECT_FALSE(ads.setVisible());
    float x, y, w, h;
    EXPECT_FALSE(ads.bannerBox(x, y, w, h));
}

TEST(PlaceholderBannerTest, OnPlacesTheBoxByItsAlignment) {
    PlaceholderBanner ads(true);
    EXPECT_TRUE(ads.supported());
    EXPECT_FALSE(ads.setVisible()) << "not shown yet";
    ads.init("unit");
    ads.show(HAlign::Right, VAlign::Bottom);
    EXPECT_TRUE(ads.setVisible());
    float x, y, w, h;
    ASSERT_TRUE(ads.bannerBox(x, y, w, h));
    EXPECT_FLOAT_EQ(x + w, kStageWidth);
    EXPECT_FLOAT_EQ(y + h, kStageHeight);
    // A second show with no hide between moves the box: centred across, top edge at 0.
    ads.show(HAlign::Center, VAlign::Top);
    ASSERT_TRUE(ads.bannerBox(x, y, w, h));
    EXPECT_FLOAT_EQ(x, (kStageWidth - w) / 2);
    EXPECT_FLOAT_EQ(y, 0);
}

}  // namespace
}  // namespace gira
