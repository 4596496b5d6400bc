// The look table: an id finds its own row before a family's, the longest family wins, a family
// member it does not know is refused, and an id given twice is a fault of the table.
#include "art/LookTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "art/ScreenPainter.h"
#include "platform/headless/RecordingCanvas.h"

namespace gira::art {
namespace {

// Each paint writes its row's mark into the control's caption, so a test sees which row drew.
template <int Mark>
bool mark(const LookCall& k) {
    const_cast<Control&>(k.control).caption = std::to_string(Mark) + ":" + std::string(k.rest);
    return true;
}

bool refusesBar(const LookCall& k) {
    return k.rest != "bar" && mark<4>(k);
}

constexpr LookRow kFirst[] = {{"button", mark<1>}, {"button.with.", mark<2>}};
constexpr LookRow kSecond[] = {{"button.with.flag.", mark<3>}, {"fx.", refusesBar}};

struct FindCase {
    const char* look;
    const char* drawnBy;  // "mark:rest", or "" when no row draws it
};

class LookTableFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(LookTableFind, PicksTheRowThatDrawsTheLook) {
    const LookTable table{kFirst, kSecond};
    const FindCase& c = GetParam();
    std::string_view rest = "stale";
    const LookRow* row = table.find(c.look, rest);
    if (std::string_view(c.drawnBy).empty()) {
        EXPECT_EQ(row, nullptr) << c.look;
        return;
    }
    ASSERT_NE(row, nullptr) << c.look;
    RecordingCanvas canvas;
    Graphic control("g", Box{0, 0, 10, 10});
    const PaintState state;
    ASSERT_TRUE(row->paint(LookCall{canvas, control, state, false, rest, nullptr}));
    EXPECT_EQ(control.caption, c.drawnBy) << c.look;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookTableFind,
    ::testing::Values(FindCase{"button", "1:"},                 // its own row
                      FindCase{"button.with.play", "2:play"},   // a family member
                      FindCase{"button.with.flag.es", "3:es"},  // the longest family wins
                      FindCase{"button.with.", "2:"},           // the family's own id
                      FindCase{"fx.a.b", "4:a.b"},              // the rest keeps its dots
                      FindCase{"button.small", ""},             // neither own nor a family
                      FindCase{"buttons", ""}, FindCase{"", ""}));

TEST(LookTable, AFamilyRefusesAMemberItDoesNotDraw) {
    const LookTable table{kFirst, kSecond};
    std::string_view rest;
    const LookRow* row = table.find("fx.bar", rest);
    ASSERT_NE(row, nullptr);
    RecordingCanvas canvas;
    Graphic control("g", Box{0, 0, 10, 10});
    const PaintState state;
    EXPECT_FALSE(row->paint(LookCall{canvas, control, state, false, rest, nullptr}));
    EXPECT_EQ(control.caption, "");
}

TEST(LookTable, AnIdGivenTwiceIsRefused) {
    constexpr LookRow again[] = {{"button.with.", mark<5>}};
    EXPECT_THROW((LookTable{kFirst, again}), std::logic_error);
}

// The painter's own table: every part's rows, each found as its own (an id given in two parts
// would throw on the table's first use).
TEST(LookTable, ThePaintersTableHoldsEveryPart) {
    std::string_view rest;
    for (const auto& part : {basicLooks(), menuLooks(), playLooks()}) {
        for (const LookRow& row : part) {
            const LookRow* found = lookTable().find(row.id, rest);
            ASSERT_NE(found, nullptr) << row.id;
            EXPECT_EQ(found->paint, row.paint) << row.id;
            EXPECT_EQ(rest, "") << row.id;
        }
    }
}

}  // namespace
}  // namespace gira::art
