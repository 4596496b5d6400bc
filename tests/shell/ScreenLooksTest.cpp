// Every screen of the main sequence, in both languages, is drawable as laid out: each look id is
// one the painter knows, captions fit their buttons, and no text runs off the stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art/ScreenPainter.h"
#include "platform/TextLayout.h"
#include "platform/headless/RecordingCanvas.h"
#include "shell/ScreenTable.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

// The game's screens as the rooms add them (one shell, kept for every case).
const ScreenTable& gameScreens() {
    static const testing::ShellFixture fixture;
    return fixture.shell.screens();
}

struct ScreenCase {
    int frame;
    const char* idioma;
};

std::vector<ScreenCase> allScreens() {
    std::vector<ScreenCase> cases;
    for (int f = 1; f <= kScreenCount; ++f) {
        cases.push_back({f, "ES"});
        cases.push_back({f, "EN"});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<ScreenCase>& info) {
    std::string id(gameScreens().row(info.param.frame).id);
    if (id.empty()) id = "frame" + std::to_string(info.param.frame);
    return id + "_" + info.param.idioma;
}

void walk(const Control& c, std::vector<const Control*>& out) {
    out.push_back(&c);
    for (const auto& child : c.children()) walk(*child, out);
}

// Horizontal extent of each laid-out line of a text call.
struct Extent {
    float left, right;
    std::string line;
};

std::vector<Extent> extents(RecordingCanvas& canvas, const RecordingCanvas::TextCall& t) {
    std::vector<Extent> out;
    auto width = [&](std::string_view s) { return canvas.textWidth(s, t.font, t.sizePx); };
    for (const auto& line : layoutLines(t.utf8, t.box.w, width)) {
        const float w = width(line);
        float left = t.box.x;
        if (t.align == TextAlign::Center) left = t.box.x + (t.box.w - w) / 2;
        if (t.align == TextAlign::Right) left = t.box.right() - w;
        out.push_back({left, left + w, line});
    }
    return out;
}

class ScreenLooksTest : public ::testing::TestWithParam<ScreenCase> {
  protected:
    void SetUp() override {
        screen = gameScreens().build(GetParam().frame, GetParam().idioma);
        walk(*screen, controls);
        state.language = GetParam().idioma;
    }
    std::unique_ptr<Clip> screen;
    std::vector<const Control*> controls;
    art::ScreenPainter painter;
    art::PaintState state;
};

TEST_P(ScreenLooksTest, EveryLookIsOneThePainterDraws) {
    RecordingCanvas canvas;
    for (const Control* c : controls) {
        if (c->look.empty()) continue;
        EXPECT_TRUE(painter.paintLook(canvas, *c, state))
            << c->path() << " has the unknown look \"" << c->look << "\"";
    }
}

TEST_P(ScreenLooksTest, ButtonsAreTouchSizedAndCaptionsFitInside) {
    for (const Control* c : controls) {
        if (c->kind() != ControlKind::Button) continue;
        EXPECT_GE(c->box.h, 64) << c->path();
        if (c->caption.empty()) continue;
        RecordingCanvas canvas;
        painter.paintControl(canvas, *c, state);
        ASSERT_FALSE(canvas.texts.empty()) << c->path() << ": caption not drawn";
        for (const auto& t : canvas.texts) {
            if (t.color.a < 200) continue;  // shadows
            EXPECT_GE(t.sizePx, 16) << c->path() << ": \"" << t.utf8 << "\" too small";
            for (const auto& e : extents(canvas, t)) {
                EXPECT_GE(e.left, c->box.x + 10) << c->path() << ": \"" << e.line << "\"";
                EXPECT_LE(e.right, c->box.right() - 10) << c->path() << ": \"" << e.line << "\"";
            }
        }
    }
}

TEST_P(ScreenLooksTest, NoTextTouchesTheStageEdge) {
    constexpr float kMargin = 12;
    for (const Control* c : controls) {
        if (c->look == "splash.1" || c->look == "splash.2" || c->look == "splash.3") continue;
        RecordingCanvas canvas;
        painter.paintControl(canvas, *c, state);
        for (const auto& t : canvas.texts) {
            for (const auto& e : extents(canvas, t)) {
                EXPECT_GE(e.left, kMargin) << c->path() << ": \"" << e.line << "\"";
                EXPECT_LE(e.right, kStageWidth - kMargin) << c->path() << ": \"" << e.line << "\"";
            }
            EXPECT_GE(t.box.y, kMargin) << c->path() << ": \"" << t.utf8 << "\"";
        }
    }
}

// Texts from outside — a typed name, a server's ranking row, a figure, a question file's line —
// can be any length: whatever a text field holds is drawn within its box's width.
TEST_P(ScreenLooksTest, AnyTextAFieldHoldsStaysWithinItsBox) {
    const std::string hostile[] = {
        std::string(200, 'W'),
        "Ana Mar\u00eda de los \u00c1ngeles Fern\u00e1ndez-Villaverde y Montenegro del Castillo",
        std::string(60, '9'),
        "\u00f1" + std::string(80, 'M') + " \u00f1",
    };
    for (const Control* c : controls) {
        if (c->kind() != ControlKind::TextField) continue;
        auto* field = const_cast<TextField*>(static_cast<const TextField*>(c));
        if (field->masked) continue;
        const std::string kept = field->text;
        for (const std::string& text : hostile) {
            field->text = text;
            RecordingCanvas canvas;
            painter.paintControl(canvas, *c, state);
            for (const auto& t : canvas.texts) {
                for (const auto& e : extents(canvas, t)) {
                    EXPECT_GE(e.left, c->box.x - 1) << c->path() << ": \"" << e.line << "\"";
                    EXPECT_LE(e.right, c->box.right() + 1) << c->path() << ": \"" << e.line << "\"";
                }
            }
        }
        field->text = kept;
    }
}

INSTANTIATE_TEST_SUITE_P(AllScreens, ScreenLooksTest, ::testing::ValuesIn(allScreens()), caseName);

}  // namespace
}  // namespace gira
