#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/TextLayout.h"

namespace gira {
namespace {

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

}  // namespace
}  // namespace gira
