// The game's settings: the server base address, every outside web address, the ad-unit id, a few
// tooling switches and the player's latency offsets. Read from `key = value` lines (`#` starts a
// comment); later files override earlier ones (shipped defaults, the user's file, --settings FILE).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gira {

class Settings {
  public:
    // Every key the game knows, with its shipped default.
    static const std::vector<std::pair<std::string_view, std::string_view>>& known();

    Settings();  // the defaults

    // Applies a file's text on top; on a bad line returns a message naming the file, the line
    // and the key, and changes nothing.
    std::optional<std::string> apply(std::string_view fileName, std::string_view text);

    // Applies every good line of a file's text and passes by the bad ones: their messages, as
    // apply() would give them.
    std::vector<std::string> applyLenient(std::string_view fileName, std::string_view text);

    const std::string& get(std::string_view key) const;
    bool flag(std::string_view key) const { return get(key) == "true"; }
    // A whole-number key's value: milliseconds or percent (checked when it was read).
    int millis(std::string_view key) const;

  private:
    using Values = std::map<std::string, std::string, std::less<>>;
    static std::optional<std::string> applyLines(Values& staged, std::string_view fileName,
                                                 std::string_view text,
                                                 std::vector<std::string>* problems);
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace gira
