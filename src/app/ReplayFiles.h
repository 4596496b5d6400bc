// Replay files for scripts and --watch: the last finished play's replay written out, a replay
// file read back and played on its level's stage.
#pragma once

#include <string>

#include "app/Rooms.h"

namespace gira {

bool saveReplayFile(const Rooms& rooms, const std::string& path, std::string& error);
bool playReplayFile(Rooms& rooms, const std::string& path, std::string& error);

}  // namespace gira
