// The input router on a small screen of two buttons and a field, without a shell: what makes a
// tap, what a slide does to a press, where typed text goes, and what leaving a screen forgets.
#include "shell/InputRouter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gira {
namespace {

using Phase = PointerEvent::Phase;

struct InputRouterTest : ::testing::Test {
    InputRouterTest() : screen("s", Box{0, 0, kStageWidth, kStageHeight}, 1) {
        ok = &screen.add(std::make_unique<Button>("bOk", Box{0, 0, 100, 100}));
        no = &screen.add(std::make_unique<Button>("bNo", Box{200, 0, 100, 100}));
        name = &screen.add(std::make_unique<TextField>("tName", Box{0, 300, 300, 60}));
        name->editable = true;
        ok->onTap.bind("count", [this] { taps.push_back("bOk"); });
        no->onTap.bind("count", [this] { taps.push_back("bNo"); });
    }
    void pointer(Phase phase, std::int64_t id, float x, float y) {
        router.pointer(screen, {phase, id, x, y, 0});
    }
    void type(std::string utf8) { router.text({TextEvent::Kind::Insert, std::move(utf8), 0}); }
    void backspace() { router.text({TextEvent::Kind::Backspace, "", 0}); }

    std::vector<bool> textEntry;  // what the platform was asked, in order
    InputRouter router{[this](bool on) { textEntry.push_back(on); }};
    Clip screen;
    Button* ok;
    Button* no;
    TextField* name;
    std::vector<std::string> taps;
};

TEST_F(InputRouterTest, ATapIsAPressAndAReleaseOnTheSameButton) {
    pointer(Phase::Down, 1, 50, 50);
    EXPECT_TRUE(ok->pressed);
    pointer(Phase::Up, 1, 60, 60);
    EXPECT_FALSE(ok->pressed);
    // Pressed on one, released on the other: no tap on either.
    pointer(Phase::Down, 1, 50, 50);
    pointer(Phase::Up, 1, 250, 50);
    // A release with no press before it.
    pointer(Phase::Up, 2, 250, 50);
    EXPECT_EQ(taps, std::vector<std::string>{"bOk"});
}

TEST_F(InputRouterTest, ASlideOffShowsTheButtonReleasedAndBackOnPressed) {
    pointer(Phase::Down, 1, 50, 50);
    pointer(Phase::Move, 1, 150, 50);
    EXPECT_FALSE(ok->pressed);
    pointer(Phase::Move, 1, 90, 50);
    EXPECT_TRUE(ok->pressed);
    pointer(Phase::Up, 1, 90, 50);
    EXPECT_EQ(taps, std::vector<std::string>{"bOk"});
}

TEST_F(InputRouterTest, EachPointerHasItsOwnPressAndACancelEndsOne) {
    pointer(Phase::Down, 7, 50, 50);
    pointer(Phase::Down, 8, 250, 50);
    pointer(Phase::Move, 8, 250, 250);  // another finger's slide leaves bOk pressed
    EXPECT_TRUE(ok->pressed);
    pointer(Phase::Cancel, 7, 50, 50);
    EXPECT_FALSE(ok->pressed);
    pointer(Phase::Up, 7, 50, 50);  // the cancelled press makes no tap
    pointer(Phase::Move, 8, 250, 50);
    pointer(Phase::Up, 8, 250, 50);
    EXPECT_EQ(taps, std::vector<std::string>{"bNo"});
    // A second press of one pointer replaces its first.
    pointer(Phase::Down, 3, 50, 50);
    pointer(Phase::Down, 3, 250, 50);
    EXPECT_FALSE(ok->pressed);
    EXPECT_TRUE(no->pressed);
}

TEST_F(InputRouterTest, TextGoesToTheFocusedFieldAndABackspaceTakesAWholeCharacter) {
    type("a");  // no field has the focus yet
    EXPECT_EQ(name->text, "");
    pointer(Phase::Down, 1, 10, 310);
    EXPECT_EQ(textEntry, std::vector<bool>{true});
    EXPECT_EQ(router.focusedField(), name);
    type("añ€");
    EXPECT_EQ(name->text, "añ€");
    backspace();
    EXPECT_EQ(name->text, "añ");
    backspace();
    EXPECT_EQ(name->text, "a");
    backspace();
    backspace();  // on an empty field
    EXPECT_EQ(name->text, "");
    // A hidden field takes nothing.
    name->visible = false;
    EXPECT_EQ(router.focusedField(), nullptr);
    type("b");
    EXPECT_EQ(name->text, "");
}

TEST_F(InputRouterTest, LeavingTheScreenForgetsItsPressesAndItsFocus) {
    pointer(Phase::Down, 1, 10, 310);
    pointer(Phase::Down, 2, 50, 50);
    router.screenLeft();
    EXPECT_EQ(textEntry, (std::vector<bool>{true, false}));
    EXPECT_EQ(router.focusedField(), nullptr);
    pointer(Phase::Up, 2, 50, 50);
    EXPECT_TRUE(taps.empty());
    router.screenLeft();  // nothing focused: the platform is not told again
    EXPECT_EQ(textEntry.size(), 2U);
}

struct TapCase {
    const char* path;
    bool visible;
    bool tapped;
};

class InputRouterTap : public InputRouterTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(InputRouterTap, TapsOnlyAShownButtonOfThatName) {
    ok->visible = GetParam().visible;
    EXPECT_EQ(router.tap(screen, GetParam().path), GetParam().tapped);
    EXPECT_EQ(taps.size(), GetParam().tapped ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputRouterTap,
                         ::testing::Values(TapCase{"bOk", true, true}, TapCase{"bOk", false, false},
                                           TapCase{"bNope", true, false},
                                           TapCase{"tName", true, false}));

}  // namespace
}  // namespace gira
