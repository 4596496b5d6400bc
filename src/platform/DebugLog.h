// The debug log: a line sink for developers; the player never sees it.
#pragma once

#include <string>

namespace gira {

class DebugLog {
  public:
    virtual ~DebugLog() = default;
    virtual void line(const std::string& text) = 0;
};

}  // namespace gira
