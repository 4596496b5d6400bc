// The settings in force during a run, and the player's own changes to them: each change is
// checked as the settings reader checks a file, written into the user's settings file (every
// other line of it kept as it stands, a mistake of its own included) and in force at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/Settings.h"

namespace gira {

class PlayerSettings {
  public:
    explicit PlayerSettings(Settings settings) : settings_(std::move(settings)) {}

    const Settings& settings() const { return settings_; }
    // Where changes are written: the user's settings.conf. Empty (the default): changes are
    // in force for this run only.
    void setFile(std::string path) { file_ = std::move(path); }
    const std::string& file() const { return file_; }

    using Change = std::pair<std::string, std::string>;  // key, value
    // Checks, writes and applies the changes together; a message, and nothing changed, when a
    // value does not fit its key or the file cannot be written.
    std::optional<std::string> change(const std::vector<Change>& changes);

    // Told after every change in force (the keys changed), e.g. to set the sound's volume.
    std::function<void(const std::vector<std::string>& keys)> onChange;
    // Told after the file was written (a browser keeps its storage in step).
    std::function<void()> afterWrite;

  private:
    Settings settings_;
    std::string file_;
};

}  // namespace gira
