#include "platform/sdl/SdlInput.h"

namespace gira {

SdlInput::SdlInput(SDL_Window* window, Clock clock) : window_(window), clock_(std::move(clock)) {
    // Touches are handled as touches; SDL must not also fake mouse clicks from them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        textInput_ = false;
        SDL_StopTextInput();  // SDL starts with text input on; the game turns it on per field
    }
}

void SdlInput::setWindowSize(int width, int height) {
    fixedW_ = width;
    fixedH_ = height;
}

StageScale SdlInput::windowScale() const {
    int w = fixedW_, h = fixedH_;
    if (window_ != nullptr && (w <= 0 || h <= 0)) SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return StageScale{};
    return StageScale{static_cast<float>(w), static_cast<float>(h), fit_};
}

void SdlInput::startTextInput() {
    textInput_ = true;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StartTextInput();
}

void SdlInput::stopTextInput() {
    textInput_ = false;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
}

std::int64_t SdlInput::pointerFor(SDL_TouchID touch, SDL_FingerID finger, bool create) {
    const auto key = std::make_pair(touch, finger);
    auto it = fingers_.find(key);
    if (it != fingers_.end()) return it->second;
    if (!create) return 0;
    const std::int64_t id = nextPointer_++;
    fingers_[key] = id;
    return id;
}

std::vector<PlatformEvent> SdlInput::drain() {
    std::vector<PlatformEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (auto translated = translate(e)) out.push_back(std::move(*translated));
    }
    return out;
}

std::optional<PlatformEvent> SdlInput::translate(const SDL_Event& e) {
    std::optional<TimeUs> own = stamp_ ? stamp_(e) : std::nullopt;
    const TimeUs t = own ? *own : clock_(e.common.timestamp);
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return QuitEvent{t};

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) {
                return std::nullopt;
            }
            const StageScale s = windowScale();
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (!down && !mouseDown_) return std::nullopt;
            mouseDown_ = down;
            return PointerEvent{down ? PointerEvent::Phase::Down : PointerEvent::Phase::Up, -1,
                                s.toStageX(static_cast<float>(e.button.x)),
                                s.toStageY(static_cast<float>(e.button.y)), t};
        }
        case SDL_MOUSEMOTION: {
            // Only drags matter: a hovering mouse presses nothing.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return std::nullopt;
            const StageScale s = windowScale();
            return PointerEvent{PointerEvent::Phase::Move, -1,
                                s.toStageX(static_cast<float>(e.motion.x)),
                                s.toStageY(static_cast<float>(e.motion.y)), t};
        }

        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const auto& f = e.tfinger;
            PointerEvent::Phase phase = e.type == SDL_FINGERDOWN ? PointerEvent::Phase::Down
                                        : e.type == SDL_FINGERUP ? PointerEvent::Phase::Up
                                                                 : PointerEvent::Phase::Move;
            const std::int64_t id =
                pointerFor(f.touchId, f.fingerId, phase == PointerEvent::Phase::Down);
            if (id == 0) return std::nullopt;  // a finger we never saw go down
            if (phase == PointerEvent::Phase::Up) fingers_.erase({f.touchId, f.fingerId});
            const StageScale s = windowScale();
            return PointerEvent{phase, id, s.touchToStageX(f.x), s.touchToStageY(f.y), t};
        }

        case SDL_KEYDOWN: {
            const SDL_Scancode sc = e.key.keysym.scancode;
            // A held key repeats only as typing: a held Backspace keeps deleting, a held lane or
            // back key is one press.
            if (e.key.repeat != 0 && !(textInput_ && sc == SDL_SCANCODE_BACKSPACE)) {
                return std::nullopt;
            }
            switch (sc) {
                case SDL_SCANCODE_ESCAPE:
                case SDL_SCANCODE_AC_BACK:
                    return KeyEvent{HardwareKey::Back, t};
                case SDL_SCANCODE_MENU:
                case SDL_SCANCODE_APPLICATION:
                    return KeyEvent{HardwareKey::Menu, t};
                case SDL_SCANCODE_AC_SEARCH:
                    return KeyEvent{HardwareKey::Search, t};
                case SDL_SCANCODE_BACKSPACE:
                    if (textInput_) return TextEvent{TextEvent::Kind::Backspace, {}, t};
                    return KeyEvent{HardwareKey::Other, t};
                default:
                    break;
            }
            if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F5) {
                return LaneKeyEvent{1 + (sc - SDL_SCANCODE_F1), t};
            }
            if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_5 && !textInput_) {
                return LaneKeyEvent{1 + (sc - SDL_SCANCODE_1), t};
            }
            if (textInput_) return std::nullopt;  // typing: the text event carries the key
            return KeyEvent{HardwareKey::Other, t};
        }

        case SDL_TEXTINPUT:
            if (!textInput_) return std::nullopt;
            return TextEvent{TextEvent::Kind::Insert, std::string(e.text.text), t};

        default:
            return std::nullopt;
    }
}

}  // namespace gira
