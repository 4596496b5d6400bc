// The pictures of the menu screens that are more than a button or a panel: page texts, the
// achievements and ranking rows, the quiz answers, the shop's guitars, the tour map's road and
// gates, and the contract offer's slide.
#pragma once

#include <string_view>
#include <vector>

#include "art/Draw.h"
#include "engine/Control.h"
#include "platform/Canvas.h"

namespace gira::art {

// A page of text: the first line (up to character 13) as a heading, the rest as paragraphs.
void pageText(Canvas& c, const Box& box, std::string_view text);
// How much of its box's height a page of text takes, from the box's top, padding included.
float pageTextHeight(Canvas& c, const Box& box, std::string_view text);
// Where an information board is drawn: only as tall as the page it holds (its shown "text.page"
// children) with room for its signature, never taller than its box, and standing a little above
// the middle of its box. The board's children are drawn moved with it.
Box infoBoard(Canvas& c, const Control& panel);
// One achievement: "name\t+fans" on a row that ends in an empty tick slot.
void achievementRow(Canvas& c, const Box& box, std::string_view text);
// The earned mark laid over an achievement's tick slot.
void tickMark(Canvas& c, const Box& box);
// A ranking row's name and score, as the server sent them.
void rankName(Canvas& c, const Box& box, std::string_view name);
void rankScore(Canvas& c, const Box& box, std::string_view score);

// The question board, and an answer's face by its highlight frame: 1 plain, 2 right, 3 wrong.
void questionBoard(Canvas& c, const Box& box, std::string_view text);
void answerFace(Canvas& c, const Box& box, int frame, double t);
void answerText(Canvas& c, const Box& box, std::string_view text);
// A press on an answer (its face lies under the text): a darkening only.
void answerPress(Canvas& c, const Box& box, bool pressed);

// A guitar of the shop (1 Garage … 5 Supernova), drawn large.
void guitarArt(Canvas& c, float cx, float cy, float size, int number, double t);
// The shop list's button: the guitar, its name and a second line ("name\rdetail").
void guitarButton(Canvas& c, const Box& box, std::string_view caption, int number, bool pressed);
// The guitar page: a board with the guitar at the top.
void guitarPanel(Canvas& c, const Box& box, int number, double t);
// The buy panel's frame, and the owned notice.
void buyPanel(Canvas& c, const Box& box);
void ownedPanel(Canvas& c, const Box& box);
// The quiz menu's picture.
void quizArt(Canvas& c, const Box& box, double t);
// The bands' picture: a microphone and a guitar under a spotlight.
void bandsArt(Canvas& c, const Box& box, double t);
// A band's name on its card or a club's name on the clubs page.
void bandName(Canvas& c, const Box& box, std::string_view name);

enum class GateLook { Locked, Open, Done };
// The tour's background, the road through the gates' centres, and a gate (caption = level).
void mapBackground(Canvas& c, double t);
void mapRoad(Canvas& c, const std::vector<Pt>& stops);
void gate(Canvas& c, const Box& box, std::string_view number, GateLook look, bool pressed,
          double t);
// The contract offer's card and its two answer buttons (their captions lie above them).
void offerCard(Canvas& c, const Box& box);
void offerButton(Canvas& c, const Box& box, bool accept, bool pressed);
// How far below its place a sliding panel is at a fractional frame: frames 2..8 ease in from
// below the stage, 9..14 ease out again; 1 (and 14) lie fully off view.
float slideOffset(double frame, const Box& box);

// A canvas that moves everything drawn on it by (dx, dy): a sliding panel with its children.
class OffsetCanvas final : public Canvas {
  public:
    OffsetCanvas(Canvas& inner, float dx, float dy) : inner_(inner), dx_(dx), dy_(dy) {}
    void triangles(const Vertex* vertices, std::size_t count) override;
    void text(std::string_view utf8, Font font, float sizePx, Color color, const Box& box,
              TextAlign align, float vAlign) override;
    float textWidth(std::string_view utf8, Font font, float sizePx) override {
        return inner_.textWidth(utf8, font, sizePx);
    }
    float lineHeight(Font font, float sizePx) override { return inner_.lineHeight(font, sizePx); }
    void noteFitted(std::string_view utf8, float designedPx, float drawnPx) override {
        inner_.noteFitted(utf8, designedPx, drawnPx);
    }
    void pushClip(const Box& box) override { inner_.pushClip(box.translated(dx_, dy_)); }
    void popClip() override { inner_.popClip(); }

  private:
    Canvas& inner_;
    float dx_, dy_;
    std::vector<Vertex> buffer_;
};

}  // namespace gira::art
