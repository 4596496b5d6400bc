// SDL event translation under the dummy video driver: events are pushed into SDL's own queue and
// drained, as the app's loop does.
#include "platform/sdl/SdlInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace gira {
namespace {

class SdlInputTest : public ::testing::Test {
  protected:
    // Runs once per test suite, so SDL is started and shut down again for the derived SdlKeyTest.
    // The driver has to be in the environment before SDL_Init, which picks the video driver.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        // The SDL queue is shared by the whole process, so anything left over would otherwise turn
        // up in this test's drain.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        input = std::make_unique<SdlInput>(nullptr, [](std::uint32_t ms) {
            return TimeUs(ms) * 1000 + 7;  // an app clock with its own origin
        });
        input->setWindowSize(240, 400);  // half the stage on both axes
        // The lower bound for expectStamped, read before the test pushes anything.
        startMs = SDL_GetTicks();
    }

    // SDL_PushEvent stamps each event with the current tick; times are checked against that.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Must stay the same formula as the clock given to SdlInput in SetUp. The added 7 makes a time
    // that skipped that clock stand out.
    static TimeUs appTime(Uint32 ms) { return TimeUs(ms) * 1000 + 7; }
    // A pushed event's exact tick is not known, so its time is checked to lie between the start of
    // the test and now.
    void expectStamped(TimeUs t) const {
        EXPECT_GE(t, appTime(startMs));
        EXPECT_LE(t, appTime(SDL_GetTicks()));
    }
    // SDL gives finger positions as fractions of the window, 0 to 1. The ms argument counts only
    // when the event goes straight to translate, since push replaces the timestamp.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, Uint32 ms) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.type = type;
        e.tfinger.timestamp = ms;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // Only the scancode is filled in, not the key symbol, so the tests rely on mapping by physical
    // key. A nonzero repeat marks a key being held down.
    static SDL_Event key(SDL_Scancode sc, Uint32 ms, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.timestamp = ms;
        e.key.keysym.scancode = sc;
        e.key.repeat = repeat;
        return e;
    }

    std::unique_ptr<SdlInput> input;
    Uint32 startMs = 0;
};

TEST_F(SdlInputTest, TwoFingersInTwoPlacesAreTwoPointers) {
    push(finger(SDL_FINGERDOWN, 11, 0.25f, 0.5f, 100));
    push(finger(SDL_FINGERDOWN, 12, 0.75f, 0.9f, 105));
    push(finger(SDL_FINGERMOTION, 11, 0.3f, 0.5f, 110));
    push(finger(SDL_FINGERUP, 12, 0.75f, 0.9f, 120));
    push(finger(SDL_FINGERUP, 11, 0.3f, 0.5f, 130));
    const auto events = input->drain();
    ASSERT_EQ(events.size(), 5u);
    const auto& a = std::get<PointerEvent>(events[0]);
    const auto& b = std::get<PointerEvent>(events[1]);
    EXPECT_NE(a.pointerId, b.pointerId);
    EXPECT_NE(a.pointerId, -1);  // -1 is the mouse
    EXPECT_EQ(a.phase, PointerEvent::Phase::Down);
    EXPECT_FLOAT_EQ(a.x, 120);
    EXPECT_FLOAT_EQ(a.y, 400);
    EXPECT_FLOAT_EQ(b.x, 360);
    EXPECT_FLOAT_EQ(b.y, 720);
    expectStamped(a.time);
    // Equality is allowed because both pushes can fall within the same millisecond.
    EXPECT_LE(a.time, b.time);
    const auto& move = std::get<PointerEvent>(events[2]);
    EXPECT_EQ(move.phase, PointerEvent::Phase::Move);
    EXPECT_EQ(move.pointerId, a.pointerId);
    EXPECT_EQ(std::get<PointerEvent>(events[3]).pointerId, b.pointerId);
    EXPECT_EQ(std::get<PointerEvent>(events[3]).phase, PointerEvent::Phase::Up);
    EXPECT_EQ(std::get<PointerEvent>(events[4]).pointerId, a.pointerId);
}

// Finger 99 has no pointer from an earlier down, so its up yields nothing.
TEST_F(SdlInputTest, FingerUpWithoutDownIsDropped) {
    push(finger(SDL_FINGERUP, 99, 0.5f, 0.5f, 10));
    EXPECT_TRUE(input->drain().empty());
}

TEST_F(SdlInputTest, MouseClickMapsWindowPixelsToStage) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.timestamp = 50;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.which = 0;
    down.button.x = 60;
    down.button.y = 100;
    SDL_Event hover{};
    hover.type = SDL_MOUSEMOTION;
    hover.motion.x = 1;
    hover.motion.y = 1;
    push(hover);  // no button held: not a pointer event
    push(down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.timestamp = 80;
    push(up);
    SDL_Event fromTouch = down;  // SDL's mouse echo of a touch
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    push(fromTouch);
    const auto events = input->drain();
    // Four events went in and two come out: the hover is dropped, and so is the touch echo, which
    // would otherwise count a tap twice.
    ASSERT_EQ(events.size(), 2u);
    const auto& d = std::get<PointerEvent>(events[0]);
    EXPECT_EQ(d.pointerId, -1);
    EXPECT_EQ(d.phase, PointerEvent::Phase::Down);
    // The window is 240 by 400, so pixels double on the way to the stage: (60, 100) becomes (120,
    // 200).
    EXPECT_FLOAT_EQ(d.x, 120);
    EXPECT_FLOAT_EQ(d.y, 200);
    EXPECT_EQ(std::get<PointerEvent>(events[1]).phase, PointerEvent::Phase::Up);
    expectStamped(std::get<PointerEvent>(events[1]).time);
}

// When hardware is set, a KeyEvent is expected and lane is not looked at; when it is empty, a
// LaneKeyEvent with that lane is expected.
struct KeyCase {
    SDL_Scancode scancode;
    std::optional<HardwareKey> hardware;
    int lane;  // 0: none
};

// WithParamInterface adds the parameter to the existing fixture, so these cases reuse its SDL
// setup, clock and helpers.
class SdlKeyTest : public SdlInputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SdlKeyTest, KeysBecomeHardwareOrLaneKeys) {
    const auto& p = GetParam();
    push(key(p.scancode, 42));
    const auto events = input->drain();
    ASSERT_EQ(events.size(), 1u);
    if (p.hardware) {
        ASSERT_TRUE(std::holds_alternative<KeyEvent>(events[0]));
        EXPECT_EQ(std::get<KeyEvent>(events[0]).key, *p.hardware);
        expectStamped(std::get<KeyEvent>(events[0]).time);
    } else {
        ASSERT_TRUE(std::holds_alternative<LaneKeyEvent>(events[0]));
        EXPECT_EQ(std::get<LaneKeyEvent>(events[0]).lane, p.lane);
    }
}

// Lanes can be played from the function keys or the digit row. Q stands for a key without a role
// of its own, which still arrives, as Other.
INSTANTIATE_TEST_SUITE_P(Keys, SdlKeyTest,
                         ::testing::Values(KeyCase{SDL_SCANCODE_ESCAPE, HardwareKey::Back, 0},
                                           KeyCase{SDL_SCANCODE_AC_BACK, HardwareKey::Back, 0},
                                           KeyCase{SDL_SCANCODE_MENU, HardwareKey::Menu, 0},
                                           KeyCase{SDL_SCANCODE_APPLICATION, HardwareKey::Menu, 0},
                                           KeyCase{SDL_SCANCODE_AC_SEARCH, HardwareKey::Search, 0},
                                           KeyCase{SDL_SCANCODE_Q, HardwareKey::Other, 0},
                                           KeyCase{SDL_SCANCODE_F1, std::nullopt, 1},
                                           KeyCase{SDL_SCANCODE_F5, std::nullopt, 5},
                                           KeyCase{SDL_SCANCODE_1, std::nullopt, 1},
                                           KeyCase{SDL_SCANCODE_3, std::nullopt, 3},
                                           KeyCase{SDL_SCANCODE_5, std::nullopt, 5}));

TEST_F(SdlInputTest, HeldKeyRepeatsAreIgnoredExceptABackspaceWhileTyping) {
    push(key(SDL_SCANCODE_F2, 1, 1));
    push(key(SDL_SCANCODE_ESCAPE, 2, 1));
    push(key(SDL_SCANCODE_BACKSPACE, 3, 1));
    // With text entry off, even the repeated backspace is dropped.
    EXPECT_TRUE(input->drain().empty());
    input->startTextInput();
    push(key(SDL_SCANCODE_BACKSPACE, 4));
    push(key(SDL_SCANCODE_BACKSPACE, 5, 1));  // held: it keeps deleting
    push(key(SDL_SCANCODE_BACKSPACE, 6, 1));
    push(key(SDL_SCANCODE_ESCAPE, 7, 1));
    const auto events = input->drain();
    // The first press and its two repeats come through as backspaces; the repeated Escape is still
    // ignored.
    ASSERT_EQ(events.size(), 3u);
    for (const auto& e : events) {
        EXPECT_EQ(std::get<TextEvent>(e).kind, TextEvent::Kind::Backspace);
    }
}

TEST_F(SdlInputTest, TextEntryTypesDigitsAndBackspacesOnlyWhileOn) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.timestamp = 5;
    std::strcpy(text.text.text, "\xc3\xb1");  // ñ
    push(text);                               // text input off: dropped
    EXPECT_TRUE(input->drain().empty());

    input->startTextInput();
    // A real digit press produces both a key event and a text event. While typing, only the text
    // one may come out, or the digit would count twice.
    push(key(SDL_SCANCODE_3, 6));  // typing a digit, not a lane key
    // The text lies in an array inside the event, so this copy can be overwritten without changing
    // the original.
    SDL_Event three = text;
    std::strcpy(three.text.text, "3");
    push(three);
    push(text);
    push(key(SDL_SCANCODE_BACKSPACE, 7));
    push(key(SDL_SCANCODE_ESCAPE, 8));  // back still works while typing
    auto events = input->drain();
    // Five events were pushed; the digit's key press is the one that gives nothing.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::get<TextEvent>(events[0]).utf8, "3");
    EXPECT_EQ(std::get<TextEvent>(events[1]).utf8, "\xc3\xb1");
    EXPECT_EQ(std::get<TextEvent>(events[1]).kind, TextEvent::Kind::Insert);
    EXPECT_EQ(std::get<TextEvent>(events[2]).kind, TextEvent::Kind::Backspace);
    EXPECT_EQ(std::get<KeyEvent>(events[3]).key, HardwareKey::Back);

    // Stopping text entry gives the digit keys back to the lanes.
    input->stopTextInput();
    push(key(SDL_SCANCODE_3, 9));
    events = input->drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<LaneKeyEvent>(events[0]).lane, 3);
}

TEST_F(SdlInputTest, WindowCloseIsAQuitEvent) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    quit.quit.timestamp = 9;
    push(quit);
    const auto events = input->drain();
    ASSERT_EQ(events.size(), 1u);
    expectStamped(std::get<QuitEvent>(events[0]).time);
}

// Calls translate directly, because the queue would replace the timestamps. That allows exact
// checks: 1234 ms becomes 1234 * 1000 + 7 = 1234007.
TEST_F(SdlInputTest, EventTimestampsGoThroughTheAppClock) {
    const auto t = input->translate(finger(SDL_FINGERDOWN, 3, 0.1f, 0.1f, 1234));
    ASSERT_TRUE(t);
    EXPECT_EQ(std::get<PointerEvent>(*t).time, appTime(1234));
    const auto k = input->translate(key(SDL_SCANCODE_F3, 77));
    ASSERT_TRUE(k);
    EXPECT_EQ(std::get<LaneKeyEvent>(*k).time, appTime(77));
}

}  // namespace
}  // namespace gira
