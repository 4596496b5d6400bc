/*
 * Changes one key in a settings text and puts a finished text on disk. withSetting works in
 * memory: it copies the text line by line into a new string and rewrites the lines whose key, as
 * keyOf reads it, matches. replaceFile takes a whole text and swaps it in for the file, so the
 * file is not edited in place. The two share no state.
 */
#include "shell/SettingsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace gira {

namespace {
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The key a line sets, as the settings reader sees it ("" for a comment or a blank line).
std::string_view keyOf(std::string_view line) {
    // A byte-order mark sticks to the first key; left on, that key would not match and withSetting
    // would append it a second time.
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    // The comment is cut before the search for '=', so "# volume = 3" sets nothing.
    line = line.substr(0, line.find('#'));
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    return trimmed(line.substr(0, eq));
}
}  // namespace

// The key must not be empty: keyOf gives "" for comments and blank lines, and those would then
// match.
std::string withSetting(std::string_view text, std::string_view key, std::string_view value) {
    std::string out;
    bool found = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (keyOf(line) == key) {
            found = true;
            // The line's own indentation, byte-order mark, key, comment and line end stay.
            std::string_view body = line;
            const bool cr = body.ends_with('\r');
            if (cr) body.remove_suffix(1);
            const std::size_t hash = body.find('#');
            // A match means an '=' stands before any '#', so this find succeeds. With the value 5,
            // "volume = 3 # loud" becomes "volume = 5  # loud".
            out += body.substr(0, body.find('=') + 1);
            out += ' ';
            out += value;
            if (hash != std::string_view::npos) {
                out += "  ";
                out += body.substr(hash);
            }
            if (cr) out += '\r';
        } else {
            out += line;
        }
        if (!last) out += '\n';
        start = end + 1;
    }
    if (!found) {
        const bool crlf = text.find("\r\n") != std::string_view::npos;
        // An unterminated last line is ended first, or the new key would run on from it.
        if (!out.empty() && out.back() != '\n') out += crlf ? "\r\n" : "\n";
        out += std::string(key) + " = " + std::string(value) + (crlf ? "\r\n" : "\n");
    }
    return out;
}

std::optional<std::string> replaceFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return "cannot write " + temporary + ": " + std::strerror(errno);
        file << text;
        // Buffered bytes may fail only when written out; flushing here brings that to light before
        // the old file is replaced.
        file.flush();
        if (!file) {
            std::remove(temporary.c_str());
            return "cannot write " + temporary;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The reason is taken before std::remove, which may overwrite errno.
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        return "cannot replace " + path + ": " + why;
    }
    return std::nullopt;
}

}  // namespace gira
