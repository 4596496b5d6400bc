// The results' timing strip of a lane: where each hit's mark stands (early left, late right,
// clamped at the window's ends), the room it takes in the lane row, and what it draws for a lane
// with hits and for one without.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "art/Palette.h"
#include "art/Results.h"
#include "platform/headless/RecordingCanvas.h"

namespace gira::art {
namespace {

const Box kStrip{100, 50, 92, 18};

struct MarkCase {
    double errorMs;
    float x;  // the mark's centre on kStrip
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.errorMs << " ms";
}

class MarkPlace : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkPlace, StandsByItsErrorAndInsideTheStrip) {
    const float x = timingMarkX(kStrip, GetParam().errorMs);
    EXPECT_FLOAT_EQ(x, GetParam().x);
    // A mark is 2 px wide: all of it on the strip.
    EXPECT_GE(x - 1, kStrip.x);
    EXPECT_LE(x + 1, kStrip.right());
}

// The centre is 146, the half-width for mark centres 45 px.
INSTANTIATE_TEST_SUITE_P(Errors, MarkPlace,
                         ::testing::Values(MarkCase{0, 146}, MarkCase{-100, 101},
                                           MarkCase{100, 191}, MarkCase{50, 168.5f},
                                           MarkCase{-20, 137},
                                           // Past the window: held at its ends.
                                           MarkCase{-250, 101}, MarkCase{400, 191},
                                           MarkCase{100.5, 191}));

TEST(LaneRow, PartsRunLeftToRightInsideTheRowWithoutOverlapping) {
    // The rows of a five-lane and a three-lane level.
    for (const Box row : {Box{20, 330, 440, 22}, Box{20, 330, 440, 36}}) {
        const LaneRowParts p = laneRowParts(row);
        const std::vector<Box> order = {p.bar, p.strip, p.timingText, p.hits, p.wrong};
        EXPECT_GE(p.bar.x, row.x + row.h) << "the lane's note comes first";
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Box& b = order[i];
            EXPECT_GT(b.w, 0) << i;
            EXPECT_GE(b.y, row.y) << i;
            EXPECT_LE(b.bottom(), row.bottom()) << i;
            EXPECT_LE(b.right(), row.right()) << i;
            if (i > 0) {
                EXPECT_LE(order[i - 1].right(), b.x) << i;
            }
        }
        EXPECT_GE(p.bar.w, 60) << "the bar of hits stays readable";
        EXPECT_GE(p.strip.h, 16) << "readable on a phone";
    }
}

TEST(TimingText, GivesTheMeanSignedAndTheSpreadInWholeMs) {
    EXPECT_EQ(timingText(12400, 17600), "+12 ms \u00b118");
    EXPECT_EQ(timingText(-20000, 0), "-20 ms \u00b10");
    EXPECT_EQ(timingText(-400, 7000), "0 ms \u00b17");  // no "-0"
    EXPECT_EQ(timingText(92590, 92590), "+93 ms \u00b193");
}

TEST(TimingCaption, IsReadOnlyWhenItsCountMatchesItsErrors) {
    const auto f = parseLaneTiming("2 30000 20000 10000 50000");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->count, 2);
    EXPECT_EQ(f->meanUs, 30000);
    EXPECT_EQ(f->spreadUs, 20000);
    EXPECT_EQ(f->errorsUs, (std::vector<long>{10000, 50000}));
    EXPECT_TRUE(parseLaneTiming("0 0 0").has_value());
    for (const char* bad : {"", "1 0 0", "2 0 0 5", "-1 0 0", "0 0", "x 0 0", "0 0 0 7"}) {
        EXPECT_FALSE(parseLaneTiming(bad).has_value()) << bad;
    }
}

bool sameHue(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class StripPainting : public ::testing::Test {
  protected:
    // A three-lane row, fully in.
    void paint(const std::string& caption, Lane lane = Lane::Roja) {
        canvas.clear();
        resultsTiming(canvas, lane, row, caption, 1.0f, "EN");
    }
    // The hits' marks: opaque enough to be marks, in the early or late colour.
    std::vector<Vertex> marks(const Color& side) const {
        std::vector<Vertex> out;
        for (const Vertex& v : canvas.vertices) {
            if (sameHue(v.color, side) && v.color.a > 128) out.push_back(v);
        }
        return out;
    }

    const Box row{20, 330, 440, 36};
    const Box strip = laneRowParts(row).strip;
    RecordingCanvas canvas;
};

TEST_F(StripPainting, MarksEarlyLeftLateRightAllInsideTheStrip) {
    // Two early hits (one far past the window), one late far past it, one dead on.
    paint("4 -67500 151000 -30000 -400000 270000 0");
    const float cx = strip.x + strip.w / 2;
    const auto early = marks(pal::early);
    const auto late = marks(pal::late);
    ASSERT_FALSE(early.empty());
    ASSERT_FALSE(late.empty());
    for (const Vertex& v : early) {
        EXPECT_LT(v.x, cx);
        EXPECT_GE(v.x, strip.x);
        EXPECT_GE(v.y, strip.y);
        EXPECT_LE(v.y, strip.bottom());
    }
    for (const Vertex& v : late) {
        EXPECT_GT(v.x, cx);
        EXPECT_LE(v.x, strip.right());
        EXPECT_GE(v.y, strip.y);
        EXPECT_LE(v.y, strip.bottom());
    }
    // Every piece of the strip stays on it (the mean's line reaches 3 px above and below).
    for (const Vertex& v : canvas.vertices) {
        EXPECT_GE(v.x, strip.x);
        EXPECT_LE(v.x, strip.right());
        EXPECT_GE(v.y, strip.y - 3);
        EXPECT_LE(v.y, strip.bottom() + 3);
    }
    EXPECT_NE(canvas.allText().find("-68 ms \u00b1151"), std::string::npos) << canvas.allText();
}

TEST_F(StripPainting, ALaneWithoutHitsShowsAnEmptyStrip) {
    paint("0 0 0");
    EXPECT_TRUE(marks(pal::early).empty());
    EXPECT_TRUE(marks(pal::late).empty());
    EXPECT_TRUE(canvas.drewInside(strip)) << "the strip itself is there";
    EXPECT_EQ(canvas.allText(), "\u2014");
}

TEST_F(StripPainting, TheFirstRowNamesTheSidesInEachLanguage) {
    for (const auto& [language, early, late] :
         {std::tuple{"EN", "EARLY", "LATE"}, std::tuple{"ES", "PRONTO", "TARDE"}}) {
        canvas.clear();
        resultsTiming(canvas, Lane::Verde, row, "0 0 0", 1.0f, language);
        const std::string text = canvas.allText();
        EXPECT_NE(text.find(early), std::string::npos) << text;
        EXPECT_NE(text.find(late), std::string::npos) << text;
        for (const auto& t : canvas.texts) {
            if (t.utf8 == early) {
                EXPECT_LE(t.box.right(), strip.x + strip.w / 2);
            }
            if (t.utf8 == late) {
                EXPECT_GE(t.box.x, strip.x + strip.w / 2);
            }
        }
    }
    paint("0 0 0", Lane::Roja);  // the other rows leave the heading band to the first
    EXPECT_EQ(canvas.allText(), "\u2014");
}

}  // namespace
}  // namespace gira::art
