// The game server's request paths and the rows of a ranking: shared by the game's client and
// the reference server.
#pragma once

#include <string_view>

namespace gira {

namespace serverpath {
inline constexpr std::string_view kValidateUser = "validateUserDBmd5.php";
inline constexpr std::string_view kUserData = "getUserData.php";
inline constexpr std::string_view kRegister = "registerUser_email3.php";
inline constexpr std::string_view kSaveItems = "saveItems.php";
inline constexpr std::string_view kSaveLogros = "saveLogros.php";
inline constexpr std::string_view kSaveLevels = "saveLevelsV2.php";
inline constexpr std::string_view kSaveScore = "saveScoreV2.php";
inline constexpr std::string_view kSaveQuiz = "saveQuiz.php";
inline constexpr std::string_view kRanking = "loadGameDB.php";
// An extension of this game's own: the replay of a ranked play.
inline constexpr std::string_view kGetReplay = "getReplay.php";
}  // namespace serverpath

// A ranking reply has at most this many rows (`username0`..`username4`).
constexpr int kRankingRows = 5;

}  // namespace gira
