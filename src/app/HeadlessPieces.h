// Platform pieces for scripted runs: a debug log on standard error, a browser that only logs,
// a banner layer with an optional drawn placeholder, and a seeded random source.
#pragma once

#include <iostream>
#include <random>
#include <string>

#include "platform/BannerAds.h"
#include "platform/Browser.h"
#include "platform/DebugLog.h"
#include "platform/Random.h"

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

// There is no ad network: unsupported, unless the placeholder setting asks for a drawn banner.
class PlaceholderBanner final : public BannerAds {
public:
    explicit PlaceholderBanner(bool placeholder) : placeholder_(placeholder) {}
    bool supported() const override { return placeholder_; }
    void init(const std::string&) override {}
    void show(HAlign h, VAlign v) override {
        shown_ = placeholder_;
        h_ = h;
        v_ = v;
    }
    bool setVisible() override { return shown_; }
    bool bannerBox(float& x, float& y, float& w, float& h) const override {
        if (!shown_) return false;
        w = 320;
        h = 50;
        x = h_ == HAlign::Right ? 480 - w : h_ == HAlign::Left ? 0 : (480 - w) / 2;
        y = v_ == VAlign::Bottom ? 800 - h : v_ == VAlign::Top ? 0 : (800 - h) / 2;
        return true;
    }

private:
    bool placeholder_;
    bool shown_ = false;
    HAlign h_ = HAlign::Right;
    VAlign v_ = VAlign::Bottom;
};

class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    double uniform() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937_64 engine_;
};

}  // namespace gira
