#include "platform/PlaceholderBanner.h"

#include "engine/Box.h"

namespace gira {

void PlaceholderBanner::init(const std::string& adUnitId) {
    (void)adUnitId;  // no network to hand it to
    if (on_) initialised_ = true;
}

void PlaceholderBanner::show(HAlign h, VAlign v) {
    if (!initialised_) return;
    h_ = h;
    v_ = v;
    shown_ = true;
}

bool PlaceholderBanner::setVisible() {
    return on_ && shown_;
}

bool PlaceholderBanner::bannerBox(float& x, float& y, float& w, float& h) const {
    if (!on_ || !shown_) return false;
    w = kWidth;
    h = kHeight;
    switch (h_) {
        case HAlign::Left:
            x = 0;
            break;
        case HAlign::Center:
            x = (kStageWidth - kWidth) / 2;
            break;
        case HAlign::Right:
            x = kStageWidth - kWidth;
            break;
    }
    switch (v_) {
        case VAlign::Top:
            y = 0;
            break;
        case VAlign::Middle:
            y = (kStageHeight - kHeight) / 2;
            break;
        case VAlign::Bottom:
            y = kStageHeight - kHeight;
            break;
    }
    return true;
}

}  // namespace gira
