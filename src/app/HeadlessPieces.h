// Platform pieces for scripted runs: a debug log on standard error and a browser that only logs
// (a script never opens pages for real).
#pragma once

#include <iostream>
#include <string>

#include "platform/Browser.h"
#include "platform/DebugLog.h"

namespace gira {

class StderrLog final : public DebugLog {
  public:
    void line(const std::string& text) override { std::cerr << "[gira] " << text << "\n"; }
};

class LoggingBrowser final : public Browser {
  public:
    explicit LoggingBrowser(DebugLog& log) : log_(log) {}
    void open(const std::string& url) override { log_.line("browser: open " + url); }

  private:
    DebugLog& log_;
};

}  // namespace gira
