// Axis-aligned boxes in stage coordinates (the 480x800 design stage, y downward).
#pragma once

namespace gira {

constexpr float kStageWidth = 480.0f;
constexpr float kStageHeight = 800.0f;

struct Box {
    float x = 0, y = 0, w = 0, h = 0;

    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool contains(float px, float py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
    Box translated(float dx, float dy) const { return {x + dx, y + dy, w, h}; }
};

// Overlap means an intersection of positive area: boxes that only touch do not overlap.
inline bool overlaps(const Box& a, const Box& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom() && a.w > 0 &&
           a.h > 0 && b.w > 0 && b.h > 0;
}

}  // namespace gira
