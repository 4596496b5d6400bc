// The display model: a tree of named controls (buttons, text fields, clips) with boxes in stage
// coordinates and a visible flag. Clips are frame sequences with labels and frame scripts; the
// controls a clip holds may exist on some of its frames only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Box.h"
#include "engine/HandlerSet.h"

namespace gira {

enum class ControlKind { Button, TextField, Clip, Graphic };

class Clip;

class Control {
  public:
    Control(std::string name, ControlKind kind, Box box)
        : box(box), name_(std::move(name)), kind_(kind) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    ControlKind kind() const { return kind_; }
    Control* parent() const { return parent_; }

    Box box;                    // in stage coordinates
    bool visible = true;        // as laid out, unless a set-up hides it
    std::string look;           // which drawing the art layer uses for it
    std::string caption;        // drawn caption (buttons, graphics)
    float value = 0.0f;         // a figure the drawing reads: a bar's fill or scale (0..1 is full)
    std::vector<int> onFrames;  // frames of the parent clip that hold it; empty: all
    // An opaque panel: a tap inside its box reaches only its own controls, none beneath it
    // (while anything of it is on view, for a clip).
    bool blocksTaps = false;

    // Adds a child and returns it, typed.
    template <class T>
    T& add(std::unique_ptr<T> child) {
        T& ref = *child;
        child->parent_ = this;
        children_.push_back(std::move(child));
        return ref;
    }
    const std::vector<std::unique_ptr<Control>>& children() const { return children_; }

    // A child by name, or a nested one by dotted path ("mMano.bVolar").
    Control* find(std::string_view path) const;
    template <class T>
    T* findAs(std::string_view path) const {
        return dynamic_cast<T*>(find(path));
    }
    // Dotted path from (but not including) the root.
    std::string path() const;

    // Visible and on its parent clip's current frame: on screen once every ancestor is too, so a
    // walk down from a shown root tests only this at each step.
    bool presentInParent() const;
    // On screen: visible, on the current frame, and every ancestor likewise.
    bool shown() const;

  private:
    std::string name_;
    ControlKind kind_;
    Control* parent_ = nullptr;
    std::vector<std::unique_ptr<Control>> children_;
};

class Button final : public Control {
  public:
    Button(std::string name, Box box) : Control(std::move(name), ControlKind::Button, box) {}
    HandlerSet onTap;
    bool pressed = false;  // drawn state while a finger or the mouse holds it
};

class TextField final : public Control {
  public:
    TextField(std::string name, Box box) : Control(std::move(name), ControlKind::TextField, box) {}
    std::string text;
    bool masked = false;       // shows one bullet per character
    bool editable = false;     // takes text entry when focused
    std::size_t maxChars = 0;  // the most characters typing may leave in it (0: no limit)
    // Typed text added at the end, as much of it as `maxChars` leaves room for (whole UTF-8
    // characters).
    void enter(std::string_view utf8);
    // What is drawn: the text, or a bullet per UTF-8 character when masked.
    std::string displayText() const;
};

// A drawn picture with no behaviour (backgrounds, decorations).
class Graphic final : public Control {
  public:
    Graphic(std::string name, Box box) : Control(std::move(name), ControlKind::Graphic, box) {}
};

class Clip : public Control {
  public:
    using Script = std::function<void()>;

    Clip(std::string name, Box box, int frameCount)
        : Control(std::move(name), ControlKind::Clip, box), frameCount_(frameCount) {}

    int frameCount() const { return frameCount_; }
    int currentFrame() const { return current_; }
    bool playing() const { return playing_; }
    // Label of the current frame ("" when it has none).
    std::string currentLabel() const;

    void setLabel(int frame, std::string label) { labels_[std::move(label)] = frame; }
    std::optional<int> frameOf(std::string_view label) const;
    // A script runs each time the clip enters its frame (by advancing or by a goto).
    void setScript(int frame, Script script);

    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);
    // Unknown labels are ignored (and return false).
    bool gotoAndStop(std::string_view label);
    bool gotoAndPlay(std::string_view label);
    void play() { playing_ = true; }
    void stop() { playing_ = false; }

    // One display tick: a playing clip moves to its next frame (after the last, back to 1).
    void advance();
    // One display tick for this clip and every clip inside it: by default this clip advances
    // first, then the clips it held before advancing, in depth-first order. A clip that needs
    // another order within a tick (a level stage) overrides it. Frame scripts run inside a
    // tree's tick must not destroy controls of the same tree.
    virtual void tickTree();

  private:
    void enter(int frame);
    int frameCount_;
    int current_ = 1;
    bool playing_ = false;
    std::map<std::string, int, std::less<>> labels_;
    // By frame (most clips script most of their frames; a replay check enters thousands a
    // play). Shared so a script that replaces itself keeps running to its end.
    std::vector<std::shared_ptr<const Script>> scripts_;
};

// Every clip in the tree in depth-first order, parents before children.
void collectClips(Control& root, std::vector<Clip*>& out);

// The button that a point falls on: the topmost shown button whose box holds it.
Button* buttonAt(Control& root, float x, float y);
// The topmost shown editable text field at a point.
TextField* textFieldAt(Control& root, float x, float y);

}  // namespace gira
