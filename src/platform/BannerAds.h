// The banner-ad extension: support test, initialisation, showing with an alignment, visibility.
#pragma once

#include <string>

namespace gira {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class BannerAds {
  public:
    virtual ~BannerAds() = default;
    virtual bool supported() const = 0;
    virtual void init(const std::string& adUnitId) = 0;
    virtual void show(HAlign h, VAlign v) = 0;
    // False when the banner could not be made visible.
    virtual bool setVisible() = 0;
    // Where a shown banner lies on the stage (for drawing a placeholder); empty size: nothing.
    virtual bool bannerBox(float& x, float& y, float& w, float& h) const {
        (void)x, (void)y, (void)w, (void)h;
        return false;
    }
};

}  // namespace gira
