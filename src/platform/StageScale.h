// Mapping between the 480x800 stage and a window or output of any size. Stretch (the exact fit,
// the default): both axes are stretched on their own, so the stage always fills the whole surface.
// Keep: the stage keeps its proportions, as large as fits, centred (margins beside or above it).
// Cover: as keep, but as large as covers the whole surface (what overflows is cut): how the
// stage's backdrop fills the margins of a kept stage.
#pragma once

#include <algorithm>

#include "engine/Box.h"

namespace gira {

enum class StageFit { Stretch, Keep, Cover };

struct StageScale {
    float outputWidth = kStageWidth;
    float outputHeight = kStageHeight;
    StageFit fit = StageFit::Stretch;

    float sx() const {
        if (fit == StageFit::Stretch) return outputWidth / kStageWidth;
        return uniform();
    }
    float sy() const {
        if (fit == StageFit::Stretch) return outputHeight / kStageHeight;
        return uniform();
    }
    // Where the stage's top left corner lies on the output.
    float originX() const { return (outputWidth - kStageWidth * sx()) / 2; }
    float originY() const { return (outputHeight - kStageHeight * sy()) / 2; }

    // Window (or output pixel) coordinates to stage coordinates.
    float toStageX(float wx) const { return outputWidth > 0 ? (wx - originX()) / sx() : 0.0f; }
    float toStageY(float wy) const { return outputHeight > 0 ? (wy - originY()) / sy() : 0.0f; }
    float toOutputX(float x) const { return originX() + x * sx(); }
    float toOutputY(float y) const { return originY() + y * sy(); }

    // Touch positions arrive normalized to the window (0..1 on each axis).
    float touchToStageX(float nx) const { return toStageX(nx * outputWidth); }
    float touchToStageY(float ny) const { return toStageY(ny * outputHeight); }

    // The whole output in stage coordinates (wider or taller than the stage when kept).
    Box outputInStage() const {
        const float x0 = toStageX(0), y0 = toStageY(0);
        return Box{x0, y0, toStageX(outputWidth) - x0, toStageY(outputHeight) - y0};
    }
    // Whether the output is wider than tall (a phone held sideways).
    bool sideways() const { return outputWidth > outputHeight; }

  private:
    float uniform() const {
        const float w = outputWidth / kStageWidth, h = outputHeight / kStageHeight;
        return fit == StageFit::Keep ? std::min(w, h) : std::max(w, h);
    }
};

}  // namespace gira
