#include "shell/InputRouter.h"

#include <optional>

namespace gira {

std::optional<InputRouter::Press> InputRouter::release(std::int64_t pointerId) {
    for (auto it = presses_.begin(); it != presses_.end(); ++it) {
        if (it->pointerId == pointerId) {
            Press p = *it;
            presses_.erase(it);
            p.button->pressed = false;
            return p;
        }
    }
    return std::nullopt;
}

void InputRouter::pointer(Clip& screen, const PointerEvent& event) {
    using Phase = PointerEvent::Phase;
    switch (event.phase) {
        case Phase::Down: {
            release(event.pointerId);
            if (Button* b = buttonAt(screen, event.x, event.y)) {
                b->pressed = true;
                presses_.push_back({event.pointerId, b});
            } else if (TextField* t = textFieldAt(screen, event.x, event.y)) {
                focused_ = t;
                if (textEntry_) textEntry_(true);
            }
            break;
        }
        case Phase::Up: {
            auto press = release(event.pointerId);
            if (!press) break;
            // A tap is a press and a release on the same control.
            if (buttonAt(screen, event.x, event.y) == press->button) press->button->onTap.emit();
            break;
        }
        case Phase::Move:
            for (const auto& p : presses_) {
                if (p.pointerId != event.pointerId) continue;
                p.button->pressed = p.button->box.contains(event.x, event.y);
            }
            break;
        case Phase::Cancel:
            release(event.pointerId);
            break;
    }
}

bool InputRouter::tap(Clip& screen, std::string_view path) {
    auto* b = screen.findAs<Button>(path);
    if (b == nullptr || !b->shown()) return false;
    b->onTap.emit();
    return true;
}

void InputRouter::text(const TextEvent& event) {
    TextField* field = focusedField();
    if (field == nullptr) return;
    if (event.kind == TextEvent::Kind::Insert) {
        field->enter(event.utf8);
    } else if (!field->text.empty()) {
        std::size_t cut = field->text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(field->text[cut]) & 0xC0) == 0x80) --cut;
        field->text.erase(cut);
    }
}

void InputRouter::screenLeft() {
    presses_.clear();
    if (focused_ != nullptr) {
        focused_ = nullptr;
        if (textEntry_) textEntry_(false);
    }
}

TextField* InputRouter::focusedField() const {
    return focused_ != nullptr && focused_->shown() ? focused_ : nullptr;
}

}  // namespace gira
