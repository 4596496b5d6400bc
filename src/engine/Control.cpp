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

bool Control::presentInParent() const {
    if (!visible) return false;
    if (parent_ == nullptr || onFrames.empty() || parent_->kind() != ControlKind::Clip) return true;
    const int f = static_cast<const Clip*>(parent_)->currentFrame();
    return std::find(onFrames.begin(), onFrames.end(), f) != onFrames.end();
}

bool Control::shown() const {
    for (const Control* c = this; c != nullptr; c = c->parent_) {
        if (!c->presentInParent()) return false;
    }
    return true;
}

void TextField::enter(std::string_view utf8) {
    const auto isLead = [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; };
    if (maxChars == 0) {
        text += utf8;
        return;
    }
    std::size_t have = 0;
    for (const char ch : text) have += isLead(ch) ? 1 : 0;
    std::size_t end = 0;
    for (; end < utf8.size(); ++end) {
        if (isLead(utf8[end]) && have++ >= maxChars) break;
    }
    text.append(utf8.substr(0, end));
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

void Clip::setScript(int frame, Script script) {
    if (frame < 0) return;  // never entered
    const auto at = static_cast<std::size_t>(frame);
    if (at >= scripts_.size()) scripts_.resize(at + 1);
    scripts_[at] = std::make_shared<const Script>(std::move(script));
}

void Clip::enter(int frame) {
    current_ = std::clamp(frame, 1, std::max(1, frameCount_));
    const auto at = static_cast<std::size_t>(current_);
    if (at < scripts_.size() && scripts_[at]) {
        const auto script = scripts_[at];  // the script may replace itself
        (*script)();
    }
}

void collectClips(Control& root, std::vector<Clip*>& out) {
    if (root.kind() == ControlKind::Clip) out.push_back(static_cast<Clip*>(&root));
    for (const auto& child : root.children()) collectClips(*child, out);
}

namespace {
// Down from a shown control: a subtree that is not on screen holds nothing to hit. `taken`
// comes back true when the point is answered here, by a hit or by an opaque panel, so that
// nothing drawn beneath may take it.
template <class T, ControlKind K>
T* topmostBelow(Control& at, float x, float y, bool (*accept)(const T&), bool& taken) {
    const auto& kids = at.children();
    bool anyShown = false;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (!(*it)->presentInParent()) continue;
        anyShown = true;
        T* hit = topmostBelow<T, K>(**it, x, y, accept, taken);
        if (taken) return hit;
    }
    if (!at.box.contains(x, y)) return nullptr;
    if (at.kind() == K) {
        auto& typed = static_cast<T&>(at);
        if (accept(typed)) {
            taken = true;
            return &typed;
        }
    }
    if (at.blocksTaps && (anyShown || kids.empty())) taken = true;
    return nullptr;
}

template <class T, ControlKind K>
T* topmostAt(Control& root, float x, float y, bool (*accept)(const T&)) {
    bool taken = false;
    return root.shown() ? topmostBelow<T, K>(root, x, y, accept, taken) : nullptr;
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
