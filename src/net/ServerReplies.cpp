#include "net/ServerReplies.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <optional>

#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "platform/Printable.h"
#include "profile/PlayerProfile.h"

namespace gira {

namespace {

std::optional<std::string> field(const form::Values& reply, const std::string& name) {
    auto it = reply.find(name);
    if (it == reply.end()) return std::nullopt;
    return it->second;
}

// A flag list entry from the reply: the text received, or the empty text (no value).
void setFlag(Value::List& list, std::size_t index, const form::Values& reply,
             const std::string& name) {
    if (list.size() <= index) list.resize(index + 1, Value("0"));
    list[index] = Value(field(reply, name).value_or(std::string()));
}

}  // namespace

double replyNumber(const std::string& text) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    double value = 0;
#if defined(__cpp_lib_to_chars)
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return nan;
#else
    // A standard library without floating-point from_chars (the web build's): the same fixed
    // form checked by hand ([-]digits[.digits], a digit somewhere), then read in the C locale
    // the game runs in.
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return nan;
        }
    }
    if (!digit) return nan;
    value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) return nan;
#endif
    return value;
}

void ServerReplies::completeHandler(const std::string& username, const form::Values& reply) {
    if (field(reply, "resultado") == "OK") {
        if (hooks_.onLoginAccepted) hooks_.onLoginAccepted(username);
    } else {
        if (hooks_.onLoginRefused) hooks_.onLoginRefused();
    }
}

void ServerReplies::dataOnLoader(const form::Values& reply) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    auto figure = [&](const char* name) {
        auto text = field(reply, name);
        return text ? replyNumber(*text) : nan;
    };
    profile_.score_total = figure("score");
    profile_.fans = figure("fans");
    profile_.cash = figure("cash");
    const auto& guitars = guitarTable();
    for (std::size_t k = 0; k < guitars.size(); ++k) {
        setFlag(profile_.items, k, reply, std::string(guitars[k].key));
    }
    const auto& levels = levelTable();
    for (std::size_t k = 0; k < levels.size(); ++k) {
        setFlag(profile_.levels, k, reply, std::string(levels[k].key));
    }
    for (std::size_t k = 0; k < achievementTable().size(); ++k) {
        setFlag(profile_.logros, k, reply, "logro" + std::to_string(k + 1));
    }
    if (hooks_.onProfileLoaded) hooks_.onProfileLoaded();
}

void ServerReplies::controlReg(const form::Values& reply) {
    const auto writing = field(reply, "writing");
    RegistrationReply result = RegistrationReply::Other;
    if (writing == "Ok") {
        result = RegistrationReply::Ok;
    } else if (writing == "Error") {
        result = RegistrationReply::Error;
    } else if (writing == "userUsado") {
        result = RegistrationReply::UserUsado;
    }
    if (hooks_.onRegistration) hooks_.onRegistration(result);
}

bool ServerReplies::writingOk(const form::Values& reply) const {
    return field(reply, "writing") == "Ok";
}

void ServerReplies::dataOnSaveItem(const form::Values& reply) {
    const auto writing = field(reply, "writing");
    log_.line(writing ? printable(*writing) : "(no writing)");  // one line
}

void ServerReplies::dataOnSaveLogro(const form::Values& reply) {
    log_.line(writingOk(reply) ? "writing logros ok" : "no logros");
}

void ServerReplies::dataOnSaveLevel(const form::Values& reply) {
    log_.line(writingOk(reply) ? "writing levels ok" : "no levels");
}

void ServerReplies::dataOnSaveScore(const form::Values& reply) {
    log_.line(writingOk(reply) ? "writing score ok" : "no score");
}

void ServerReplies::dataOnSaveQuiz(const form::Values& reply) {
    if (writingOk(reply)) {
        log_.line("writing quiz ok");
        if (hooks_.onQuizSaved) hooks_.onQuizSaved();
    } else {
        log_.line("no quiz");
    }
}

void ServerReplies::dataOnStoredWrite(std::string_view path, const form::Values& reply) {
    if (path == serverpath::kSaveItems) {
        dataOnSaveItem(reply);
    } else if (path == serverpath::kSaveLogros) {
        dataOnSaveLogro(reply);
    } else if (path == serverpath::kSaveLevels) {
        dataOnSaveLevel(reply);
    } else if (path == serverpath::kSaveScore) {
        dataOnSaveScore(reply);
    } else if (path == serverpath::kSaveQuiz) {
        // The quiz screen it was sent from is long gone.
        log_.line(writingOk(reply) ? "writing quiz ok" : "no quiz");
    }
}

void ServerReplies::listado(const form::Values& reply) {
    RankingRows rows;
    for (int k = 0; k < kRankingRows; ++k) {
        rows[static_cast<std::size_t>(k)].name = field(reply, "username" + std::to_string(k));
        rows[static_cast<std::size_t>(k)].score = field(reply, "score" + std::to_string(k));
    }
    if (hooks_.onRanking) hooks_.onRanking(rows);
}

}  // namespace gira
