// A debug log that keeps its lines in memory (and may echo them to stderr), for tests and
// headless runs.
#pragma once

#include <string>
#include <vector>

#include "platform/DebugLog.h"

namespace gira {

class MemoryDebugLog final : public DebugLog {
  public:
    explicit MemoryDebugLog(bool echoToStderr = false) : echo_(echoToStderr) {}
    void line(const std::string& text) override;
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& text) const;
    void clear() { lines_.clear(); }

  private:
    bool echo_;
    std::vector<std::string> lines_;
};

}  // namespace gira
