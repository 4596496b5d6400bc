// Opens web addresses with SDL_OpenURL. SDL reports success even when no browser could be
// started (it does not wait for the helper), so a failure is only logged when SDL itself says so.
#pragma once

#include <SDL.h>

#include "platform/Browser.h"
#include "platform/DebugLog.h"

namespace gira {

class SdlBrowser final : public Browser {
  public:
    explicit SdlBrowser(DebugLog* log = nullptr) : log_(log) {}
    void open(const std::string& url) override {
        // Only web addresses: a settings file must not make the app open local files or apps.
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
            if (log_ != nullptr) log_->line("not a web address, not opened: " + url);
            return;
        }
        if (SDL_OpenURL(url.c_str()) != 0 && log_ != nullptr) {
            log_->line(std::string("could not open ") + url + ": " + SDL_GetError());
        }
    }

  private:
    DebugLog* log_;
};

}  // namespace gira
