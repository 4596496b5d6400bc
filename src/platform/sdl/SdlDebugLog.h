// The debug log through SDL_Log (stderr on desktop, the system log on phones). Plain lines only
// with `debug` (the `log.level` setting); notices always.
#pragma once

#include <SDL.h>

#include "platform/DebugLog.h"

namespace gira {

class SdlDebugLog final : public DebugLog {
  public:
    explicit SdlDebugLog(bool debug = true) : debug_(debug) {}
    void line(const std::string& text) override {
        if (debug_) SDL_Log("%s", text.c_str());
    }
    void notice(const std::string& text) override { SDL_Log("%s", text.c_str()); }

  private:
    bool debug_;
};

}  // namespace gira
