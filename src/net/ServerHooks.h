// What the server's replies do to the screens, as hooks the shell fills in: the login,
// registration, quiz and ranking screens own the effects; the reply handlers only decide which.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "protocol/ServerPaths.h"

namespace gira {

// The registration reply's `writing`, compared exactly.
enum class RegistrationReply { Ok, Error, UserUsado, Other };

// One row of the ranking screen as a reply gives it; a field the reply lacks is empty here and
// leaves that field of the screen as it was.
struct RankingRow {
    std::optional<std::string> name;
    std::optional<std::string> score;
};
using RankingRows = std::array<RankingRow, kRankingRows>;

struct ServerHooks {
    // Validation "OK" for the user name sent in that validation.
    std::function<void(const std::string& username)> onLoginAccepted;
    // Any other validation reply.
    std::function<void()> onLoginRefused;
    // The profile reply has been applied to the profile.
    std::function<void()> onProfileLoaded;
    // Every registration reply, the unknown words included (which change nothing on screen).
    std::function<void(RegistrationReply)> onRegistration;
    // The quiz report was answered "Ok".
    std::function<void()> onQuizSaved;
    // A ranking reply, row 0 first, in the server's order.
    std::function<void(const RankingRows&)> onRanking;
};

}  // namespace gira
