/*
 * These tests cover the engine's basic screen pieces: box overlap, clips with their frames, labels
 * and scripts, lookup and hit tests through nested controls, and the text a field holds and shows.
 * Each test builds its own small tree or field, so nothing carries over from one to the next.
 * Clips have no clock here: a test jumps to a frame, then calls advance by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Control.h"

namespace gira {
namespace {

struct OverlapCase {
    Box a, b;
    bool expected;
};

class Overlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(Overlap, NeedsPositiveArea) {
    const auto& c = GetParam();
    EXPECT_EQ(overlaps(c.a, c.b), c.expected);
    // Asked both ways round, since the answer must not depend on which box comes first.
    EXPECT_EQ(overlaps(c.b, c.a), c.expected);
}

// A shared edge is no overlap: the second box of the second case starts at x = 10, just where the
// first ends. Zero width overlaps nothing even inside the other box, while the last case shares
// only y 9.5 to 10 and still counts.
INSTANTIATE_TEST_SUITE_P(Boxes, Overlap,
                         ::testing::Values(OverlapCase{{0, 0, 10, 10}, {5, 5, 10, 10}, true},
                                           OverlapCase{{0, 0, 10, 10}, {10, 0, 10, 10}, false},
                                           OverlapCase{{0, 0, 10, 10}, {0, 10, 10, 10}, false},
                                           OverlapCase{{0, 0, 10, 10}, {2, 2, 1, 1}, true},
                                           OverlapCase{{0, 0, 10, 10}, {3, 3, 0, 5}, false},
                                           OverlapCase{{0, 0, 10, 10}, {-5, 9.5f, 30, 1}, true}));

TEST(Clip, GotoRunsTheFrameScriptAndLabelsResolve) {
    Clip clip("c", {}, 14);
    clip.setLabel(2, "entra");
    clip.setLabel(9, "sale");
    std::string trace;
    clip.setScript(8, [&] {
        trace += "8";
        clip.stop();
    });
    clip.setScript(14, [&] {
        trace += "14";
        clip.stop();
    });
    EXPECT_TRUE(clip.gotoAndPlay("entra"));
    // Six advances lead from frame 2 to 8, where the script stops the clip; the other fourteen
    // must neither move it nor run the script again.
    for (int i = 0; i < 20; ++i) clip.advance();
    EXPECT_EQ(clip.currentFrame(), 8);
    EXPECT_FALSE(clip.playing());
    EXPECT_TRUE(clip.gotoAndPlay("sale"));
    EXPECT_EQ(clip.currentLabel(), "sale");
    for (int i = 0; i < 20; ++i) clip.advance();
    EXPECT_EQ(clip.currentFrame(), 14);
    EXPECT_EQ(trace, "814");
    EXPECT_FALSE(clip.gotoAndStop("nowhere"));
}

// A frame script may set its own frame's script anew (to run once, say); the running one
// keeps its own captures to its end, and the new one runs on the next entry.
TEST(Clip, AScriptThatReplacesItselfRunsToItsEnd) {
    Clip clip("c", {}, 2);
    std::string trace;
    const std::string first = "the first script, with text long enough to live on the heap";
    clip.setScript(2, [&clip, &trace, first] {
        clip.setScript(2, [&trace] { trace += "|second"; });
        // Reads a capture after the replacement, which fails if setScript destroys the function
        // that is still running.
        trace += first;
    });
    clip.gotoAndStop(2);
    // Going to the frame the clip is already on counts as an entry, so the new script runs.
    clip.gotoAndStop(2);
    EXPECT_EQ(trace, first + "|second");
}

TEST(Clip, PlayingPastTheLastFrameWrapsToFrameOne) {
    Clip clip("c", {}, 3);
    clip.gotoAndPlay(3);
    clip.advance();
    EXPECT_EQ(clip.currentFrame(), 1);
}

TEST(Control, FindsNestedControlsAndHitTestsOnlyShownButtonsOnTheirFrames) {
    Clip root("root", {0, 0, 480, 800}, 1);
    auto& gate = root.add(std::make_unique<Clip>("mLvl1_1", Box{0, 0, 100, 100}, 3));
    auto& banned = gate.add(std::make_unique<Button>("bBanned", Box{0, 0, 100, 100}));
    // The two buttons cover the same box, so only the parent's current frame decides which one is
    // hit.
    banned.onFrames = {1};
    auto& jugar = gate.add(std::make_unique<Button>("bJugar", Box{0, 0, 100, 100}));
    jugar.onFrames = {2};
    EXPECT_EQ(root.find("mLvl1_1.bJugar"), &jugar);
    // The path leaves out the root's own name, so it can be given back to the root's find.
    EXPECT_EQ(jugar.path(), "mLvl1_1.bJugar");
    EXPECT_EQ(root.find("mLvl1_1.bNone"), nullptr);

    EXPECT_EQ(buttonAt(root, 50, 50), &banned);
    gate.gotoAndStop(2);
    EXPECT_EQ(buttonAt(root, 50, 50), &jugar);
    gate.visible = false;
    EXPECT_EQ(buttonAt(root, 50, 50), nullptr);
    // The button itself is unchanged and on its frame; its hidden parent is enough to hide it.
    EXPECT_FALSE(jugar.shown());
}

TEST(TextField, MaskedShowsOneBulletPerCharacter) {
    TextField t("tPass", {});
    t.text = "añb";
    t.masked = true;
    EXPECT_EQ(t.displayText(), "\u2022\u2022\u2022");
}

}  // namespace
}  // namespace gira

namespace gira {
namespace {

TEST(TextField, TypingStopsAtItsLengthOnWholeCharacters) {
    struct Case {
        std::size_t maxChars;
        const char* before;
        const char* typed;
        const char* after;
    };
    // A limit of 0 means no limit. With 4, "ab" has room for two more characters and a full field
    // takes none. The long name is cut after exactly 32 characters, which drops the space before
    // the last word too.
    for (const Case c :
         {Case{0, "ab", "cdef", "abcdef"}, Case{4, "ab", "cdef", "abcd"},
          Case{4, "abcd", "e", "abcd"},
          // Accented letters count once, and are never cut in half.
          Case{3, "\u00d1", "\u00e1\u00e9\u00ed", "\u00d1\u00e1\u00e9"},
          Case{32, "", "Mar\u00eda Jos\u00e9 N\u00fa\u00f1ez-Pe\u00f1alver Ib\u00e1\u00f1ez Ortega",
               "Mar\u00eda Jos\u00e9 N\u00fa\u00f1ez-Pe\u00f1alver Ib\u00e1\u00f1ez"}}) {
        TextField t("tUser", Box{});
        t.maxChars = c.maxChars;
        t.text = c.before;
        t.enter(c.typed);
        EXPECT_EQ(t.text, c.after) << c.typed;
    }
}

}  // namespace
}  // namespace gira
