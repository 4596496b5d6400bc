// Exact-fit mapping between the 480x800 stage and a window or output of any size: both axes are
// stretched on their own, so the stage always fills the whole surface.
#pragma once

#include "engine/Box.h"

namespace gira {

struct StageScale {
    float outputWidth = kStageWidth;
    float outputHeight = kStageHeight;

    float sx() const { return outputWidth / kStageWidth; }
    float sy() const { return outputHeight / kStageHeight; }

    // Window (or output pixel) coordinates to stage coordinates.
    float toStageX(float wx) const { return outputWidth > 0 ? wx / sx() : 0.0f; }
    float toStageY(float wy) const { return outputHeight > 0 ? wy / sy() : 0.0f; }
    float toOutputX(float x) const { return x * sx(); }
    float toOutputY(float y) const { return y * sy(); }

    // Touch positions arrive normalized to the window (0..1 on each axis); under exact fit the
    // window is the stage, whatever its size.
    static float touchToStageX(float nx) { return nx * kStageWidth; }
    static float touchToStageY(float ny) { return ny * kStageHeight; }
};

}  // namespace gira
