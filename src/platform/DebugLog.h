// The debug log: a line sink for developers; the player never sees it. A line that a player or
// an operator may need (progress not saved, no sound, a damaged record moved aside) is a notice:
// written however the log is set, where a plain line may be held back (`log.level`).
#pragma once

#include <string>

namespace gira {

class DebugLog {
  public:
    virtual ~DebugLog() = default;
    virtual void line(const std::string& text) = 0;
    virtual void notice(const std::string& text) { line(text); }
};

}  // namespace gira
