// A canvas that draws nothing and keeps what it was asked to draw, for tests. Text is measured
// with a fixed-width estimate (each character 0.55 of the size wide), so layouts are repeatable.
#pragma once

#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace gira {

class RecordingCanvas final : public Canvas {
  public:
    struct TextCall {
        std::string utf8;
        Font font;
        float sizePx;
        Color color;
        Box box;
        TextAlign align;
    };

    void triangles(const Vertex* vertices, std::size_t count) override;
    void text(std::string_view utf8, Font font, float sizePx, Color color, const Box& box,
              TextAlign align, float vAlign) override;
    float textWidth(std::string_view utf8, Font font, float sizePx) override;
    void pushClip(const Box& box) override;
    void popClip() override;

    // Keeps only counts of triangles (not the vertices) when false; for long runs.
    bool keepVertices = true;

    std::size_t triangleCalls = 0;
    std::size_t vertexCount = 0;
    std::vector<Vertex> vertices;
    std::vector<TextCall> texts;
    int clipDepth = 0;
    int maxClipDepth = 0;

    // The texts drawn, in order, joined by line feeds (handy in expectations).
    std::string allText() const;
    // Whether any recorded vertex lies inside a box.
    bool drewInside(const Box& box) const;
    void clear();
};

}  // namespace gira
