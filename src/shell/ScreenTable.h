// The shell's screens as one table: frame, ScreenId (label) and where the back button leads. The
// menus' screens are listed here; one level screen per level record follows them.
#pragma once

#include <array>
#include <string_view>

#include "levels/LevelInfo.h"

namespace gira {

struct ScreenRow {
    int frame;              // 1..kScreenCount of the main sequence
    std::string_view id;    // the ScreenId; empty for frames 1 to 5
    std::string_view back;  // ScreenId the screen's back button leads to; empty: none
    std::string_view what;  // a short description (for the gallery and tooling)
};

constexpr int kMenuScreenCount = 35;  // frames 1 to 35; the levels' screens follow in level order
constexpr int kScreenCount = kMenuScreenCount + kLevelCount;

const std::array<ScreenRow, kScreenCount>& screenTable();
// Frame of a ScreenId; 0 when unknown.
int frameOf(std::string_view screenId);
const ScreenRow& screenRow(int frame);

}  // namespace gira
