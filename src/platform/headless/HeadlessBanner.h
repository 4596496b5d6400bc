// A banner-ad extension for tests: support is chosen by the test, and every call is kept.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/BannerAds.h"

namespace gira {

class HeadlessBanner final : public BannerAds {
  public:
    explicit HeadlessBanner(bool isSupported = false) : support(isSupported) {}

    bool supported() const override {
        ++supportQueries;
        return support;
    }
    void init(const std::string& adUnitId) override { initIds.push_back(adUnitId); }
    void show(HAlign h, VAlign v) override { shownWith = std::make_pair(h, v); }
    bool setVisible() override {
        ++visibleCalls;
        return support && shownWith.has_value();
    }

    bool support;  // whether this device has banner ads; a test may change it before the start
    mutable int supportQueries = 0;
    std::vector<std::string> initIds;
    std::optional<std::pair<HAlign, VAlign>> shownWith;
    int visibleCalls = 0;
};

}  // namespace gira
