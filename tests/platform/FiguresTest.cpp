// Figures as a player reads them, in both languages: grouped digits and the short forms.
#include <gtest/gtest.h>

#include "platform/Figures.h"

namespace gira {
namespace {

// Checks the figure formatting as a table: each row pairs one number with its grouped and short
// text in Spanish and English, and one parameterised test body compares all four. A separate test
// covers the opposite direction, reading text back into a number.
struct FigureCase {
    long long value;
    const char* groupedES;
    const char* groupedEN;
    const char* shortES;
    const char* shortEN;
};

class FigureForms : public ::testing::TestWithParam<FigureCase> {};

TEST_P(FigureForms, FollowTheLanguagesRules) {
    const FigureCase& c = GetParam();
    EXPECT_EQ(groupedFigure(c.value, "ES"), c.groupedES);
    EXPECT_EQ(groupedFigure(c.value, "EN"), c.groupedEN);
    EXPECT_EQ(shortFigure(c.value, "ES"), c.shortES);
    EXPECT_EQ(shortFigure(c.value, "EN"), c.shortEN);
}

// The short form keeps one decimal and drops it when it is zero: 1250000 gives 1.2M, 1000000 gives
// 1M. Negatives are cut toward zero, so -12345 gives -12.3K.
INSTANTIATE_TEST_SUITE_P(
    Figures, FigureForms,
    ::testing::Values(FigureCase{0, "0", "0", "0", "0"},
                      FigureCase{999, "999", "999", "999", "999"},
                      // Spanish leaves four digits whole; English groups them.
                      FigureCase{1440, "1440", "1,440", "1,4 mil", "1.4K"},
                      FigureCase{12345, "12.345", "12,345", "12,3 mil", "12.3K"},
                      FigureCase{123456, "123.456", "123,456", "123,4 mil", "123.4K"},
                      // Cut, never rounded up into the next unit.
                      FigureCase{999999, "999.999", "999,999", "999,9 mil", "999.9K"},
                      FigureCase{1000000, "1.000.000", "1,000,000", "1 M", "1M"},
                      FigureCase{1250000, "1.250.000", "1,250,000", "1,2 M", "1.2M"},
                      FigureCase{987654321, "987.654.321", "987,654,321", "987,6 M", "987.6M"},
                      FigureCase{2147483647, "2.147.483.647", "2,147,483,647", "2,1 mil M", "2.1B"},
                      FigureCase{-12345, "-12.345", "-12,345", "-12,3 mil", "-12.3K"}),
    [](const auto& info) {
        // GoogleTest names allow no minus sign, so -12345 becomes minus12345. Names must also be
        // unique, so a value can have only one row.
        return (info.param.value < 0 ? "minus" : "") +
               std::to_string(info.param.value < 0 ? -info.param.value : info.param.value);
    });

// The whole text must be a number, with no leading space or plus sign. Twenty nines exceed 64 bits
// and must yield no value, not a clamped one.
TEST(FigureValue, ReadsOnlyWholeNumbers) {
    EXPECT_EQ(figureValue("123456"), 123456);
    EXPECT_EQ(figureValue("-7"), -7);
    for (const char* text : {"", "-", "1/20", "12.3", " 4", "+5", "99999999999999999999"}) {
        EXPECT_FALSE(figureValue(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace gira
