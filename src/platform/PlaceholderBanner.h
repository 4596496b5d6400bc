// The banner-ad extension of this build. There is no ad network: unless the settings turn on the
// drawn placeholder (for checking layouts against a banner), banners are not supported. The
// placeholder is a 320x50 box on the stage, aligned by show(); the art layer draws it.
#pragma once

#include "platform/BannerAds.h"

namespace gira {

class PlaceholderBanner final : public BannerAds {
  public:
    explicit PlaceholderBanner(bool placeholderOn) : on_(placeholderOn) {}

    bool supported() const override { return on_; }
    void init(const std::string& adUnitId) override;
    void show(HAlign h, VAlign v) override;
    bool setVisible() override;
    bool bannerBox(float& x, float& y, float& w, float& h) const override;

    static constexpr float kWidth = 320.0f;
    static constexpr float kHeight = 50.0f;

  private:
    bool on_;
    bool initialised_ = false;
    bool shown_ = false;
    HAlign h_ = HAlign::Right;
    VAlign v_ = VAlign::Bottom;
};

}  // namespace gira
