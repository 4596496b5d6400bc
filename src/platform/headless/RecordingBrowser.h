// A browser that opens nothing and keeps the addresses it was asked to open.
#pragma once

#include <string>
#include <vector>

#include "platform/Browser.h"

namespace gira {

class RecordingBrowser final : public Browser {
  public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

}  // namespace gira
