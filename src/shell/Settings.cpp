#include "shell/Settings.h"

#include <charconv>
#include <stdexcept>

#include "levels/LevelInfo.h"

#include "platform/Printable.h"

namespace gira {

namespace {
enum class Kind { Url, UrlBase, Text, Bool, Path, Millis, Renderer, Language, Fit, LogLevel };

struct Key {
    std::string name;
    Kind kind;
    std::string_view value;
    int least = 0;  // a Millis key's range
    int most = 0;
};

// Addresses are placeholders of our own on the reserved .example domain.
const std::vector<Key>& keys() {
    static const std::vector<Key> table = [] {
        std::vector<Key> all = {
            {"server.base", Kind::UrlBase, "http://127.0.0.1:8080/"},
            {"server.caFile", Kind::Path, ""},
            {"web.site", Kind::UrlBase, "https://gira.example/"},
            {"moreapps.app1", Kind::Url, "https://apps.example/gira/app1"},
            {"moreapps.app2", Kind::Url, "https://apps.example/gira/app2"},
            {"moreapps.app3", Kind::Url, "https://apps.example/gira/app3"},
            {"moreapps.app4", Kind::Url, "https://apps.example/gira/app4"},
            {"moreapps.app5", Kind::Url, "https://apps.example/gira/app5"},
            {"moreapps.app6", Kind::Url, "https://apps.example/gira/app6"},
            {"moreapps.app7", Kind::Url, "https://apps.example/gira/app7"},
            {"moreapps.site", Kind::Url, "https://gira.example/"},
            {"tembrio.base", Kind::Url, "https://tembrio.example"},  // its paths begin with "/"
            {"club.pagesos.facebook", Kind::Url, "https://social.example/facebook/pagesos"},
            {"club.pagesos.twitter", Kind::Url, "https://social.example/twitter/pagesos"},
            {"club.goleta.facebook", Kind::Url, "https://social.example/facebook/barlagoleta"},
            {"club.goleta.twitter", Kind::Url, "https://social.example/twitter/barlagoleta"},
            {"club.roses.facebook", Kind::Url, "https://social.example/facebook/roses"},
            {"ads.unit", Kind::Text, "gira-banner-placeholder"},
            {"ads.placeholder", Kind::Bool, "false"},
            {"audio.soundfont", Kind::Path, ""},
            // A tap cannot reach the game before it was made; a second is more than any device
            // adds.
            {"input.offsetMs", Kind::Millis, "0", 0, 500},
            // The sound may be heard before the picture is seen (a slow display), hence below 0.
            {"audio.offsetMs", Kind::Millis, "0", -500, 1000},
            // How the window draws: through the GPU's GL driver, or SDL's own software
            // renderer (far less memory where GL itself is emulated on the CPU).
            {"video.renderer", Kind::Renderer, "gpu"},
            // The player's choices on the settings screen. The language: empty, chosen on the
            // language screen at every start; ES or EN, that one (the screen is passed by).
            {"game.language", Kind::Language, ""},
            // Loudness of the music and of the effects, in percent of the mix as made.
            {"audio.musicVolume", Kind::Millis, "100", 0, 100},
            {"audio.effectsVolume", Kind::Millis, "100", 0, 100},
            // How the 480x800 stage fills the window: stretched to it, or at its own shape.
            {"display.fit", Kind::Fit, "stretch"},
            // What the window's log writes: what a player needs, or every developer's line too.
            {"log.level", Kind::LogLevel, "info"},
        };
        // Each level's band: its social pages, as its record gives them.
        for (const LevelInfo& level : levelTable()) {
            const std::string band = "band." + std::string(level.bandPage.key);
            all.push_back({band + ".facebook", Kind::Url, level.bandPage.facebook});
            all.push_back({band + ".twitter", Kind::Url, level.bandPage.twitter});
        }
        return all;
    }();
    return table;
}

const Key* findKey(std::string_view name) {
    for (const auto& k : keys()) {
        if (k.name == name) return &k;
    }
    return nullptr;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A text from the file as a message may quote it.
std::string quoted(std::string_view text) {
    return "\"" + printable(text) + "\"";
}

bool validUrl(std::string_view v) {
    const bool scheme = v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
    if (!scheme) return false;
    for (unsigned char c : v) {
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') return false;
    }
    return v.find("://") + 3 < v.size();
}

// Why a value does not fit its key; empty when it does.
std::string problem(const Key& key, std::string_view v) {
    switch (key.kind) {
        case Kind::Url:
        case Kind::UrlBase:
            return validUrl(v) ? "" : "expects an http:// or https:// address";
        case Kind::Bool:
            return (v == "true" || v == "false") ? "" : "expects true or false";
        case Kind::Renderer:
            return (v == "gpu" || v == "software") ? "" : "expects gpu or software";
        case Kind::Language:
            return (v.empty() || v == "ES" || v == "EN") ? "" : "expects ES, EN or nothing";
        case Kind::Fit:
            return (v == "stretch" || v == "keep") ? "" : "expects stretch or keep";
        case Kind::LogLevel:
            return (v == "info" || v == "debug") ? "" : "expects info or debug";
        case Kind::Millis: {
            int n = 0;
            const char* end = v.data() + v.size();
            const auto [ptr, ec] = std::from_chars(v.data(), end, n);
            if (v.empty() || ec != std::errc() || ptr != end || n < key.least || n > key.most) {
                const bool percent = key.name.ends_with("Volume");
                return std::string("expects a whole number ") +
                       (percent ? "(percent)" : "of milliseconds") + " from " +
                       std::to_string(key.least) + " to " + std::to_string(key.most);
            }
            return "";
        }
        case Kind::Text:
        case Kind::Path:
            for (unsigned char c : v) {
                if (c < 0x20 || c == 0x7F) return "holds a control character";
            }
            return "";
    }
    return "";
}
}  // namespace

const std::vector<std::pair<std::string_view, std::string_view>>& Settings::known() {
    static const auto list = [] {
        std::vector<std::pair<std::string_view, std::string_view>> out;
        for (const auto& k : keys()) out.emplace_back(k.name, k.value);
        return out;
    }();
    return list;
}

Settings::Settings() {
    for (const auto& k : keys()) values_.emplace(std::string(k.name), std::string(k.value));
}

std::optional<std::string> Settings::apply(std::string_view fileName, std::string_view text) {
    auto staged = values_;
    if (auto bad = applyLines(staged, fileName, text, nullptr)) return bad;
    values_ = std::move(staged);
    return std::nullopt;
}

std::vector<std::string> Settings::applyLenient(std::string_view fileName, std::string_view text) {
    std::vector<std::string> problems;
    applyLines(values_, fileName, text, &problems);
    return problems;
}

std::optional<std::string> Settings::applyLines(
    std::map<std::string, std::string, std::less<>>& staged, std::string_view fileName,
    std::string_view text, std::vector<std::string>* problems) {
    // Editors on some systems begin a UTF-8 file with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int lineNo = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        const auto hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        const std::string where = std::string(fileName) + ":" + std::to_string(lineNo) + ": ";
        // A bad line stops the reading, or (lenient) is told and passed by.
        const auto refuse = [&](std::string message) -> std::optional<std::string> {
            if (problems == nullptr) return message;
            problems->push_back(std::move(message));
            return std::nullopt;
        };
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            if (auto bad = refuse(where + "expected `key = value`, found " + quoted(line)))
                return bad;
        } else {
            const std::string_view name = trim(line.substr(0, eq));
            const std::string_view value = trim(line.substr(eq + 1));
            const Key* key = findKey(name);
            if (key == nullptr) {
                if (auto bad = refuse(where + "unknown setting " + quoted(name))) return bad;
            } else if (auto why = problem(*key, value); !why.empty()) {
                std::string message = where;
                message.append("setting \"").append(name).append("\" ").append(why);
                if (auto bad = refuse(message)) {
                    return bad;
                }
            } else {
                std::string v(value);
                if (key->kind == Kind::UrlBase && v.back() != '/') v += '/';
                staged[std::string(name)] = std::move(v);
            }
        }
        if (end == text.size()) break;
    }
    return std::nullopt;
}

const std::string& Settings::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) throw std::logic_error("unknown setting " + std::string(key));
    return it->second;
}

int Settings::millis(std::string_view key) const {
    const std::string& v = get(key);
    int n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}

}  // namespace gira
