// The debug log through SDL_Log (stderr on desktop, the system log on phones).
#pragma once

#include <SDL.h>

#include "platform/DebugLog.h"

namespace gira {

class SdlDebugLog final : public DebugLog {
  public:
    void line(const std::string& text) override { SDL_Log("%s", text.c_str()); }
};

}  // namespace gira
