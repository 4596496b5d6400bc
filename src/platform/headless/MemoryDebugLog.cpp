#include "platform/headless/MemoryDebugLog.h"

#include <algorithm>
#include <cstdio>

namespace gira {

void MemoryDebugLog::line(const std::string& text) {
    lines_.push_back(text);
    if (echo_) std::fprintf(stderr, "[debug] %s\n", text.c_str());
}

bool MemoryDebugLog::contains(const std::string& text) const {
    return std::find(lines_.begin(), lines_.end(), text) != lines_.end();
}

}  // namespace gira
