#include "calibrate/CalibrationRoom.h"

#include <algorithm>
#include <cstdlib>

#include "calibrate/CalibrationTexts.h"
#include "calibrate/ClickTrack.h"
#include "platform/ValueJson.h"
#include "rhythm/NoteClip.h"
#include "shell/Settings.h"

namespace gira {

namespace {

using T = CalibrationText;

constexpr const char* kClickSong = "calibration.clicks";
constexpr int kInputLeast = 0, kInputMost = 500;  // the settings' ranges
constexpr int kAudioLeast = -500, kAudioMost = 1000;
constexpr int kFlashFrames = 7;

const char* stepName(CalibrationRoom::Step s) {
    switch (s) {
        case CalibrationRoom::Step::Language:
            return "language";
        case CalibrationRoom::Step::Intro:
            return "intro";
        case CalibrationRoom::Step::Look:
            return "look";
        case CalibrationRoom::Step::LookResult:
            return "lookResult";
        case CalibrationRoom::Step::Listen:
            return "listen";
        case CalibrationRoom::Step::ListenResult:
            return "listenResult";
        case CalibrationRoom::Step::Saved:
            return "saved";
    }
    return "";
}

Control& add(Clip& root, std::unique_ptr<Control> c, std::string look, std::string caption = {}) {
    c->look = std::move(look);
    c->caption = std::move(caption);
    return root.add(std::move(c));
}

Graphic& text(Clip& root, std::string name, Box box, std::string look, std::string caption) {
    return static_cast<Graphic&>(add(root, std::make_unique<Graphic>(std::move(name), box),
                                     std::move(look), std::move(caption)));
}

std::string figure(const std::optional<int>& v) {
    return v ? std::to_string(*v) : "null";
}

// A path as a player reads it best: the home folder written as `~`, which also keeps the
// line short enough to fit.
std::string shownPath(const std::string& path) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return path;
    std::string prefix = home;
    if (prefix.back() != '/') prefix += '/';
    if (path.compare(0, prefix.size(), prefix) != 0) return path;
    return "~/" + path.substr(prefix.size());
}

const char* refusalName(TapRefusal r) {
    switch (r) {
        case TapRefusal::None:
            return "none";
        case TapRefusal::TooFew:
            return "tooFew";
        case TapRefusal::TooUneven:
            return "tooUneven";
        case TapRefusal::Ambiguous:
            return "ambiguous";
    }
    return "";
}

// Where the screens put their pieces on the 480x800 stage.
constexpr Box kTitle = {20, 36, 440, 64};
constexpr Box kHeading = {20, 116, 440, 48};
constexpr Box kBody = {28, 176, 424, 340};
constexpr Box kProgress = {28, 244, 424, 48};
constexpr Box kMarker = {150, 330, 180, 150};
constexpr Box kPad = {0, 100, 480, 700};
constexpr Box kPrimary = {60, 540, 360, 84};
constexpr Box kSecondary = {60, 636, 360, 70};
constexpr Box kQuit = {120, 718, 240, 58};

}  // namespace

CalibrationRoom::CalibrationRoom(GameShell& shell, CalibrationPorts ports)
    : shell_(shell), ports_(std::move(ports)) {
    if (!ports_.settingsFile.empty()) shell_.playerSettings().setFile(ports_.settingsFile);
}

CalibrationRoom::~CalibrationRoom() {
    if (ports_.audio != nullptr) ports_.audio->stopSong();
}

void CalibrationRoom::open() {
    // Rendered while the player reads and taps step 1, so the clicks start on time.
    if (ports_.audio != nullptr) {
        ports_.audio->prepareSong(kClickSong, composeClickTrack(listenGrid()));
    }
    ++run_;  // nothing of an earlier visit goes on
    taps_.clear();
    lastOffset_ = {};
    inputMs_.reset();
    heardMs_.reset();
    audioMs_.reset();
    saved_ = false;
    message_.clear();
    if (inGame()) {
        // Step 1 is in silence: the menus' music stops while the calibration lasts.
        if (ports_.audio != nullptr) ports_.audio->stopSong();
        idioma_ = shell_.getIdioma();
        show(Step::Intro);
    } else {
        show(Step::Language);
    }
}

void CalibrationRoom::leave() {
    ++run_;
    if (ports_.audio != nullptr) ports_.audio->stopSong();
    if (ports_.leave) {
        ports_.leave();
    } else {
        shell_.close();
    }
}

void CalibrationRoom::show(Step step) {
    step_ = step;
    auto root = std::make_unique<Clip>("calibrate", Box{0, 0, kStageWidth, kStageHeight}, 1);
    root->look = "bg.club";
    build(*root);
    shell_.showRoomScreen(std::string("calibrate.") + stepName(step), std::move(root));
}

void CalibrationRoom::build(Clip& root) {
    const auto button = [&](const char* name, Box box, std::string look, T caption,
                            std::function<void()> onTap) {
        auto& b =
            static_cast<Button&>(add(root, std::make_unique<Button>(name, box), std::move(look),
                                     std::string(calibrationText(caption, idioma_))));
        b.onTap.bind(name, std::move(onTap));
    };
    const auto quit = [&] {
        button("bQuit", kQuit, "button.small", inGame() ? T::Back : T::Quit, [this] { leave(); });
    };
    if (step_ != Step::Language) {
        text(root, "title", kTitle, "text.title", std::string(calibrationText(T::Title, idioma_)));
    }
    switch (step_) {
        case Step::Language: {
            text(root, "logo", {60, 100, 360, 170}, "logo", "");
            text(root, "prompt", {40, 300, 400, 48}, "text.heading", "Elige tu idioma");
            text(root, "promptEN", {40, 344, 400, 40}, "text.label.center", "Choose your language");
            const auto choose = [this](const char* idioma) {
                return [this, idioma] {
                    idioma_ = idioma;
                    show(Step::Intro);
                };
            };
            auto& es = add(root, std::make_unique<Button>("bES", Box{70, 420, 340, 96}),
                           "button.with.flag.es", "Español");
            static_cast<Button&>(es).onTap.bind("bES", choose("ES"));
            auto& en = add(root, std::make_unique<Button>("bEN", Box{70, 550, 340, 96}),
                           "button.with.flag.en", "English");
            static_cast<Button&>(en).onTap.bind("bEN", choose("EN"));
            break;
        }
        case Step::Intro:
            text(root, "body", kBody, "text.body", std::string(calibrationText(T::Intro, idioma_)));
            button("bStart", kPrimary, "button.with.play", T::Start, [this] {
                show(Step::Look);
                startBeats();
            });
            quit();
            break;
        case Step::Look:
        case Step::Listen: {
            const bool look = step_ == Step::Look;
            text(root, "heading", kHeading, "text.heading",
                 std::string(calibrationText(look ? T::LookHeading : T::ListenHeading, idioma_)));
            text(root, "body", {28, 176, 424, 60}, "text.label.center",
                 std::string(calibrationText(look ? T::LookBody : T::ListenBody, idioma_)));
            text(root, "progress", kProgress, "text.label.center", "");
            auto& pad = static_cast<Button&>(
                add(root, std::make_unique<Button>("pad", kPad), "button.answer"));
            pad.onTap.bind("pad", [this] { tap(); });
            if (look) {
                text(root, "marker", kMarker, "target.Verde", "");
                auto& flash =
                    add(root, std::make_unique<FeedbackClip>("flash", kMarker, kFlashFrames),
                        "fx.lane.Verde", "hit");
                (void)flash;
            }
            break;
        }
        case Step::LookResult:
        case Step::ListenResult: {
            const bool look = step_ == Step::LookResult;
            const TapOffset& o = lastOffset_;
            const std::string counted = calibrationText(
                T::Counted, idioma_, {std::to_string(o.used), std::to_string(o.dropped)});
            std::string body;
            bool canSave = false;
            bool measured = false;
            if (!look && !heardMs_ && o.refused == TapRefusal::None) {
                body = calibrationText(T::NoSound, idioma_,
                                       {tapsPhrase(*inputMs_, kInputMost, idioma_)});
                canSave = true;
            } else if (o.refused == TapRefusal::TooFew) {
                body = calibrationText(T::TooFew, idioma_,
                                       {std::to_string(o.used), std::to_string(kLeastCountedTaps)});
            } else if (o.refused == TapRefusal::TooUneven) {
                body = calibrationText(
                    T::TooUneven, idioma_,
                    {std::to_string(o.spreadMs), std::to_string(kMostSpread / kMicrosPerMilli)});
            } else if (o.refused == TapRefusal::Ambiguous) {
                body = std::string(calibrationText(T::Ambiguous, idioma_));
            } else if (look) {
                body = tapsPhrase(*o.millis, kInputMost, idioma_) + "\n\n" + counted;
                measured = true;
            } else {
                body = soundPhrase(*audioMs_, idioma_) + "\n\n" +
                       tapsPhrase(*inputMs_, kInputMost, idioma_) + "\n\n" + counted;
                canSave = true;
            }
            text(root, "body", kBody, "text.body", body);
            if (look && measured) {
                button("bNext", kPrimary, "button.with.play", T::Next, [this] {
                    show(Step::Listen);
                    startBeats();
                });
            }
            if (canSave)
                button("bSave", kPrimary, "button.with.check", T::Save, [this] { save(); });
            button("bAgain", kSecondary, "button", T::Again, [this, look] {
                show(look ? Step::Look : Step::Listen);
                startBeats();
            });
            quit();
            break;
        }
        case Step::Saved:
            text(root, "body", kBody, "text.body", message_);
            if (!saved_) {
                button("bAgain", kSecondary, "button", T::Again, [this] {
                    show(Step::Listen);
                    startBeats();
                });
            }
            quit();
            break;
    }
}

void CalibrationRoom::showProgress(int beat) {
    progress_ = beat;
    const int of = step_ == Step::Listen ? soundedBeats(listenGrid()) : kBeats;
    if (auto* p = shell_.screen().find("progress")) {
        p->caption = calibrationText(T::Progress, idioma_,
                                     {std::to_string(std::min(beat, of)), std::to_string(of)});
    }
}

void CalibrationRoom::startBeats() {
    ++run_;
    taps_.clear();
    const TimeUs now = shell_.scheduler().now();
    const bool listening = step_ == Step::Listen;
    grid_ = listening ? listenGrid() : lookGrid();
    if (listening) {
        // The beat is on the song's clock: what the device says it played, as a level follows it.
        if (ports_.audio != nullptr && !ports_.audio->available()) {
            // Nothing would sound: there is nothing to tap with.
            heardMs_.reset();
            audioMs_.reset();
            lastOffset_ = {inputMs_, 0, 0, 0, TapRefusal::None};
            show(Step::ListenResult);
            return;
        }
        songClock_ = SongClock();
        songClock_.start(now);
        if (ports_.audio != nullptr) ports_.audio->playSong(kClickSong);
    } else {
        // Flashes on the scheduler's clock, counted from the moment of the tap that started the
        // step (the taps are timed the same way).
        grid_.first += tapMoment();
    }
    showProgress(0);
    for (int k = 0; k < grid_.beats; ++k) {
        if (!sounds(grid_, k)) continue;
        const TimeUs at = (listening ? now : 0) + grid_.first + grid_.period * k;
        shell_.scheduler().post(at, [this, run = run_, k] {
            if (run == run_) beat(k);
        });
    }
    // The last beat's taps are in; a sound still on its way has a moment more.
    const TimeUs tail = listening ? kListenTail : 0;
    const TimeUs end = (listening ? now : 0) + grid_.first + grid_.period * grid_.beats + tail;
    shell_.scheduler().post(end, [this, run = run_] {
        if (run == run_) finishBeats();
    });
}

void CalibrationRoom::beat(int k) {
    if (step_ != Step::Look) return;
    showProgress(k + 1);
    if (auto* flash = shell_.screen().findAs<FeedbackClip>("flash")) flash->restart();
}

TimeUs CalibrationRoom::tapMoment() const {
    // A finger's tap counts at the moment it happened: a busy page hands touches over a frame or
    // more later, and the frame would be measured with the player's delay.
    const TimeUs now = shell_.scheduler().now();
    const auto at = shell_.inputMoment();
    return at ? std::min(*at, now) : now;
}

TimeUs CalibrationRoom::songTime(TimeUs at) {
    const TimeUs now = shell_.scheduler().now();
    songClock_.update(now, ports_.audio != nullptr ? ports_.audio->songPosition() : std::nullopt);
    return songClock_.stageTime(now) - (now - at);
}

void CalibrationRoom::tap() {
    if (step_ == Step::Look) taps_.push_back(tapMoment());
    if (step_ == Step::Listen) {
        const TimeUs t = songTime(tapMoment());
        taps_.push_back(t);
        // Step 2 shows nothing on the beat (it would be a cue to tap by): its count moves on
        // with the player's own taps, as the clicks heard so far.
        int heard = 0;
        for (int k = 0; k < grid_.beats; ++k) {
            if (sounds(grid_, k) && grid_.first + grid_.period * k <= t) ++heard;
        }
        showProgress(heard);
    }
}

void CalibrationRoom::finishBeats() {
    const bool look = step_ == Step::Look;
    if (ports_.audio != nullptr && !look) ports_.audio->stopSong();
    if (look) {
        lastOffset_ = tapOffset(grid_, taps_);
        if (lastOffset_.millis) inputMs_ = std::clamp(*lastOffset_.millis, kInputLeast, kInputMost);
    } else {
        // Heard lateness is the taps' own delay plus the sound's: the range audio.offsetMs
        // allows, on top of the input offset measured in step 1.
        const TimeUs input = millis(inputMs_.value_or(0));
        lastOffset_ =
            tapOffsetWithin(grid_, taps_, input + millis(kAudioLeast), input + millis(kAudioMost));
        if (lastOffset_.millis) {
            heardMs_ = *lastOffset_.millis;
            audioMs_ = std::clamp(*heardMs_ - inputMs_.value_or(0), kAudioLeast, kAudioMost);
        } else {
            heardMs_.reset();
            audioMs_.reset();
        }
    }
    show(look ? Step::LookResult : Step::ListenResult);
}

void CalibrationRoom::save() {
    std::vector<PlayerSettings::Change> changes = {{"input.offsetMs", figure(inputMs_)}};
    std::string plain = tapsPhrase(*inputMs_, kInputMost, idioma_);
    if (audioMs_) {
        changes.emplace_back("audio.offsetMs", figure(audioMs_));
        plain = soundPhrase(*audioMs_, idioma_) + "\n" + plain;
    }
    // Only these lines are written: the rest of the file stays as it is, a mistake in it too.
    PlayerSettings& settings = shell_.playerSettings();
    std::optional<std::string> problem = settings.change(changes);
    saved_ = !problem;
    const std::string& path = settings.file();
    if (!saved_) {
        message_ = calibrationText(T::SaveFailed, idioma_, {*problem});
    } else if (inGame()) {
        message_ = calibrationText(T::SavedInGame, idioma_, {plain});
    } else {
        message_ = calibrationText(T::Saved, idioma_, {shownPath(path), plain});
    }
    shell_.log().notice(saved_ ? "calibration saved in " + (path.empty() ? "memory" : path)
                               : "calibration not saved: " + *problem);
    show(Step::Saved);
}

std::string CalibrationRoom::stateJson() const {
    std::string out = "{\"step\":\"" + std::string(stepName(step_)) + "\"";
    out += ",\"idioma\":\"" + idioma_ + "\"";
    out += ",\"taps\":" + std::to_string(taps_.size());
    out += ",\"progress\":" + std::to_string(progress_);
    out += ",\"used\":" + std::to_string(lastOffset_.used);
    out += ",\"dropped\":" + std::to_string(lastOffset_.dropped);
    out += ",\"spreadMs\":" + std::to_string(lastOffset_.spreadMs);
    out += ",\"refused\":\"" + std::string(refusalName(lastOffset_.refused)) + "\"";
    out += ",\"inputOffsetMs\":" + figure(inputMs_);
    out += ",\"heardMs\":" + figure(heardMs_);
    out += ",\"audioOffsetMs\":" + figure(audioMs_);
    out += ",\"saved\":" + std::string(saved_ ? "true" : "false");
    const Control* body = shell_.screen().find("body");
    out += ",\"text\":" + jsonString(body != nullptr ? body->caption : "") + "}";
    return out;
}

}  // namespace gira
