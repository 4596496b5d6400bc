/*
 * Applies a batch of settings changes in stages: tried on a copy, merged into the file's text, and
 * made current last, so an error returned on the way leaves the settings in force untouched.
 */
#include "shell/PlayerSettings.h"

#include <fstream>
#include <sstream>

#include "shell/SettingsFile.h"

namespace gira {

namespace {
std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

std::optional<std::string> PlayerSettings::change(const std::vector<Change>& changes) {
    std::string lines;
    for (const auto& [key, value] : changes) lines.append(key).append(" = ").append(value) += '\n';
    // The changes alone must be good settings; the rest of the file is the player's own.
    Settings staged = settings_;
    if (auto bad = staged.apply("the change", lines)) return bad;
    if (!file_.empty()) {
        // A file that cannot be opened counts as empty, so the text then holds just the changes.
        std::string text = readText(file_).value_or("");
        for (const auto& [key, value] : changes) text = withSetting(text, key, value);
        if (auto bad = replaceFile(file_, text)) return bad;
        if (afterWrite) afterWrite();
    }
    settings_ = std::move(staged);
    if (onChange) {
        std::vector<std::string> keys;
        keys.reserve(changes.size());
        for (const auto& c : changes) keys.push_back(c.first);
        // Called after the swap, so the listener already reads the new values.
        onChange(keys);
    }
    return std::nullopt;
}

}  // namespace gira
