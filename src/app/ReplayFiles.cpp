/*
 * Writes a finished play's replay as one line of text and reads such a file back into a watched
 * play; each failure returns false with a reason in `error`.
 */
#include "app/ReplayFiles.h"

#include <fstream>
#include <sstream>

namespace gira {

bool saveReplayFile(const Rooms& rooms, const std::string& path, std::string& error) {
    if (!rooms.lastReplay()) {
        error = "no play has finished yet";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << encodeReplay(*rooms.lastReplay()) << "\n";
    // Closing flushes the buffer, so the one test below catches a failed open, write or flush.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool playReplayFile(Rooms& rooms, const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Read no more than a replay can hold (and its line break).
    std::string text(kMaxReplayChars + 2, '\0');
    // A file shorter than the buffer ends the read early, and gcount() gives the length to keep.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto replay = decodeReplay(text, rooms.charts());
    if (!replay) {
        error = path + " is not a replay of this game's levels";
        return false;
    }
    return rooms.watch(*replay, error);
}

}  // namespace gira
