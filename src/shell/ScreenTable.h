// The main sequence's screens, one row each: the row carries all of a screen (its ScreenId, whose
// place in the order gives its frame, where its back button leads, how it is laid out and what
// its entry sets up). The shell adds its own rows (the start-up and the menus); each room above
// the shell adds its own through the shell's ScreenContext; app/ wires the rooms.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Control.h"
#include "levels/LevelInfo.h"
#include "shell/ScreenIds.h"

namespace gira {

// Builds a screen's controls on its fresh root (named by the ScreenId; its look the row's).
using LayOutScreen = std::function<void(Clip& root, std::string_view idioma)>;
// Runs on every entry to the screen, once its tree is built.
using ScreenSetUp = std::function<void(Clip& root)>;

struct ScreenRow {
    // 1..kScreenCount of the main sequence. The table numbers a screen with an id by its place
    // in the order (ScreenIds.h); only the start-up's rows give theirs.
    int frame = 0;
    ScreenId id{};                 // empty for the start-up's frames
    ScreenId back{};               // the screen bVolver leads to, bound on every entry; empty: none
    std::string what{};            // a short description (for the gallery and tooling)
    LayOutScreen layout{};         // none: an empty screen
    std::string look = "bg.club";  // the root's background
    ScreenSetUp setUp{};
    // Instead of a layout, a screen that makes its own root (a level's stage). Its frames count
    // from its creation: the display ticks start afresh with it. It binds no back button.
    std::function<std::unique_ptr<Clip>()> makeRoot{};
};

class ScreenTable {
  public:
    ScreenTable();

    // Takes a screen's row, at the frame its id has in the order (a level's key: its level
    // screen's frame). Refuses (std::logic_error) an id the order does not hold, an id another
    // row has, and a row without an id outside the start-up's frames or on one already taken.
    // Answers the row's frame.
    int add(ScreenRow row);
    // The frame of a ScreenId in the order: 0 when it has none.
    static int frameInOrder(std::string_view screenId);

    // The row of a frame (one no room added is numbered, with nothing else).
    const ScreenRow& row(int frame) const;
    // The frame of a ScreenId; 0 when no row has it.
    int frameOf(std::string_view screenId) const;
    // The frames no row was added for, in order.
    std::vector<int> unclaimed() const;
    const std::array<ScreenRow, kScreenCount>& rows() const { return rows_; }

    // A fresh tree for a layout's screen: its root and the layout's controls.
    std::unique_ptr<Clip> build(int frame, std::string_view idioma) const;

  private:
    std::array<ScreenRow, kScreenCount> rows_;
    std::array<bool, kScreenCount> claimed_{};
};

}  // namespace gira
