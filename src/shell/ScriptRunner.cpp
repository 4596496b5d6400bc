#include "shell/ScriptRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "platform/Figures.h"
#include "platform/ValueJson.h"
#include "shell/ScreenTable.h"

namespace gira {

namespace {
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseCount(std::string_view s, long long& n) {
    if (s.empty() || s.size() > 12) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return true;
}

// The test-only `profile` command: a lived-in player without playing the levels. Figures are
// set (not added), flags raised; a guest's record is written as play would.
bool setProfile(PlayerProfile& p, std::string_view args) {
    const auto space = args.find(' ');
    if (space == std::string_view::npos) return false;
    const std::string_view what = args.substr(0, space);
    const std::string_view arg = trim(args.substr(space + 1));
    long long n = 0;
    if (what == "level") {
        if (levelByKey(arg) == nullptr) return false;
        p.levelCompleted(arg);
        return true;
    }
    if (!parseCount(arg, n)) return false;
    const auto value = static_cast<double>(n);
    if (what == "score")
        p.putScore(value - p.score_total);
    else if (what == "fans")
        p.putFans(value - p.fans);
    else if (what == "cash")
        p.putCash(value - p.cash);
    else if (what == "item" && n >= 2 && n <= kGuitarCount)
        p.compraItem(static_cast<int>(n));
    else if (what == "logro" && n >= 1 && n <= kAchievementCount)
        p.putLogro(static_cast<int>(n));
    else
        return false;
    return true;
}

std::string withoutSpaces(std::string_view s) {
    std::string out;
    for (const char ch : s) {
        if (ch != ' ' && ch != '\r' && ch != '\n') out += ch;
    }
    return out;
}

std::string jsonNumber(float v) {
    // Stage pixels and scales to two decimals are plenty, and keep the line short.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    std::string s(buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

void dumpControls(const Control& node, std::string& out, bool& first,
                  const TextPlacements* placements) {
    for (const auto& child : node.children()) {
        out += first ? "" : ",";
        first = false;
        out += jsonString(child->path()) + ":{\"visible\":" + (child->shown() ? "true" : "false");
        const TextPlacement* placed = nullptr;
        if (placements != nullptr && child->shown()) {
            const auto it = placements->find(child.get());
            if (it != placements->end()) placed = &it->second;
        }
        if (child->kind() == ControlKind::TextField) {
            const auto& field = static_cast<const TextField&>(*child);
            // The text as the player reads it (a figure as written, a cut text with its ellipsis);
            // wrapping alone changes nothing.
            const std::string shown = field.displayText();
            const bool redrawn = placed != nullptr && !placed->drawn.empty() &&
                                 withoutSpaces(placed->drawn) != withoutSpaces(shown);
            out += ",\"text\":" + jsonString(redrawn ? placed->drawn : shown);
        }
        if (child->kind() == ControlKind::Clip) {
            const auto& clip = static_cast<const Clip&>(*child);
            out += ",\"frame\":" + std::to_string(clip.currentFrame()) +
                   ",\"label\":" + jsonString(clip.currentLabel());
        }
        if (placed != nullptr) {
            const TextPlacement& p = *placed;
            out += ",\"lines\":" + std::to_string(p.lines) + ",\"textBox\":[" +
                   jsonNumber(p.box.x) + "," + jsonNumber(p.box.y) + "," + jsonNumber(p.box.w) +
                   "," + jsonNumber(p.box.h) + "],\"scale\":" + jsonNumber(p.scale) +
                   ",\"clipped\":" + (p.clipped ? "true" : "false");
        }
        if (child->kind() == ControlKind::TextField && child->look.starts_with("text.figure")) {
            // A figure also gives its exact number.
            if (const auto n = figureValue(static_cast<const TextField&>(*child).text)) {
                out += ",\"value\":" + std::to_string(*n);
            }
        }
        out += "}";
        dumpControls(*child, out, first, placements);
    }
}
}  // namespace

std::string dumpJson(const GameShell& shell, const std::string& stageJson,
                     const TextPlacements* placements) {
    const PlayerProfile& p = shell.profile();
    std::string out = "{\"screen\":";
    out += shell.screenId().empty() ? std::to_string(shell.frame()) : jsonString(shell.screenId());
    out += ",\"idioma\":" + jsonString(shell.getIdioma());
    out += ",\"profile\":{\"usuario\":" + jsonString(p.usuario) +
           ",\"modo\":" + std::to_string(p.modo) +
           ",\"score_total\":" + toJson(Value(p.score_total)) +
           ",\"fans\":" + toJson(Value(p.fans)) + ",\"cash\":" + toJson(Value(p.cash)) +
           ",\"items\":" + toJson(Value(p.items)) + ",\"levels\":" + toJson(Value(p.levels)) +
           ",\"logros\":" + toJson(Value(p.logros)) + "}";
    out += ",\"controls\":{";
    bool first = true;
    dumpControls(shell.screen(), out, first, placements);
    out += "}";
    if (!stageJson.empty()) out += ",\"stage\":" + stageJson;
    out += "}";
    return out;
}

void ScriptRunner::advanceTo(TimeUs t) {
    if (hooks_.advance) {
        hooks_.advance(t);
        return;
    }
    while (!shell_.closed() && !scheduler_.empty() && scheduler_.nextTime() <= t) {
        const TimeUs next = scheduler_.nextTime();
        clock_.set(next);
        scheduler_.runUntil(next);
    }
    if (!shell_.closed() && t > clock_.now()) {
        clock_.set(t);
        scheduler_.runUntil(t);
    }
}

int ScriptRunner::run(std::string_view script, std::string_view fileName) {
    begin(std::string(script), std::string(fileName));
    return *execute(false);
}

void ScriptRunner::begin(std::string script, std::string fileName) {
    script_ = std::move(script);
    fileName_ = std::move(fileName);
    next_ = 0;
    lineNo_ = 0;
    waitUntil_.reset();
    netDeadline_.reset();
    written_ = scheduler_.now();
}

std::optional<int> ScriptRunner::resume() {
    if (waiting()) return std::nullopt;
    return execute(true);
}

void ScriptRunner::restartWrittenTime() {
    written_ = std::max(written_, hooks_.now ? hooks_.now() : scheduler_.now());
}

bool ScriptRunner::waiting() {
    if (shell_.closed()) return false;
    if (waitUntil_) {
        if (scheduler_.now() < *waitUntil_) return true;
        waitUntil_.reset();
    }
    if (netDeadline_) {
        if (hooks_.pollNet) hooks_.pollNet();
        scheduler_.runUntil(scheduler_.now());
        const bool busy = hooks_.netInFlight && hooks_.netInFlight() > 0;
        if (busy && std::chrono::steady_clock::now() <= *netDeadline_) return true;
        netDeadline_.reset();
        restartWrittenTime();
    }
    return false;
}

std::optional<int> ScriptRunner::execute(bool stepwise) {
    const std::string_view script = script_;
    while (next_ < script.size() && !shell_.closed()) {
        std::size_t end = script.find('\n', next_);
        if (end == std::string_view::npos) end = script.size();
        std::string_view line = script.substr(next_, end - next_);
        next_ = end + 1;
        ++lineNo_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view body = trim(line);
        if (body.empty() || body.front() == '#') continue;
        const auto space = body.find(' ');
        const std::string_view cmd = body.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? "" : body.substr(space + 1);
        const std::string where = fileName_ + ":" + std::to_string(lineNo_) + ": ";
        auto fail = [&](const std::string& why) {
            err_ << where << why << "\n";
            next_ = script.size();
            return 2;
        };
        // Everything but `type` may carry a trailing comment.
        if (cmd != "type") {
            const auto hash = rest.find('#');
            if (hash != std::string_view::npos) rest = rest.substr(0, hash);
            rest = trim(rest);
        }
        long long n = 0;
        if (cmd == "tap") {
            if (!shell_.tap(rest)) {
                return fail("no control \"" + std::string(rest) + "\" on screen (or not visible)");
            }
        } else if (cmd == "type") {
            // The text is the rest of the line after the name and one space; it may be empty.
            std::string_view raw = line.substr(line.find("type") + 4);
            if (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
            const auto sp = raw.find(' ');
            const std::string name(trim(raw.substr(0, sp)));
            const std::string text(sp == std::string_view::npos ? "" : raw.substr(sp + 1));
            auto* field = shell_.screen().findAs<TextField>(name);
            if (field == nullptr || !field->shown()) {
                return fail("no text field \"" + name + "\" on screen (or not visible)");
            }
            field->text.clear();
            field->enter(text);  // as typed: held to the field's length
        } else if (cmd == "key") {
            if (rest == "back")
                shell_.key(HardwareKey::Back);
            else if (rest == "menu")
                shell_.key(HardwareKey::Menu);
            else if (rest == "search")
                shell_.key(HardwareKey::Search);
            else
                return fail("key takes back, menu or search");
        } else if (cmd == "wait" || cmd == "ticks") {
            TimeUs until = 0;
            if (cmd == "wait") {
                if (!parseCount(rest, n)) return fail("wait takes milliseconds");
                written_ += millis(n);
                until = written_;
            } else {
                if (!parseCount(rest, n) || n < 1) return fail("ticks takes a count of at least 1");
                const auto& ticker = shell_.ticker();
                until = ticker.timeOf(ticker.count() + n - 1);
                written_ = std::max(written_, until);
            }
            if (stepwise) {
                waitUntil_ = until;
                return std::nullopt;
            }
            advanceTo(until);
        } else if (cmd == "net") {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            if (stepwise) {
                netDeadline_ = deadline;
                return std::nullopt;
            }
            while (true) {
                if (hooks_.pollNet) hooks_.pollNet();
                scheduler_.runUntil(scheduler_.now());
                if (!hooks_.netInFlight || hooks_.netInFlight() == 0) break;
                if (std::chrono::steady_clock::now() > deadline) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            restartWrittenTime();
        } else if (cmd == "autoplay") {
            if (rest != "on" && rest != "off") return fail("autoplay takes on or off");
            if (hooks_.autoplay) hooks_.autoplay(rest == "on");
        } else if (cmd == "goto") {
            const int frame = shell_.screens().frameOf(rest);
            if (frame == 0) return fail("no screen \"" + std::string(rest) + "\"");
            shell_.gotoScreen(shell_.screens().row(frame).id);
        } else if (cmd == "profile") {
            if (!setProfile(shell_.profile(), rest)) {
                return fail("profile takes score|fans|cash N, level KEY, item K or logro N");
            }
        } else if (cmd == "dump") {
            const TextPlacements placements =
                hooks_.textLayout ? hooks_.textLayout() : TextPlacements();
            out_ << dumpJson(shell_, hooks_.stageJson ? hooks_.stageJson() : std::string(),
                             hooks_.textLayout ? &placements : nullptr)
                 << "\n";
            out_.flush();
        } else if (cmd == "shot") {
            if (rest.empty()) return fail("shot takes a file name");
            std::string error = "screenshots need the SDL renderer";
            if (!hooks_.screenshot || !hooks_.screenshot(std::string(rest), error)) {
                return fail("shot failed: " + error);
            }
        } else if (cmd == "surface") {
            int w = 0, h = 0;
            char touch[8] = {};
            const std::string args(rest);
            const int n = std::sscanf(args.c_str(), "%d %d %7s", &w, &h, touch);
            const bool isTouch = n == 3 && std::string_view(touch) == "touch";
            if (n < 2 || w < 1 || h < 1 || w > 4096 || h > 4096 || (n == 3 && !isTouch)) {
                return fail("surface takes WIDTH HEIGHT [touch] (pixels, 1 to 4096)");
            }
            if (!hooks_.setSurface || !hooks_.setSurface(w, h, isTouch)) {
                return fail("surface needs a headless run");
            }
        } else if (cmd == "press") {
            float x = 0, y = 0;
            const std::string args(rest);
            if (std::sscanf(args.c_str(), "%f %f", &x, &y) != 2) return fail("press takes X Y");
            if (!hooks_.pressAt || !hooks_.pressAt(x, y)) return fail("press needs a headless run");
        } else if (cmd == "replay") {
            const auto space = rest.find(' ');
            const std::string_view verb = rest.substr(0, space);
            const std::string file(space == std::string_view::npos ? std::string_view()
                                                                   : rest.substr(space + 1));
            if ((verb != "save" && verb != "play") || file.empty()) {
                return fail("replay takes save FILE or play FILE");
            }
            std::string error = "replays need the game's rooms";
            const bool done = verb == "save" ? hooks_.saveReplay && hooks_.saveReplay(file, error)
                                             : hooks_.playReplay && hooks_.playReplay(file, error);
            if (!done) return fail("replay " + std::string(verb) + " failed: " + error);
        } else {
            return fail("unknown command \"" + std::string(cmd) + "\"");
        }
    }
    return 0;
}

}  // namespace gira
