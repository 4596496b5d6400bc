// The game server's request paths, the fields this game adds, and the rows of a ranking: shared
// by the game's client and the game server.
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

// The fields this game adds to the requests (a server that does not know one ignores it).
namespace serverfield {
inline constexpr std::string_view kSession = "session";  // every request after a login
inline constexpr std::string_view kRequestId = "rid";    // every account write
inline constexpr std::string_view kReplay = "replay";    // the score report
inline constexpr std::string_view kAgo = "ago";          // the score report of a kept play
}  // namespace serverfield

// A ranking reply has at most this many rows (`username0`..`username4`).
constexpr int kRankingRows = 5;

}  // namespace gira
