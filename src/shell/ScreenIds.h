// Every screen's ScreenId, and the order of the main sequence: a screen's frame is its place in
// that order. The start-up's frames come first and have no ids; the menus' and rooms' screens
// follow in kMenuOrder; a level screen per level record comes last, in level order. Scripts,
// replays and dumps name frames, so a new screen goes at the end of kMenuOrder and the frames of
// the others stay as they are.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "levels/LevelInfo.h"
#include "levels/Rewards.h"

namespace gira {

// A screen's name: its label in the main sequence, what `goto` and a back button name. Made only
// from the constants below or from a level's key, so a misspelt screen does not compile.
class ScreenId {
  public:
    constexpr ScreenId() = default;
    constexpr explicit ScreenId(std::string_view text) : text_(text) {}
    // The level screen of a level record.
    constexpr explicit ScreenId(const LevelInfo& level) : text_(level.key) {}

    constexpr std::string_view text() const { return text_; }
    constexpr operator std::string_view() const { return text_; }  // NOLINT(*-explicit-*)
    constexpr bool empty() const { return text_.empty(); }
    friend constexpr bool operator==(ScreenId, ScreenId) = default;
    friend constexpr bool operator==(ScreenId a, std::string_view b) { return a.text_ == b; }
    friend std::ostream& operator<<(std::ostream& out, ScreenId id);

  private:
    std::string_view text_;  // a literal's or a level record's: lives as long as the program
};

namespace screen {

inline constexpr ScreenId kMenu1{"menu1"};
inline constexpr ScreenId kLoginSinReg{"loginSinReg"};
inline constexpr ScreenId kLoginConReg{"loginConReg"};
inline constexpr ScreenId kRegistro{"registro"};
inline constexpr ScreenId kInfo{"info"};
inline constexpr ScreenId kMenu2{"menu2"};
inline constexpr ScreenId kInfo2{"info2"};
inline constexpr ScreenId kMenuAmpli{"menuAmpli"};
inline constexpr ScreenId kInfoAmpli{"infoAmpli"};
inline constexpr ScreenId kCreditos{"creditos"};
inline constexpr ScreenId kLogros{"logros"};
inline constexpr ScreenId kMenuRanking{"menuRanking"};
inline constexpr ScreenId kRanking{"ranking"};
inline constexpr ScreenId kMoreApps{"moreApps"};
inline constexpr ScreenId kMenuClubsArtistas{"menuClubsArtistas"};
inline constexpr ScreenId kInfoClubs{"infoClubs"};
inline constexpr ScreenId kMenuArtistas{"menuArtistas"};
inline constexpr ScreenId kInfoArtistas{"infoArtistas"};
inline constexpr ScreenId kMenuClubs{"menuClubs"};
inline constexpr ScreenId kMenuItems{"menuItems"};
inline constexpr ScreenId kInfoItems{"infoItems"};
// A page per guitar, in guitar number order.
inline constexpr std::array<ScreenId, kGuitarCount> kItems{
    ScreenId{"item1"}, ScreenId{"item2"}, ScreenId{"item3"}, ScreenId{"item4"}, ScreenId{"item5"}};
inline constexpr ScreenId kMenuQuiz{"menuQuiz"};
inline constexpr ScreenId kInfoQuiz{"infoQuiz"};
inline constexpr ScreenId kQuiz{"quiz"};
inline constexpr ScreenId kTour{"tour"};
inline constexpr ScreenId kAjustes{"ajustes"};

// The main sequence after the start-up, in frame order. New screens go last.
inline constexpr auto kMenuOrder = [] {
    constexpr std::array head{
        kMenu1,     kLoginSinReg, kLoginConReg,       kRegistro,  kInfo,         kMenu2,
        kInfo2,     kMenuAmpli,   kInfoAmpli,         kCreditos,  kLogros,       kMenuRanking,
        kRanking,   kMoreApps,    kMenuClubsArtistas, kInfoClubs, kMenuArtistas, kInfoArtistas,
        kMenuClubs, kMenuItems,   kInfoItems};
    constexpr std::array tail{kMenuQuiz, kInfoQuiz, kQuiz, kTour, kAjustes};
    std::array<ScreenId, head.size() + kItems.size() + tail.size()> all{};
    std::size_t n = 0;
    for (ScreenId id : head) all[n++] = id;
    for (ScreenId id : kItems) all[n++] = id;
    for (ScreenId id : tail) all[n++] = id;
    return all;
}();

}  // namespace screen

// Frames 1 to kStartUpFrames are the start-up's (no ids).
constexpr int kStartUpFrames = 5;
// The start-up's and the menus' frames; the level screens follow them.
constexpr int kMenuScreenCount = kStartUpFrames + static_cast<int>(screen::kMenuOrder.size());
constexpr int kScreenCount = kMenuScreenCount + kLevelCount;

// The frame of a screen of kMenuOrder; 0 for any other id.
constexpr int menuFrameOf(std::string_view id) {
    for (std::size_t i = 0; i < screen::kMenuOrder.size(); ++i) {
        if (screen::kMenuOrder[i].text() == id) return kStartUpFrames + 1 + static_cast<int>(i);
    }
    return 0;
}

// The id of a frame after the start-up: a screen of kMenuOrder or a level's; empty otherwise.
inline ScreenId screenAtFrame(int frame) {
    if (frame > kStartUpFrames && frame <= kMenuScreenCount) {
        return screen::kMenuOrder[static_cast<std::size_t>(frame - kStartUpFrames - 1)];
    }
    if (frame > kMenuScreenCount && frame <= kScreenCount) {
        return ScreenId(levelTable()[static_cast<std::size_t>(frame - kMenuScreenCount - 1)]);
    }
    return {};
}

// The order has each id once.
static_assert([] {
    for (std::size_t i = 0; i < screen::kMenuOrder.size(); ++i) {
        if (menuFrameOf(screen::kMenuOrder[i]) != kStartUpFrames + 1 + static_cast<int>(i))
            return false;
    }
    return true;
}());

}  // namespace gira
