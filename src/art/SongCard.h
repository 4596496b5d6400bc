// The intro of a level (its frames 2..98): stage art themed on the band behind the song card,
// the card itself (level, band, song and club, big), and a countdown into the first frame of play.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "levels/LevelInfo.h"
#include "platform/Canvas.h"

namespace gira::art {

// Ticks from the song card to the start of play; the stage hands the art the intro's progress
// p = ticks since the card / kIntroTicks.
constexpr float kIntroTicks = kJudgementStartFrame - kSongCardFrame;

// One line of the card: "Group: Sibaris" is {"Group", "Sibaris"}; a line with no ": " (the
// "Level 1" heading) has an empty label.
struct CardLine {
    std::string label, value;
};
// The card text's lines, split at character 13 (and line feeds).
std::vector<CardLine> cardLines(std::string_view text);

// The full-stage art: the band's colours and motif, stage lights, and the countdown in the last
// part of the intro. `levelKey` picks the band's theme ("lvl1_1" ...; an unknown key gets the
// club's).
void songIntroArt(Canvas& c, std::string_view levelKey, float p, double t,
                  std::string_view language);
// A band's picture for its page: its song card's colours and motif framed in `box`, with the
// band's instruments under a light.
void bandPicture(Canvas& c, const Box& box, std::string_view levelKey, double t);
// The card text laid out in `box` on a board in the band's colours, its lines coming in one
// after another.
void songCardText(Canvas& c, const Box& box, std::string_view text, std::string_view levelKey,
                  float p, double t);

}  // namespace gira::art
