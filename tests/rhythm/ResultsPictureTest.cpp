// The results frame's picture of the play: its figures and lane rows carry the play's own counts,
// and the play field, hidden there, takes no taps.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "../support/SourceChartFiles.h"
#include "StageFixture.h"
#include "levels/ChartFile.h"
#include "rhythm/Lanes.h"
#include "rhythm/LevelResults.h"

namespace gira::testing {
namespace {

// Level 5 (five lanes): autoplay for the first stretch, then nobody plays, with wrong taps on a
// counted and an uncounted lane, so every lane row has hits and misses to show.
class ResultsPicture : public ::testing::Test {
  protected:
    ResultsPicture() : d(level(5), loadChart(SourceChartFiles{}, level(5)).chart) {
        d.stage->setAutoplay(true);
        d.runToFrame(1200);
        d.stage->setAutoplay(false);
        d.tap(Lane::Verde, 2);
        d.tap(Lane::Naranja, 3);
        d.runToFrame(level(5).resultsFrame);
    }
    std::string caption(const std::string& name) const {
        const Control* c = d.stage->find(name);
        return c == nullptr ? "<missing " + name + ">" : c->caption;
    }

    StageFixture d;
};

TEST_F(ResultsPicture, LaneRowsAndFiguresShowTheTallyAndTheResults) {
    ASSERT_TRUE(d.stage->results().has_value());
    const LevelResult& r = *d.stage->results();
    int hits = 0, misses = 0, wrong = 0;
    for (int i = 0; i < level(5).lanes; ++i) {
        const Lane lane = laneAt(i);
        const LaneCounters& t = d.stage->tally()[i];
        hits += t.hits;
        misses += t.misses;
        wrong += t.wrongTaps;
        std::istringstream in(d.stage->laneStats(lane).caption);
        int h = -1, m = -1, w = -1, l = -1;
        in >> h >> m >> w >> l;
        EXPECT_EQ(h, t.hits) << laneWord(lane);
        EXPECT_EQ(m, t.misses) << laneWord(lane);
        EXPECT_EQ(w, t.wrongTaps) << laneWord(lane);
        EXPECT_EQ(l, t.notes) << laneWord(lane);  // the notes that came into play
        EXPECT_TRUE(d.stage->laneStats(lane).shown());
    }
    ASSERT_GT(hits, 0);
    ASSERT_GT(misses, 0);
    ASSERT_EQ(wrong, 5);
    EXPECT_EQ(caption("resultsScore"), std::to_string(r.score));
    EXPECT_EQ(caption("resultsFans"), std::to_string(r.fans));
    EXPECT_EQ(caption("resultsCash"), std::to_string(r.cash));
    const double porcentaje = d.v().porcentaje;
    EXPECT_EQ(caption("resultsStars"), std::to_string(std::llround(porcentaje * 100)) + " " +
                                           std::to_string(starBarFans(porcentaje)));
    EXPECT_EQ(d.stage->resultsPanel().caption, songCard(level(5), "EN"));
}

TEST_F(ResultsPicture, HiddenLaneButtonsTakeNoTapsOnTheResultsFrame) {
    const JudgementValues before = d.v();
    const LaneTally tallyBefore = d.stage->tally();
    for (int i = 0; i < level(5).lanes; ++i) {
        const Lane lane = laneAt(i);
        EXPECT_FALSE(d.stage->button(lane).shown()) << laneWord(lane);
        const Box& b = d.stage->button(lane).box;
        // A finger where the lane's button was: whatever is there now, it is not the lane.
        Button* hit = buttonAt(*d.stage, b.x + b.w / 2, b.y + b.h / 2);
        EXPECT_NE(hit, &d.stage->button(lane)) << laneWord(lane);
        if (hit != nullptr) {
            EXPECT_EQ(hit, &d.stage->bVolver());
        }
    }
    d.tick(10);
    EXPECT_EQ(d.v().porcentaje, before.porcentaje);
    EXPECT_EQ(d.v().cuentaFallos, before.cuentaFallos);
    EXPECT_EQ(d.stage->tally()[0].wrongTaps, tallyBefore[0].wrongTaps);
    const Box& back = d.stage->bVolver().box;
    EXPECT_EQ(buttonAt(*d.stage, back.x + back.w / 2, back.y + back.h / 2), &d.stage->bVolver());
}

TEST(ResultsPictureBeforeTheEnd, PicturesAreHiddenAndLaneButtonsTakeTapsDuringTheSong) {
    StageFixture d(level(1), {});
    d.runToFrame(120);
    EXPECT_FALSE(d.stage->resultsPanel().shown());
    EXPECT_FALSE(d.stage->laneStats(Lane::Verde).shown());
    const Box& b = d.stage->button(Lane::Rosa).box;
    EXPECT_EQ(buttonAt(*d.stage, b.x + b.w / 2, b.y + b.h / 2), &d.stage->button(Lane::Rosa));
}

}  // namespace
}  // namespace gira::testing
