/*
 * Exercises four independent platform pieces: folder-backed assets, the placeholder banner, text
 * line breaking and the seeded random source. The asset test touches the real file system under
 * GIRA_TEST_TMP or /tmp, while the others work in memory on values they build themselves. Line
 * breaking is table-driven, so a new rule is covered by adding a case to the list.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Box.h"
#include "platform/DirectoryAssets.h"
#include "platform/PlaceholderBanner.h"
#include "platform/TextLayout.h"
#include "platform/headless/SeededRandom.h"

namespace gira {
namespace {

TEST(DirectoryAssetsTest, ReadsInsideTheFolderAndRefusesNamesThatLeaveIt) {
    const char* tmp = std::getenv("GIRA_TEST_TMP");
    const std::filesystem::path root = std::filesystem::path(tmp ? tmp : "/tmp") / "assets_test";
    std::filesystem::create_directories(root / "quiz");
    std::ofstream(root / "quiz" / "QuizESP.txt") << "\xc2\xbfQui\xc3\xa9n?\n";
    std::ofstream(root.parent_path() / "secret.txt") << "no";
    const DirectoryAssets assets(root);
    EXPECT_EQ(assets.read("quiz/QuizESP.txt"), "\xc2\xbfQui\xc3\xa9n?\n");
    // Size counts bytes, not characters: the two accented characters take two bytes each, and the
    // other six take one.
    EXPECT_EQ(assets.size("quiz/QuizESP.txt"), 10u);
    for (const char* bad :
         {"../secret.txt", "quiz/../../secret.txt", "/etc/passwd", "", "quiz", "missing.txt"}) {
        EXPECT_FALSE(assets.read(bad)) << bad;
        EXPECT_FALSE(assets.size(bad)) << bad;
    }
}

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
    ads.show(HAlign::Center, VAlign::Top);
    ASSERT_TRUE(ads.bannerBox(x, y, w, h));
    EXPECT_FLOAT_EQ(x, (kStageWidth - w) / 2);
    EXPECT_FLOAT_EQ(y, 0);
}

// One text, the box width in the units of the measuring function, and the lines expected. With
// width 12, "la nota cae" measures 11 and fits, but adding " por" makes 15, so the break falls at
// that space and the space is dropped.
struct LayoutCase {
    const char* text;
    float width;
    std::vector<std::string> lines;
};

class TextLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TextLayoutTest, BreaksAtCarriageReturnsLineFeedsAndSpaces) {
    const auto& p = GetParam();
    // One unit per byte keeps the expectations readable.
    const auto lines =
        layoutLines(p.text, p.width, [](std::string_view s) { return float(s.size()); });
    EXPECT_EQ(lines, p.lines);
}

// A line may fill the width exactly: "stico si" is 8 wide in a box of 8. Each ñ is two bytes, so a
// box of 3 holds just one. "\r\n" counts as one break, "\r\r" leaves an empty line between, and
// empty text still gives one empty line.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextLayoutTest,
    ::testing::Values(
        LayoutCase{"uno\rdos", 100, {"uno", "dos"}},
        LayoutCase{"uno\r\ndos\nfin", 100, {"uno", "dos", "fin"}},
        LayoutCase{"a\r\rb", 100, {"a", "", "b"}},
        LayoutCase{"la nota cae por su carril", 12, {"la nota cae", "por su", "carril"}},
        // A word wider than the box breaks between characters, never inside one.
        LayoutCase{"supercalifragilistico si", 8, {"supercal", "ifragili", "stico si"}},
        LayoutCase{"ab \u00f1\u00f1\u00f1 c", 3, {"ab", "\u00f1", "\u00f1", "\u00f1", "c"}},
        LayoutCase{"xy supercali", 4, {"xy", "supe", "rcal", "i"}}, LayoutCase{"", 10, {""}}));

TEST(SeededRandomTest, SameSeedSameSequenceInRange) {
    SeededRandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.uniform();
        EXPECT_EQ(x, b.uniform());
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
        // The |= does not short-circuit, so c advances in step with a.
        differs |= x != c.uniform();
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace gira
