// The reply to a profile load as a server sends it, for tests on either side of the protocol.
#pragma once

#include <string>

#include "levels/LevelInfo.h"

namespace gira::testing {

// A whole profile reply: the figures and 24 variables the server sends for an account.
inline std::string profileReply(const std::string& score, const std::string& fans,
                                const std::string& cash, const std::string& guitars = "11000",
                                const std::string& levels = "0000000",
                                const std::string& logros = "000000000") {
    std::string body = "score=" + score + "&fans=" + fans + "&cash=" + cash;
    for (std::size_t k = 0; k < guitars.size(); ++k) {
        body += "&guitarra" + std::to_string(k + 1) + "=" + guitars[k];
    }
    for (std::size_t k = 0; k < levels.size(); ++k) {
        body += "&" + std::string(levelTable()[k].key) + "=" + levels[k];
    }
    for (std::size_t k = 0; k < logros.size(); ++k) {
        body += "&logro" + std::to_string(k + 1) + "=" + logros[k];
    }
    return body;
}

}  // namespace gira::testing
