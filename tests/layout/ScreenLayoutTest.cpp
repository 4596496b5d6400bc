// Everything a player can see, laid out with the game's own fonts, for players with progress:
// the screens, the song cards, the tour with its gates and the offer, a level in play and its
// results, a quiz question and the round's end, in both languages. On each: no word or figure
// broken over lines, no text over another unless a panel was drawn between them, and every text
// inside the stage and inside the panel it sits on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "art/LayoutProbe.h"
#include "levels/ChartFile.h"
#include "platform/sdl/SdlDisplay.h"
#include "rhythm/Lanes.h"
#include "shell/ScreenTable.h"
#include "support/ShellFixture.h"
#include "support/SourceChartFiles.h"

namespace gira {
namespace {

using art::DrawnPanel;
using art::DrawnText;
using art::ScreenLayout;

constexpr float kSlack = 1.5f;  // rounding of glyph boxes, in stage pixels

bool inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

Box unite(const Box& a, const Box& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return Box{x0, y0, std::max(a.right(), b.right()) - x0, std::max(a.bottom(), b.bottom()) - y0};
}

// The band of a line where its glyphs lie (a line box holds air above and below them).
Box ink(const Box& line, float sizePx) {
    const float h = std::min(line.h, sizePx * 0.8f);
    return Box{line.x + 1, line.y + (line.h - h) / 2, std::max(0.0f, line.w - 2), h};
}

bool oneWord(const std::string& s) {
    return s.find_first_of(" \r\n") == std::string::npos;
}

std::string describe(const DrawnText& t) {
    std::ostringstream o;
    o << t.control->path() << " \"" << t.utf8 << "\" at [" << t.box.x << "," << t.box.y << ","
      << t.box.w << "," << t.box.h << "]";
    return o.str();
}

// The panel a text sits on: its own control when that is one (a button, a field, a board),
// else the last panel drawn before it under its control's centre.
const DrawnPanel* ownPanel(const ScreenLayout& l, const DrawnText& t) {
    const DrawnPanel* found = nullptr;
    const float cx = t.control->box.x + t.control->box.w / 2;
    const float cy = t.control->box.y + t.control->box.h / 2;
    for (const auto& p : l.panels) {
        if (p.order > t.order) break;
        if (p.control == t.control) return &p;
        if (p.box.contains(cx, cy)) found = &p;
    }
    return found;
}

// Whether a panel drawn after `under` and before `over` covers `over`'s text.
bool panelBetween(const ScreenLayout& l, const DrawnText& under, const DrawnText& over) {
    for (const auto& p : l.panels) {
        if (p.order > under.order && p.order < over.order && inside(over.box, p.box)) return true;
    }
    return false;
}

std::vector<std::string> faults(const ScreenLayout& l) {
    std::vector<std::string> out;
    const Box stage{0, 0, kStageWidth, kStageHeight};
    for (const auto& t : l.texts) {
        if (t.lineBoxes.empty()) continue;
        // A figure is written shorter rather than drawn below 0.6 of its size, or cut.
        const std::string_view look = t.control->look;
        if (look.starts_with("text.figure") || look.starts_with("results.figure")) {
            if (t.designedPx > 0 && t.sizePx < t.designedPx * 0.6f - 0.05f) {
                out.push_back("figure below 0.6 of its size: " + describe(t));
            }
            if (t.clipped) out.push_back("figure cut: " + describe(t));
        }
        if (oneWord(t.utf8) && t.lines.size() > 1) {
            out.push_back("broken over lines: " + describe(t));
        }
        const DrawnPanel* panel = ownPanel(l, t);
        for (const Box& line : t.lineBoxes) {
            const Box glyphs = ink(line, t.sizePx);
            if (!inside(glyphs, stage)) out.push_back("off the stage: " + describe(t));
            if (panel != nullptr && !inside(glyphs, panel->box)) {
                out.push_back("outside its panel " + panel->control->path() + ": " + describe(t));
            }
        }
    }
    for (std::size_t i = 0; i < l.texts.size(); ++i) {
        for (std::size_t j = i + 1; j < l.texts.size(); ++j) {
            const DrawnText& a = l.texts[i];
            const DrawnText& b = l.texts[j];
            bool hit = false;
            for (const Box& la : a.lineBoxes) {
                for (const Box& lb : b.lineBoxes) {
                    hit = hit || overlaps(ink(la, a.sizePx), ink(lb, b.sizePx));
                }
            }
            if (hit && !panelBetween(l, a, b)) {
                out.push_back("overlap: " + describe(a) + " and " + describe(b));
            }
        }
    }
    return out;
}

// What a shown control puts on the screen, for the checks on controls' boxes: a place to tap (a
// button, a field typed into), a surface others sit on (a board, a card), or ink (a text, a
// picture).
enum class Part { Touch, Surface, Ink };

struct Placed {
    const Control* control;
    Part part;
    Box box;  // where it is drawn: a board as fitted, a text's lines, else the control's box
    int order;
};

// Looks that only hold their children, or fill the whole stage behind everything.
bool drawsNothingOfItsOwn(std::string_view look) {
    return look.empty() || look == "group" || look == "gate" || look == "panel.caption" ||
           look.starts_with("bg.") || look.starts_with("splash") || look == "banner.placeholder";
}

std::vector<Placed> placedControls(const Control& root, const ScreenLayout& l) {
    std::vector<Placed> out;
    const std::function<void(const Control&)> walk = [&](const Control& c) {
        const bool editable =
            c.kind() == ControlKind::TextField && static_cast<const TextField&>(c).editable;
        std::optional<Box> drawn;
        for (const auto& t : l.texts) {
            if (t.control != &c) continue;
            for (const Box& line : t.lineBoxes) {
                const Box g = ink(line, t.sizePx);
                drawn = drawn ? unite(*drawn, g) : g;
            }
        }
        const auto panel = std::find_if(l.panels.begin(), l.panels.end(),
                                        [&](const DrawnPanel& p) { return p.control == &c; });
        const int order = static_cast<int>(out.size());
        if (&c == &root || c.box.w <= 0 || c.box.h <= 0) {
        } else if (c.kind() == ControlKind::Button || editable) {
            out.push_back({&c, Part::Touch, c.box, order});
        } else if (panel != l.panels.end()) {
            out.push_back({&c, Part::Surface, panel->box, order});
        } else if (drawn) {
            out.push_back({&c, Part::Ink, *drawn, order});
        } else if (c.kind() == ControlKind::Graphic && !drawsNothingOfItsOwn(c.look) &&
                   !c.look.starts_with("text.")) {
            out.push_back({&c, Part::Ink, c.box, order});
        }
        for (const auto& child : c.children()) {
            if (child->presentInParent()) walk(*child);
        }
    };
    walk(root);
    return out;
}

bool within(const Control* c, const Control* ancestor) {
    for (; c != nullptr; c = c->parent()) {
        if (c == ancestor) return true;
    }
    return false;
}

// The opaque layer a control lies on: its nearest ancestor (or itself) that covers what lies
// beneath it (the offer's card), or null.
const Control* layerOf(const Control* c) {
    for (; c != nullptr; c = c->parent()) {
        if (c->blocksTaps) return c;
    }
    return nullptr;
}

bool overlapsBy(const Box& a, const Box& b, float margin) {
    return a.x + margin < b.right() && b.x + margin < a.right() && a.y + margin < b.bottom() &&
           b.y + margin < a.bottom();
}

// Overlaps the screens mean: the later control's path and the earlier one's, as path endings
// (a name or a dotted tail) or look prefixes ("look:...").
struct IntendedOverlap {
    const char* over;
    const char* under;
    const char* why;
};
const IntendedOverlap kIntended[] = {
    {"look:text.", "look:button.answer", "an answer's words on its touch area"},
    {"look:answer.mark", "look:button.answer", "an answer's face under its touch area"},
    {"look:bg.none", "look:text.", "a ranking row's touch area over its place, name and score"},
    {"look:bg.none", "mPropia", "a ranking row's touch area over the mark of the player's row"},
    {"mMano.mVolar", "mMano.bVolar", "the offer's caption on its button"},
    {"mMano.mRechazar", "mMano.bRechazar", "the offer's caption on its button"},
};

bool matches(const Control& c, std::string_view pattern) {
    if (pattern.starts_with("look:")) return c.look.starts_with(pattern.substr(5));
    for (const Control* a = &c; a != nullptr; a = a->parent()) {  // the control or a holder
        const std::string path = a->path();
        if (path == pattern || (path.size() > pattern.size() && path.ends_with(pattern) &&
                                path[path.size() - pattern.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

bool intended(const Placed& over, const Placed& under) {
    return std::any_of(std::begin(kIntended), std::end(kIntended), [&](const IntendedOverlap& i) {
        return (matches(*over.control, i.over) && matches(*under.control, i.under)) ||
               (matches(*under.control, i.over) && matches(*over.control, i.under));
    });
}

std::string describe(const Placed& p) {
    std::ostringstream o;
    o << p.control->path() << " (" << p.control->look << ") at [" << p.box.x << "," << p.box.y
      << "," << p.box.w << "," << p.box.h << "]";
    return o.str();
}

// Every shown control inside the stage; no two places to tap over each other; a place to tap, a
// surface or ink either wholly on a surface beneath it or clear of it; no ink over a place to
// tap, nor a place to tap over ink, unless the table above means it. A control on an
// opaque layer drawn over others (the offer's card) is not held against what lies beneath.
std::vector<std::string> controlFaults(const Control& root, const ScreenLayout& l) {
    std::vector<std::string> out;
    const Box stage{0, 0, kStageWidth, kStageHeight};
    const auto placed = placedControls(root, l);
    for (const Placed& p : placed) {
        if (!inside(p.box, stage)) out.push_back("off the stage: " + describe(p));
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const Placed& under = placed[i];
            const Placed& over = placed[j];
            if (within(over.control, under.control) || !overlapsBy(over.box, under.box, kSlack)) {
                continue;
            }
            const Control* layer = layerOf(over.control);
            if (layer != nullptr && !within(under.control, layer)) continue;
            if (intended(over, under)) continue;
            if (over.part == Part::Ink && under.part == Part::Ink) continue;  // texts: above
            // On a surface: the surface beneath, the other wholly on it (a surface drawn over a
            // place to tap would hide it).
            const bool onSurface = (under.part == Part::Surface && inside(over.box, under.box)) ||
                                   (over.part == Part::Surface && under.part == Part::Ink &&
                                    inside(under.box, over.box));
            if (!onSurface) {
                out.push_back("overlap: " + describe(over) + " over " + describe(under));
            }
        }
    }
    return out;
}

// Script lines that tap a level's notes (from `goto` on) each off its target moment: green
// 91 ms early and late by turns, red always early, pink always late, blue early and a little
// late by turns; orange never. It ends with the results in.
std::string handPlay(const LevelInfo& level) {
    const auto chart = loadChart(testing::SourceChartFiles{}, level);
    EXPECT_TRUE(chart.ok()) << chart.error;
    std::vector<std::pair<TimeUs, Lane>> taps;
    int k = 0;
    for (const Launch& l : chart.chart) {
        const TimeUs target = tickTime(targetTickOfLaunch(l.frame));
        const bool odd = ++k % 2 != 0;
        const TimeUs offset = l.lane == Lane::Verde  ? (odd ? -91000 : 91000)
                              : l.lane == Lane::Roja ? -91000
                              : l.lane == Lane::Rosa ? 91000
                              : l.lane == Lane::Azul ? (odd ? -91000 : 40000)
                                                     : 0;
        if (l.lane != Lane::Naranja) taps.emplace_back(target + offset, l.lane);
    }
    std::sort(taps.begin(), taps.end());
    std::string script;
    long nowMs = 0;
    for (const auto& [at, lane] : taps) {
        const long ms = static_cast<long>(at / 1000);
        if (ms > nowMs) script += "wait " + std::to_string(ms - nowMs) + "\n";
        nowMs = std::max(nowMs, ms);
        script += "tap " + std::string(laneNames(lane).button) + "\n";
    }
    // On to the results frame, and two seconds more for the pictures to come in.
    const long end = static_cast<long>(tickTime(tickOfFrame(level.resultsFrame) + 48) / 1000);
    return script + "wait " + std::to_string(end - nowMs) + "\n";
}

struct Player {
    const char* idioma;
    const char* name;
    long long figure;  // the score, fans and cash all at once, unless the three below are set
    bool plays;        // also plays a level and a quiz round through
    int outputWidth;   // the stage drawn at this many pixels across (glyphs round to them)
    long long score = -1, fans = -1, cash = -1;
};
const char* const kNames[] = {
    "\u00d1",
    "Jos\u00e9 \u00c1ngel",
    "Mar\u00eda Jos\u00e9 N\u00fa\u00f1ez-Pe\u00f1alver Ib\u00e1\u00f1",
};
// The stress profile: the longest name the server keeps (32 characters, accented) and the
// widest figures of a long career.
const char* const kLongestName =
    "Mar\u00eda Jos\u00e9 N\u00fa\u00f1ez-Pe\u00f1alver Ib\u00e1\u00f1ez";
const long long kFigures[] = {0, 7, 44, 100, 1440, 99999, 2147483647};

std::vector<Player> players() {
    std::vector<Player> out;
    // The headless pictures' size and the window's first size.
    for (int width : {480, 450}) {
        for (const char* idioma : {"ES", "EN"}) {
            int k = 0;
            for (long long figure : kFigures) {
                const bool plays = width == 480 && (k < 3 || figure == kFigures[6]);
                out.push_back({idioma, kNames[k % 3], figure, plays, width});
                ++k;
            }
            out.push_back(
                {idioma, kLongestName, 0, width == 480, width, 987654321, 123456, 999999});
        }
    }
    return out;
}

std::string playerName(const ::testing::TestParamInfo<Player>& info) {
    const std::string figures =
        info.param.score >= 0 ? "stress" : std::to_string(info.param.figure);
    return std::string(info.param.idioma) + "_" + figures + "_at" +
           std::to_string(info.param.outputWidth);
}

class ScreenLayoutTest : public ::testing::TestWithParam<Player> {
  protected:
    void SetUp() override {
        SdlDisplayOptions o;
        o.headless = true;
        o.width = GetParam().outputWidth;
        o.height = o.width * 800 / 480;
        std::string error;
        display_ = SdlDisplay::create(o, error);
        ASSERT_NE(display_, nullptr) << error;
    }

    void check(const std::string& where) {
        art::PaintState state;
        state.language = f.shell.getIdioma();
        const ScreenLayout layout =
            art::probeLayout(painter, display_->beginFrame(), f.shell.screen(), state);
        if (std::getenv("GIRA_LAYOUT_VERBOSE") != nullptr) {
            std::cerr << where << ": " << layout.texts.size() << " texts, " << layout.panels.size()
                      << " panels\n";
            for (const auto& t : layout.texts)
                std::cerr << "  " << t.order << " " << describe(t) << " " << t.sizePx << "\n";
            for (const auto& p : layout.panels)
                std::cerr << "  panel " << p.order << " " << p.control->path() << "\n";
        }
        for (const auto& fault : faults(layout)) ADD_FAILURE() << where << ": " << fault;
        for (const auto& fault : controlFaults(f.shell.screen(), layout)) {
            ADD_FAILURE() << where << ": " << fault;
        }
    }
    void run(const std::string& script) { ASSERT_EQ(f.run(script), 0) << f.err.str(); }

    std::unique_ptr<SdlDisplay> display_;
    testing::ShellFixture f;
    art::ScreenPainter painter;
};

TEST_P(ScreenLayoutTest, EveryScreenLaysOutCleanly) {
    const Player& p = GetParam();
    f.shell.start();
    if (p.figure == 0) {  // the start sequence is the same for every player
        check("preload");
        for (int ms : {3000, 3000, 3500, 500}) {
            f.waitMs(ms);
            check("frame " + std::to_string(f.shell.frame()));
        }
    }
    f.waitMs(10000);
    const bool en = std::string(p.idioma) == "EN";
    run(std::string(en ? "tap bEN\ntap bSinRegEN" : "tap bES\ntap bSinReg") + "\ntype tUser " +
        p.name + "\ntap bPlayAsGuest");
    const auto figure = [&](long long v) { return std::to_string(v >= 0 ? v : p.figure); };
    run("profile score " + figure(p.score) + "\nprofile fans " + figure(p.fans) +
        "\nprofile cash " + figure(p.cash));
    // Gates in each state: three levels won, the fourth open, the rest locked.
    run("profile level lvl1_1\nprofile level lvl1_2\nprofile level lvl2_1\nprofile item 2\n"
        "profile logro 1\nprofile logro 4");
    // The start menu and its pages come last: entering "menu1" sets the player aside.
    auto visit = [&](int from, int to) {
        for (int frame = from; frame <= to; ++frame) {
            const std::string id(f.shell.screens().row(frame).id);
            run("goto " + id + (id.starts_with("lvl") ? "\nticks 60" : "\nticks 2"));
            check(id);
        }
    };
    visit(11, kScreenCount);
    // A full ranking of long names and big scores, the player's own row among them; then one
    // that cannot be fetched.
    f.shell.shared().lev = "lvl1_1";
    run("goto ranking");
    std::string rows;
    for (int k = 0; k < 5; ++k) {
        rows += (k ? "&" : "") + std::string("username") + std::to_string(k) + "=" +
                (k == 2 ? std::string(p.name) : "Ni\u00f1o Jes\u00fas " + std::to_string(k)) +
                "&score" + std::to_string(k) + "=" + std::to_string(987654321 - k);
    }
    f.shell.profile().modo = 0;
    f.scriptedHttp.answer(f.scriptedHttp.requests.size() - 1, rows);
    run("net");
    f.shell.profile().modo = 1;
    check("a full ranking");
    run("goto ranking");
    f.scriptedHttp.requests.back().done(HttpResult{});
    run("net");
    check("a ranking that could not be fetched");
    run("goto tour\ntap mLvl1_1.bJugar2\nticks 10");
    check("tour with the offer up");
    if (!p.plays) return visit(6, 10);
    run("tap mMano.bVolar\nautoplay on\nticks 1500");
    check("a level in play");
    run("ticks 3000");
    check("a level's results");
    // Five lanes (the narrowest rows), played by hand near the hit window's edges, so the timing
    // strips carry their widest figures; the orange lane is let go (an empty strip).
    run("tap bVolver\nautoplay off\ngoto lvl3_1\n" + handPlay(levelTable()[4]));
    check("a level's results played by hand");
    run("tap bVolver\ngoto menu2\ntap bQuiz\ntap bQuiz\nwait 4000");
    check("a quiz question");
    for (int q = 0; q < 20; ++q) f.waitMs(24000);
    check("the quiz round's end");
    visit(6, 10);
}

INSTANTIATE_TEST_SUITE_P(LivedInPlayers, ScreenLayoutTest, ::testing::ValuesIn(players()),
                         playerName);

}  // namespace
}  // namespace gira
