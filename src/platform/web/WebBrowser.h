// Opens web addresses in a new browser tab or window (window.open); the game's page stays.
#pragma once

#include <emscripten.h>

#include "platform/Browser.h"
#include "platform/DebugLog.h"

namespace gira {

class WebBrowser final : public Browser {
  public:
    explicit WebBrowser(DebugLog* log = nullptr) : log_(log) {}
    void open(const std::string& url) override {
        // Only web addresses: a setting must not make the page run script or open local files.
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
            if (log_ != nullptr) log_->line("not a web address, not opened: " + url);
            return;
        }
        // A blocked pop-up gives null; the game goes on either way. The new page gets no handle
        // back to this one.
        const int opened = EM_ASM_INT(
            {
                var page = window.open(UTF8ToString($0), "_blank");
                if (!page) return 0;
                page.opener = null;
                return 1;
            },
            url.c_str());
        if (opened == 0 && log_ != nullptr) log_->line("the browser did not open " + url);
    }

  private:
    DebugLog* log_;
};

}  // namespace gira
