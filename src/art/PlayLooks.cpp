// The looks of a level's stage: lanes, notes, bars, the song card, the results and the bursts.
#include <algorithm>

#include "art/Draw.h"
#include "art/LookTable.h"
#include "art/PlayField.h"
#include "art/Results.h"
#include "art/ScreenPainter.h"
#include "art/SongCard.h"
#include "art/Type.h"

namespace gira::art {

namespace {

// How far a burst clip has played, 0..1 (frames 2..last; a two-frame clip over one tick).
float clipProgress(const Clip& clip, float frac) {
    // This branch also keeps the division below from meeting a zero frame span. Here the tick
    // fraction counts whether or not the clip is playing.
    if (clip.frameCount() <= 2) return clip.currentFrame() >= 2 ? std::min(1.0f, frac) : 0.0f;
    // Frame 2 is the start: a playing clip at frame 12 of 22, half a tick on, gives 10.5 / 20 =
    // 0.525. A stopped clip leaves the fraction out, so its burst holds still between ticks.
    const float f = static_cast<float>(clip.currentFrame() - 2) + (clip.playing() ? frac : 0.0f);
    return std::clamp(f / static_cast<float>(clip.frameCount() - 2), 0.0f, 1.0f);
}

// The intro's progress of a song card look, between ticks too.
float introProgress(const LookCall& k) {
    // The control's value moves with the ticks, and the fraction adds its share of one tick's
    // step. The sum isn't clamped here, so it can pass 1 slightly when the value is already 1.
    return k.control.value + k.state.tickFraction / kIntroTicks;
}

// A burst clip's progress, or nothing while it idles (frame 1) or when it is no clip.
std::optional<float> burstProgress(const LookCall& k) {
    // The kind has to be tested before the cast, since a control that is no clip has no frames to
    // read.
    if (k.control.kind() != ControlKind::Clip) return std::nullopt;
    const auto& clip = static_cast<const Clip&>(k.control);
    if (clip.currentFrame() <= 1) return std::nullopt;
    return clipProgress(clip, k.state.tickFraction);
}

// An idle burst draws nothing but still returns true: the look is known, and false is kept for
// unknown names.
template <Burst Kind>
bool burstLook(const LookCall& k) {
    if (auto p = burstProgress(k)) burst(k.canvas, Kind, k.box(), *p, k.state.language);
    return true;
}

template <FigureIcon Icon>
bool resultsFigureLook(const LookCall& k) {
    // Sibling figures are drawn at one text size, the smallest that any of them needs: sizes of
    // 30, 24 and 28 give 24. The loop includes this control, so figures under the same parent
    // reach the same result on their own. Zero means nothing measured yet, and is what gets passed
    // on when there is no parent.
    float shared = 0;
    if (const Control* parent = k.control.parent()) {
        for (const auto& peer : parent->children()) {
            if (!std::string_view(peer->look).starts_with("results.figure.")) continue;
            const float size =
                resultsFigureSize(k.canvas, peer->box, peer->caption, k.state.language);
            shared = shared == 0 ? size : std::min(shared, size);
        }
    }
    resultsFigure(k.canvas, Icon, k.box(), k.control.caption, k.control.value, k.state.language,
                  shared);
    return true;
}

// A lane word that isn't known returns false before anything is drawn. An idle clip returns true,
// as its look is valid even though no note shows.
bool noteLook(const LookCall& k) {
    const auto lane = laneFromName(k.rest);
    if (!lane) return false;
    Box at = k.box();
    if (k.control.kind() == ControlKind::Clip) {
        const auto& clip = static_cast<const Clip&>(k.control);
        if (clip.currentFrame() <= 1) return true;  // idle, out of play
        // Both the pointer and the function it points to may be empty, and calling an empty
        // std::function throws. At frame 10 with a quarter of a tick gone, the box is asked for at
        // 10.25. If none comes back, the note stays at the control's own box.
        if (k.noteBoxAt != nullptr && *k.noteBoxAt && clip.playing()) {
            if (auto glided = (*k.noteBoxAt)(clip, clip.currentFrame() + k.state.tickFraction)) {
                at = *glided;
            }
        }
    }
    note(k.canvas, *lane, at);
    return true;
}

// Rows ending in '.' get the lane word in `rest`. They return whether it named a lane, so a
// misspelt lane is reported as an unknown look instead of being drawn in some default colour.
constexpr LookRow kRows[] = {
    {"lane.button.",
     [](const LookCall& k) {
         const auto lane = laneFromName(k.rest);
         if (lane) laneButton(k.canvas, *lane, k.box(), k.pressed, k.state.timeSec);
         return lane.has_value();
     }},
    {"target.",
     [](const LookCall& k) {
         const auto lane = laneFromName(k.rest);
         if (lane) target(k.canvas, *lane, k.box(), k.state.timeSec);
         return lane.has_value();
     }},
    {"note.", noteLook},
    {"failbar",
     [](const LookCall& k) { return failBar(k.canvas, k.box(), k.state.timeSec), true; }},
    {"starbar",
     [](const LookCall& k) { return starBar(k.canvas, k.box(), k.control.value), true; }},
    {"text.score",
     [](const LookCall& k) {
         return scoreFigure(k.canvas, k.box(), k.text(), k.state.language), true;
     }},
    {"songcard.art",
     [](const LookCall& k) {
         songIntroArt(k.canvas, k.control.caption, introProgress(k), k.state.timeSec,
                      k.state.language);
         return true;
     }},
    {"text.songcard",
     [](const LookCall& k) {
         // The stage's look is "level.<key>": the card takes the band's colours from it.
         const Control* parent = k.control.parent();
         const std::string_view stage =
             parent != nullptr ? std::string_view(parent->look) : std::string_view();
         // "level." is six characters long, so the rest is the key. With no parent, or a parent of
         // another look, the key is empty.
         const std::string_view key = stage.starts_with("level.") ? stage.substr(6) : "";
         songCardText(k.canvas, k.box(), k.text(), key, introProgress(k), k.state.timeSec);
         return true;
     }},
    {"text.result",
     [](const LookCall& k) { return resultText(k.canvas, k.box(), k.text()), true; }},
    {"results.panel",
     [](const LookCall& k) {
         resultsPanel(k.canvas, k.box(), k.control.caption, k.control.value, k.state.timeSec,
                      k.state.language);
         return true;
     }},
    {"results.starfans",
     [](const LookCall& k) {
         resultsStarFans(k.canvas, k.box(), k.control.caption, k.control.value, k.state.language);
         return true;
     }},
    {"results.replay",
     [](const LookCall& k) {
         const Box& b = k.box();
         // A radius of half the height rounds the ends fully. The caption starts at 20 px and is
         // fitted to 16 less than the width, which leaves about 8 free at each side once centred.
         roundRect(k.canvas, b, b.h / 2, withAlpha(pal::stageLight, 0.95f), pal::stageLightSoft);
         const float size = fitSize(k.canvas, k.control.caption, Font::Display, 20, b.w - 16);
         k.canvas.text(k.control.caption, Font::Display, size, pal::woodDark, b, TextAlign::Center,
                       0.5f);
         return true;
     }},
    {"results.figure.score", resultsFigureLook<FigureIcon::Score>},
    {"results.figure.fans", resultsFigureLook<FigureIcon::Fans>},
    {"results.figure.cash", resultsFigureLook<FigureIcon::Cash>},
    {"results.lane.",
     [](const LookCall& k) {
         const auto lane = laneFromName(k.rest);
         if (lane) {
             resultsLane(k.canvas, *lane, k.box(), k.control.caption, k.control.value,
                         k.state.language);
         }
         return lane.has_value();
     }},
    {"results.timing.",
     [](const LookCall& k) {
         const auto lane = laneFromName(k.rest);
         if (lane) {
             resultsTiming(k.canvas, *lane, k.box(), k.control.caption, k.control.value,
                           k.state.language);
         }
         return lane.has_value();
     }},
    {"fx.lane.",
     [](const LookCall& k) {
         const auto lane = laneFromName(k.rest);
         // The lane is checked before the progress, so a bad name is refused even while the clip
         // idles. The caption carries the kind of flash, such as "hit" or "miss".
         if (!lane) return false;
         if (auto p = burstProgress(k)) laneFlash(k.canvas, *lane, k.box(), k.control.caption, *p);
         return true;
     }},
    {"fx.good", burstLook<Burst::Good>},
    {"fx.bad", burstLook<Burst::Bad>},
    {"fx.combo", burstLook<Burst::Combo>},
    {"fx.guitar", burstLook<Burst::Guitar>},
    {"fx.comboNeg", burstLook<Burst::ComboNeg>},
};

}  // namespace

// Exposes the file-local rows without copying them. Their ids are views of string literals, so
// they last as long as the program.
std::span<const LookRow> playLooks() {
    return kRows;
}

}  // namespace gira::art
