#include "engine/Control.h"

#include <algorithm>

namespace gira {

Control* Control::find(std::string_view path) const {
    const auto dot = path.find('.');
    const std::string_view head = path.substr(0, dot);
    for (const auto& child : children_) {
        if (child->name() == head) {
            if (dot == std::string_view::npos) return child.get();
            return child->find(path.substr(dot + 1));
        }
    }
    return nullptr;
}

std::string Control::path() const {
    if (parent_ == nullptr || parent_->parent_ == nullptr) return name_;
    return parent_->path() + "." + name_;
}

bool Control::onCurrentFrame() const {
    if (parent_ == nullptr) return true;
    if (!onFrames.empty() && parent_->kind() == ControlKind::Clip) {
        const int f = static_cast<const Clip*>(parent_)->currentFrame();
        if (std::find(onFrames.begin(), onFrames.end(), f) == onFrames.end()) return false;
    }
    return parent_->onCurrentFrame();
}

bool Control::shown() const {
    for (const Control* c = this; c != nullptr; c = c->parent_) {
        if (!c->visible) return false;
    }
    return onCurrentFrame();
}

std::string TextField::displayText() const {
    if (!masked) return text;
    std::string out;
    for (unsigned char ch : text) {
        if ((ch & 0xC0) != 0x80) out += "\u2022";  // one bullet per UTF-8 code point
    }
    return out;
}

std::string Clip::currentLabel() const {
    for (const auto& [label, frame] : labels_) {
        if (frame == current_) return label;
    }
    return {};
}

std::optional<int> Clip::frameOf(std::string_view label) const {
    auto it = labels_.find(label);
    if (it == labels_.end()) return std::nullopt;
    return it->second;
}

void Clip::gotoAndStop(int frame) {
    playing_ = false;
    enter(frame);
}

void Clip::gotoAndPlay(int frame) {
    playing_ = true;
    enter(frame);
}

bool Clip::gotoAndStop(std::string_view label) {
    auto f = frameOf(label);
    if (!f) return false;
    gotoAndStop(*f);
    return true;
}

bool Clip::gotoAndPlay(std::string_view label) {
    auto f = frameOf(label);
    if (!f) return false;
    gotoAndPlay(*f);
    return true;
}

void Clip::advance() {
    if (!playing_) return;
    enter(current_ >= frameCount_ ? 1 : current_ + 1);
}

void Clip::tickTree() {
    std::vector<Clip*> inner;
    for (const auto& child : children()) collectClips(*child, inner);
    advance();
    for (Clip* clip : inner) clip->advance();
}

void Clip::enter(int frame) {
    current_ = std::clamp(frame, 1, std::max(1, frameCount_));
    auto it = scripts_.find(current_);
    if (it != scripts_.end()) {
        Script script = it->second;  // the script may replace itself
        script();
    }
}

void collectClips(Control& root, std::vector<Clip*>& out) {
    if (root.kind() == ControlKind::Clip) out.push_back(static_cast<Clip*>(&root));
    for (const auto& child : root.children()) collectClips(*child, out);
}

namespace {
template <class T, ControlKind K>
T* topmostAt(Control& root, float x, float y, bool (*accept)(const T&)) {
    const auto& kids = root.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (T* hit = topmostAt<T, K>(**it, x, y, accept)) return hit;
    }
    if (root.kind() == K && root.box.contains(x, y) && root.shown()) {
        auto& typed = static_cast<T&>(root);
        if (accept(typed)) return &typed;
    }
    return nullptr;
}
}  // namespace

Button* buttonAt(Control& root, float x, float y) {
    return topmostAt<Button, ControlKind::Button>(root, x, y, [](const Button&) { return true; });
}

TextField* textFieldAt(Control& root, float x, float y) {
    return topmostAt<TextField, ControlKind::TextField>(
        root, x, y, [](const TextField& t) { return t.editable; });
}

}  // namespace gira
