#include "art/ScreenPainter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlaceholderBanner.h"
#include "platform/headless/RecordingCanvas.h"

namespace gira::art {
namespace {

class ScreenPainterTest : public ::testing::Test {
  protected:
    ScreenPainterTest() : root("screen", Box{0, 0, 480, 800}, 3) { root.look = "bg.none"; }

    template <class T>
    T& add(const std::string& name, Box box, const std::string& look) {
        T& c = root.add(std::make_unique<T>(name, box));
        c.look = look;
        return c;
    }
    void paint(PaintState state = {}) {
        canvas.clear();
        painter.paint(canvas, root, state);
    }

    Clip root;
    RecordingCanvas canvas;
    ScreenPainter painter;
};

TEST_F(ScreenPainterTest, DrawsOnlyShownControls) {
    auto& shown = add<Button>("bSinReg", Box{40, 100, 200, 70}, "button");
    shown.caption = "JUGAR";
    auto& hidden = add<Button>("bSinRegEN", Box{40, 300, 200, 70}, "button");
    hidden.caption = "PLAY";
    hidden.visible = false;
    auto& otherFrame = add<Button>("bFrame2", Box{40, 500, 200, 70}, "button");
    otherFrame.caption = "LATER";
    otherFrame.onFrames = {2};
    Clip& panel = root.add(std::make_unique<Clip>("info", Box{0, 600, 480, 200}, 1));
    panel.visible = false;
    auto& inHidden = panel.add(std::make_unique<Button>("bInside", Box{40, 650, 200, 70}));
    inHidden.caption = "INSIDE";

    paint();
    EXPECT_NE(canvas.allText().find("JUGAR"), std::string::npos);
    EXPECT_EQ(canvas.allText().find("PLAY"), std::string::npos);
    EXPECT_EQ(canvas.allText().find("LATER"), std::string::npos);
    EXPECT_EQ(canvas.allText().find("INSIDE"), std::string::npos);
    EXPECT_TRUE(canvas.drewInside(Box{40, 100, 200, 70}));
    EXPECT_FALSE(canvas.drewInside(Box{60, 320, 160, 30}));
    EXPECT_FALSE(canvas.drewInside(Box{60, 520, 160, 30}));
    EXPECT_FALSE(canvas.drewInside(Box{60, 670, 160, 30}));

    root.gotoAndStop(2);
    paint();
    EXPECT_NE(canvas.allText().find("LATER"), std::string::npos);
}

TEST_F(ScreenPainterTest, MaskedFieldIsDrawnAsOneBulletPerCharacter) {
    auto& pass = add<TextField>("tPass", Box{40, 200, 400, 60}, "field.input");
    pass.text = "ca\xc3\xb1\xc3\xb3n";  // cañón: 5 characters, 7 bytes
    pass.masked = true;
    auto& byKind = add<TextField>("tOther", Box{40, 300, 400, 60}, "");
    byKind.text = "abc";
    byKind.masked = true;
    paint();
    const std::string bullets = "\u2022\u2022\u2022\u2022\u2022";
    EXPECT_NE(canvas.allText().find(bullets + "\n"), std::string::npos);
    EXPECT_EQ(canvas.allText().find("ca"), std::string::npos);
    EXPECT_EQ(canvas.allText().find("abc"), std::string::npos);
    EXPECT_NE(canvas.allText().find("\u2022\u2022\u2022"), std::string::npos);
}

TEST_F(ScreenPainterTest, UnknownLooksFallBackByKind) {
    auto& b = add<Button>("bX", Box{10, 10, 200, 64}, "no.such.look");
    b.caption = "OK";
    auto& t = add<TextField>("tX", Box{10, 100, 200, 40}, "no.such.look");
    t.text = "hola";
    add<Graphic>("gX", Box{10, 200, 200, 40}, "no.such.look");
    paint();
    EXPECT_NE(canvas.allText().find("OK"), std::string::npos);
    EXPECT_NE(canvas.allText().find("hola"), std::string::npos);
    EXPECT_TRUE(canvas.drewInside(Box{10, 10, 200, 64}));
    EXPECT_FALSE(canvas.drewInside(Box{10, 200, 200, 40}));
}

TEST_F(ScreenPainterTest, NotesGlideThroughTheHookAndIdleNotesAreNotDrawn) {
    Clip& note = root.add(std::make_unique<Clip>("nVerde", Box{100, 100, 60, 60}, 26));
    note.look = "note.Verde";
    double askedFrame = 0;
    painter.setNoteBoxAt([&](const Clip&, double frame) -> std::optional<Box> {
        askedFrame = frame;
        return Box{100, 400, 60, 60};
    });
    paint();
    EXPECT_EQ(canvas.vertexCount, 0u) << "idle on frame 1";

    note.gotoAndPlay(5);
    PaintState state;
    state.tickFraction = 0.25f;
    paint(state);
    EXPECT_DOUBLE_EQ(askedFrame, 5.25);
    EXPECT_TRUE(canvas.drewInside(Box{110, 410, 40, 40}));
    EXPECT_FALSE(canvas.drewInside(Box{110, 110, 40, 40})) << "drawn where the hook said";
}

TEST_F(ScreenPainterTest, StarBarRunsPastItsEndAboveOneAndMirrorsBelowZero) {
    auto& bar = add<Graphic>("barraEstrellas", Box{100, 50, 200, 20}, "starbar");
    const Box mirrored{60, 52, 30, 16};  // left of the origin
    bar.value = 1.1f;
    paint();
    EXPECT_TRUE(canvas.drewInside(Box{302, 55, 10, 10})) << "fill past the full length";
    EXPECT_FALSE(canvas.drewInside(mirrored));
    bar.value = -0.2f;
    paint();
    EXPECT_TRUE(canvas.drewInside(mirrored));
}

TEST_F(ScreenPainterTest, PlaceholderBannerIsDrawnOnlyWhenShown) {
    PlaceholderBanner ads(true);
    PaintState state;
    state.banner = &ads;
    paint(state);
    EXPECT_TRUE(canvas.texts.empty());
    ads.init("x");
    ads.show(HAlign::Right, VAlign::Bottom);
    paint(state);
    ASSERT_EQ(canvas.texts.size(), 1u);
    const Box& at = canvas.texts[0].box;
    EXPECT_FLOAT_EQ(at.right(), kStageWidth);
    EXPECT_FLOAT_EQ(at.bottom(), kStageHeight);
}

TEST_F(ScreenPainterTest, ContractOfferSlidesInFromBelowAndOutAgainWithItsContent) {
    Clip& offer = root.add(std::make_unique<Clip>("mMano", Box{20, 180, 440, 460}, 14));
    offer.look = "offer";
    auto& text = offer.add(std::make_unique<TextField>("tInfo", Box{50, 300, 380, 200}));
    text.look = "text.offer";
    text.text = "NIVEL 1!";
    const Box top{40, 184, 400, 40};  // the card's header strip, in place
    auto textY = [&] {                // the text itself, drawn after its shadow
        float y = -1;
        for (const auto& t : canvas.texts) {
            if (t.utf8 == "NIVEL 1!") y = t.box.y;
        }
        return y;
    };
    struct Step {
        int frame;
        bool inPlace;
        bool onStage;
    };
    for (const Step step : {Step{1, false, false}, Step{3, false, true}, Step{8, true, true},
                            Step{11, false, true}, Step{14, false, false}}) {
        offer.gotoAndStop(step.frame);
        paint();
        EXPECT_EQ(canvas.drewInside(top), step.inPlace) << "frame " << step.frame;
        EXPECT_EQ(canvas.drewInside(Box{0, 0, 480, 800}), step.onStage) << "frame " << step.frame;
        if (step.onStage) {
            // The card carries its content: the text moves with it.
            const float y = textY();
            if (step.inPlace)
                EXPECT_FLOAT_EQ(y, 300);
            else
                EXPECT_GT(y, 300);
        }
    }
    // Entering eases monotonically up to its place.
    float last = 1e9f;
    for (int f = 2; f <= 8; ++f) {
        offer.gotoAndStop(f);
        paint();
        EXPECT_LT(textY(), last) << "frame " << f;
        last = textY();
    }
}

TEST_F(ScreenPainterTest, IconLooksNeedAnIconTheyKnow) {
    auto& known = add<Button>("bLogros", Box{60, 100, 360, 80}, "button.with.trophy");
    auto& unknown = add<Button>("bApp", Box{60, 300, 360, 80}, "button.tile.nosuch");
    auto& guitar = add<Button>("bItem9", Box{60, 500, 360, 80}, "button.guitar.9");
    EXPECT_TRUE(painter.paintLook(canvas, known, {}));
    EXPECT_FALSE(painter.paintLook(canvas, unknown, {}));
    EXPECT_FALSE(painter.paintLook(canvas, guitar, {}));
}

TEST_F(ScreenPainterTest, ResultTextDrawsEveryLineAndKeepsEmptyLinesInPlace) {
    auto& full = add<TextField>("tResultado", Box{20, 460, 440, 210}, "text.result");
    full.text =
        "Garage: Score x 1\rCongrats! You have earned 35 points\r 60 fans\r& 100 $ for your "
        "show!\rAchievement 'My first contract!' acquired! +20Fans\r\r";
    paint();
    for (const char* line :
         {"Garage: Score x 1", "Congrats! You have earned 35 points", " 60 fans",
          "& 100 $ for your show!", "Achievement 'My first contract!' acquired! +20Fans"}) {
        EXPECT_NE(canvas.allText().find(line), std::string::npos) << line;
    }
    // An empty line keeps its row: the line after it is drawn lower than with no empty line.
    const auto yOf = [this](std::string_view line) {
        for (const auto& t : canvas.texts) {
            if (t.utf8 == line) return t.box.y;
        }
        return -1.0f;
    };
    full.text = "Garage: Score x 1\rCongrats!\r 60 fans\r& 100 $ for your show!\r\rLater line";
    paint();
    const float afterEmpty = yOf("Later line");
    full.text = "Garage: Score x 1\rCongrats!\r 60 fans\r& 100 $ for your show!\rLater line";
    paint();
    EXPECT_GT(afterEmpty, yOf("Later line") + 5);
}

TEST_F(ScreenPainterTest, ResultsLaneRowShowsHitsOfLaunchesAndTheWrongTaps) {
    auto& row = add<Graphic>("laneStatsRoja", Box{20, 300, 440, 36}, "results.lane.Roja");
    row.caption = "20 3 2 24";
    row.value = 1;
    paint();
    EXPECT_EQ(canvas.allText(), "20/24\n2") << "hits of the notes in play, then the wrong taps";
    row.caption = "24 0 0 24";
    paint();
    EXPECT_EQ(canvas.allText(), "24/24\n\u2713") << "no wrong tap: a tick";
    row.caption = "not numbers";
    paint();
    EXPECT_EQ(canvas.allText(), "");
}

// The first lane's row heads the columns, in the player's language.
TEST_F(ScreenPainterTest, FirstResultsLaneRowHeadsItsColumns) {
    auto& row = add<Graphic>("laneStatsVerde", Box{20, 320, 440, 36}, "results.lane.Verde");
    row.caption = "20 3 2 24";
    row.value = 1;
    PaintState state;
    state.language = "EN";
    paint(state);
    EXPECT_EQ(canvas.allText(), "20/24\n2\nHITS\nWRONG");
    state.language = "ES";
    paint(state);
    EXPECT_EQ(canvas.allText(), "20/24\n2\nACIERTOS\nEN FALSO");
}

}  // namespace
}  // namespace gira::art

namespace gira::art {
namespace {

// The song card takes the band's colours from its stage's look (the text is the card's).
TEST_F(ScreenPainterTest, SongCardReadsItsStagesLookForTheBand) {
    root.look = "level.lvl1_1";
    auto& card = add<TextField>("tSong", Box{40, 200, 400, 300}, "text.songcard");
    card.text = "Level 1\rGroup: Sibaris\rSong: Somos\rClub: Pagesos";
    card.value = 0.5f;
    paint();
    EXPECT_NE(canvas.allText().find("Sibaris"), std::string::npos) << canvas.allText();
}

}  // namespace
}  // namespace gira::art

namespace gira::art {
namespace {

// Each band's page shows a picture of its own, not one picture for all.
TEST_F(ScreenPainterTest, EveryBandHasItsOwnPicture) {
    const Box box{130, 136, 220, 150};
    auto& art = add<Graphic>("art", box, "art.band");
    std::set<std::vector<std::uint32_t>> pictures;
    for (const char* key : {"lvl1_1", "lvl1_2", "lvl2_1", "lvl2_2", "lvl3_1", "lvl3_2", "lvl2_3"}) {
        art.caption = key;
        paint();
        std::vector<std::uint32_t> colours;
        for (const Vertex& v : canvas.vertices) {
            colours.push_back(std::uint32_t(v.color.r) << 16 | std::uint32_t(v.color.g) << 8 |
                              v.color.b);
        }
        pictures.insert(colours);
    }
    EXPECT_EQ(pictures.size(), 7u);
}

}  // namespace
}  // namespace gira::art

namespace gira::art {
namespace {

// The notice for a phone held sideways: in the current language, over the whole area given.
TEST(TurnUpright, SaysItInTheLanguageOverTheWholeOutput) {
    const Box sideways{-305, 0, 1090, 800};  // an 844x390 output seen from a kept stage
    for (const auto& [language, words] :
         {std::pair{"EN", "Turn your phone upright"},
          std::pair{"ES", "Gira el teléfono y ponlo en vertical"}}) {
        RecordingCanvas canvas;
        paintTurnUpright(canvas, sideways, language);
        EXPECT_NE(canvas.allText().find(words), std::string::npos) << canvas.allText();
        EXPECT_TRUE(canvas.drewInside(Box{-310, -5, 10, 10})) << "the veil reaches the corners";
        EXPECT_TRUE(canvas.drewInside(Box{780, 795, 10, 10}));
    }
}

// An information board is as tall as its page and stands a little above the middle of its box,
// the page moved with it; a page that needs the whole box keeps it.
TEST_F(ScreenPainterTest, InformationBoardFitsItsPageAndStandsWithIt) {
    const Box box{30, 112, 420, 600};
    struct Case {
        const char* page;
        bool fills;
    };
    const std::string longPage = "Head\r" + std::string(4000, 'w') + " end";
    for (const Case& c : {Case{"Head\rA short page.", false}, Case{longPage.c_str(), true}}) {
        Clip screen("screen", Box{0, 0, 480, 800}, 1);
        screen.look = "bg.none";
        Clip& panel = screen.add(std::make_unique<Clip>("info", box, 1));
        panel.look = "panel.info";
        panel.add(std::make_unique<Graphic>("ES", box)).look = "text.page";
        panel.children().back()->caption = c.page;
        canvas.clear();
        painter.paint(canvas, screen, {});
        float headY = -1;
        for (const auto& t : canvas.texts) {
            if (t.utf8 == "Head") headY = t.box.y;
        }
        ASSERT_GE(headY, 0) << c.fills;
        // The box's top and foot (where a board filling the box has its signature).
        const Box topStrip{box.x, box.y, box.w, 40};
        const Box bottomStrip{box.x, box.bottom() - 60, box.w, 56};
        EXPECT_EQ(canvas.drewInside(topStrip), c.fills) << c.fills;
        EXPECT_EQ(canvas.drewInside(bottomStrip), c.fills) << c.fills;
        if (c.fills) {
            EXPECT_LT(headY, box.y + 60);
        } else {
            // Above the middle: more room below the board than above it.
            EXPECT_GT(headY, box.y + 100);
            EXPECT_LT(headY, box.y + box.h / 2);
        }
    }
}

// The figures of one card share their icons: when one has to give its icon up to fit, none wears
// one; short figures all wear theirs.
TEST_F(ScreenPainterTest, FiguresOfOneCardWearTheirIconsAllOrNone) {
    Graphic& card = add<Graphic>("card", Box{8, 90, 464, 72}, "panel.card");
    struct Field {
        const char* name;
        const char* look;
        float x;
    };
    const Field fields[] = {{"tFans", "text.figure.fans", 16},
                            {"tCash", "text.figure.cash", 168},
                            {"tScore", "text.figure.score", 320}};
    std::vector<TextField*> shown;
    for (const Field& f : fields) {
        auto& t = card.add(std::make_unique<TextField>(f.name, Box{f.x, 96, 144, 56}));
        t.look = f.look;
        shown.push_back(&t);
    }
    struct Case {
        const char* score;
        bool icons;
    };
    for (const Case& c : {Case{"44", true}, Case{"987654321987", false}}) {
        shown[0]->text = "44";
        shown[1]->text = "99";
        shown[2]->text = c.score;
        paint();
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const TextField& field = *shown[k];
            bool found = false;
            for (const auto& t : canvas.texts) {
                if (t.utf8.find_first_of("0123456789") == std::string::npos) continue;  // a coin
                if (t.box.y < field.box.y || t.box.bottom() > field.box.bottom() + 1) continue;
                if (t.box.x < field.box.x - 1 || t.box.x > field.box.right()) continue;
                found = true;
                // A figure beside its icon starts after it.
                EXPECT_EQ(t.box.x > field.box.x + 20, c.icons)
                    << field.name() << " \"" << t.utf8 << "\" with the score " << c.score;
            }
            EXPECT_TRUE(found) << field.name();
        }
    }
}

}  // namespace
}  // namespace gira::art
