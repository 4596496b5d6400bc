#include "platform/headless/RecordingCanvas.h"

#include <algorithm>

namespace gira {

void RecordingCanvas::triangles(const Vertex* v, std::size_t count) {
    ++triangleCalls;
    vertexCount += count;
    if (keepVertices) vertices.insert(vertices.end(), v, v + count);
}

void RecordingCanvas::text(std::string_view utf8, Font font, float sizePx, Color color,
                           const Box& box, TextAlign align, float vAlign) {
    (void)vAlign;
    texts.push_back({std::string(utf8), font, sizePx, color, box, align});
}

float RecordingCanvas::textWidth(std::string_view utf8, Font font, float sizePx) {
    (void)font;
    std::size_t chars = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++chars;
    }
    return static_cast<float>(chars) * sizePx * 0.55f;
}

void RecordingCanvas::pushClip(const Box& box) {
    (void)box;
    ++clipDepth;
    maxClipDepth = std::max(maxClipDepth, clipDepth);
}

void RecordingCanvas::popClip() {
    --clipDepth;
}

std::string RecordingCanvas::allText() const {
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty()) out += '\n';
        out += t.utf8;
    }
    return out;
}

bool RecordingCanvas::drewInside(const Box& box) const {
    return std::any_of(vertices.begin(), vertices.end(),
                       [&](const Vertex& v) { return box.contains(v.x, v.y); });
}

void RecordingCanvas::clear() {
    triangleCalls = vertexCount = 0;
    vertices.clear();
    texts.clear();
    clipDepth = maxClipDepth = 0;
}

}  // namespace gira
