#include "app/Frontend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <iostream>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/InputDispatch.h"
#include "app/ReplayFiles.h"
#include "app/Rooms.h"
#include "art/Draw.h"
#include "art/LayoutProbe.h"
#include "art/Palette.h"
#include "art/Scenes.h"
#include "art/ScreenPainter.h"
#include "calibrate/CalibrationRoom.h"
#include "engine/Clock.h"
#include "engine/Scheduler.h"
#include "engine/SongClock.h"
#include "levels/MenuTheme.h"
#include "levels/SongComposer.h"
#include "levels/SoundEffectScores.h"
#include "platform/ProcessAge.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlInput.h"
#include "rhythm/LevelStage.h"
#include "rhythm/PlayfieldGeometry.h"
#include "shell/ScriptRunner.h"

namespace gira {

namespace {

// The stage's moments that sound: short effects over the music.
class StageSounds final : public StageEvents {
  public:
    explicit StageSounds(Audio& audio) : audio_(audio) {}
    void onHit(Lane) override { audio_.playEffect(SoundEffect::Hit); }
    void onWrongTap(Lane) override { audio_.playEffect(SoundEffect::WrongTap); }
    void onMiss(Lane) override { audio_.playEffect(SoundEffect::Miss); }
    void onComboBonus() override { audio_.playEffect(SoundEffect::ComboBonus); }
    void onComboPenalty() override { audio_.playEffect(SoundEffect::ComboPenalty); }

  private:
    Audio& audio_;
};

// The dump's layout fields: each control's texts as drawn, measured with the display's fonts.
TextPlacements placementsOf(const art::ScreenLayout& layout) {
    TextPlacements out;
    std::unordered_map<const Control*, std::vector<const art::DrawnText*>> pieces;
    for (const auto& t : layout.texts) {
        TextPlacement& p = out[t.control];
        pieces[t.control].push_back(&t);
        const bool first = p.box.w == 0 && p.box.h == 0;
        if (first) {
            p.box = t.box;
        } else {
            const float x0 = std::min(p.box.x, t.box.x), y0 = std::min(p.box.y, t.box.y);
            const float x1 = std::max(p.box.right(), t.box.right());
            const float y1 = std::max(p.box.bottom(), t.box.bottom());
            p.box = Box{x0, y0, x1 - x0, y1 - y0};
        }
        if (t.designedPx > 0) p.scale = std::min(p.scale, t.sizePx / t.designedPx);
        p.clipped = p.clipped || t.clipped;
    }
    for (auto& [control, texts] : pieces) {
        TextPlacement& p = out[control];
        // Rows: line boxes whose middles lie within another's height stand on one row.
        std::vector<Box> rows;
        std::vector<std::pair<Box, std::string>> lines;
        for (const art::DrawnText* t : texts) {
            for (std::size_t i = 0; i < t->lineBoxes.size() && i < t->lines.size(); ++i) {
                lines.emplace_back(t->lineBoxes[i], t->lines[i]);
                const Box& b = t->lineBoxes[i];
                const float mid = b.y + b.h / 2;
                const bool sameRow = std::any_of(rows.begin(), rows.end(), [&](const Box& r) {
                    return (mid >= r.y && mid <= r.bottom()) ||
                           (r.y + r.h / 2 >= b.y && r.y + r.h / 2 <= b.bottom());
                });
                if (!sameRow) rows.push_back(b);
            }
        }
        p.lines = static_cast<int>(rows.size());
        // Reading order: by row, then from the left.
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
            const float am = a.first.y + a.first.h / 2, bm = b.first.y + b.first.h / 2;
            const bool oneRow = std::abs(am - bm) < std::min(a.first.h, b.first.h) / 2;
            return oneRow ? a.first.x < b.first.x : am < bm;
        });
        for (const auto& [box, text] : lines) {
            if (text.empty()) continue;
            p.drawn += (p.drawn.empty() ? "" : " ") + text;
        }
        // A figure beside its icon (a coin wears its sign): the figure is drawn last.
        if (control->look.starts_with("text.figure") && !texts.empty()) {
            p.drawn = texts.back()->utf8;
        }
    }
    return out;
}

}  // namespace

struct Frontend::Impl {
    Impl(const ShellPlatform& p, const Settings& s, FrontendOptions o)
        : platform(p), settings(s), options(std::move(o)) {}

    const ShellPlatform& platform;
    const Settings& settings;
    FrontendOptions options;
    art::ScreenPainter painter;

    // Whether the game shows on a touch screen (the "turn your phone upright" notice).
    std::function<bool()> touchScreen;

    static StageFit fitOf(const Settings& settings) {
        return settings.get("display.fit") == "keep" ? StageFit::Keep : StageFit::Stretch;
    }

    TextPlacements layout(SdlDisplay& display, GameShell& shell, TimeUs now, double seconds) {
        const auto fraction = static_cast<float>(shell.tickPhaseAt(now));
        art::PaintState state{shell.getIdioma(), seconds, fraction, &platform.banner};
        // Only measured: the frame is not presented (the next pass clears and draws it anew).
        display.setFit(fitOf(shell.settings()));
        SdlCanvas& canvas = display.beginFrame();
        return placementsOf(art::probeLayout(painter, canvas, shell.screen(), state));
    }

    void paint(SdlDisplay& display, GameShell& shell, TimeUs now, double seconds) {
        const auto fraction = static_cast<float>(shell.tickPhaseAt(now));
        art::PaintState state{shell.getIdioma(), seconds, fraction, &platform.banner};
        display.setFit(fitOf(shell.settings()));
        SdlCanvas& canvas = display.beginFrame();
        const StageScale scale = display.outputScale();
        if (scale.fit == StageFit::Keep) {
            // The margins beside a kept stage show its own backdrop, in shape and dimmed, so the
            // stage reads as one framed picture.
            canvas.setFit(StageFit::Cover);
            painter.paintBackdrop(canvas, shell.screen(), state);
            canvas.setFit(StageFit::Keep);
            const Box all = scale.outputInStage();
            const Color dim = art::withAlpha(art::pal::ink, 0.5f);
            art::fillRect(canvas, Box{all.x, all.y, -all.x, all.h}, dim);
            art::fillRect(canvas, Box{kStageWidth, all.y, all.right() - kStageWidth, all.h}, dim);
            art::fillRect(canvas, Box{0, all.y, kStageWidth, -all.y}, dim);
            art::fillRect(canvas, Box{0, kStageHeight, kStageWidth, all.bottom() - kStageHeight},
                          dim);
        }
        painter.paint(canvas, shell.screen(), state);
        if (scale.sideways() && touchScreen && touchScreen()) {
            // Over the whole output at its own size, whatever the fit.
            canvas.setFit(StageFit::Cover);
            const StageScale cover{scale.outputWidth, scale.outputHeight, StageFit::Cover};
            art::paintTurnUpright(canvas, cover.outputInStage(), shell.getIdioma());
            canvas.setFit(scale.fit);
        }
    }
};

Frontend::Frontend(const ShellPlatform& platform, const Settings& settings, FrontendOptions options)
    : impl_(std::make_unique<Impl>(platform, settings, std::move(options))) {
    impl_->painter.setNoteBoxAt(noteBoxAt);
}

Frontend::~Frontend() = default;

int Frontend::runScript(std::string_view script, std::string_view fileName) {
    VirtualClock clock;
    Scheduler scheduler;
    GameShell shell(scheduler, impl_->platform, impl_->settings);
    shell.playerSettings().setFile(impl_->options.userSettingsFile);
    shell.playerSettings().afterWrite = impl_->options.settingsWritten;
    Rooms rooms(shell);
    rooms.preloadCharts();
    rooms.setAutoplay(impl_->options.autoplay);
    std::unique_ptr<SdlDisplay> display;  // made on the first screenshot

    ScriptHooks hooks;
    hooks.autoplay = [&rooms](bool on) { rooms.setAutoplay(on); };
    hooks.stageJson = [&rooms] { return rooms.stageJson(); };
    hooks.saveReplay = [&rooms](const std::string& path, std::string& error) {
        return saveReplayFile(rooms, path, error);
    };
    hooks.playReplay = [&rooms](const std::string& path, std::string& error) {
        return playReplayFile(rooms, path, error);
    };
    hooks.pollNet = [this] { impl_->platform.http.poll(); };
    hooks.netInFlight = [this, &shell] {
        return impl_->platform.http.inFlight() + shell.server().writesAboutToLeave();
    };
    std::unique_ptr<CalibrationRoom> calibration;
    if (impl_->options.calibrate) {
        calibration = std::make_unique<CalibrationRoom>(
            shell, CalibrationPorts{nullptr, impl_->options.userSettingsFile, {}});
        hooks.stageJson = [&calibration] { return calibration->stateJson(); };
    } else {
        hooks.stageJson = [&rooms] {
            if (CalibrationRoom* c = rooms.calibration()) return c->stateJson();
            return rooms.stageJson();
        };
    }
    auto ensureDisplay = [&](std::string& error) {
        if (!display) {
            SdlDisplayOptions o;
            o.headless = true;
            o.width = 480;
            o.height = 800;
            display = SdlDisplay::create(o, error);
        }
        return display != nullptr;
    };
    hooks.textLayout = [&] {
        std::string error;
        if (!ensureDisplay(error)) return TextPlacements();
        return impl_->layout(*display, shell, clock.now(), double(clock.now()) / 1e6);
    };
    bool touch = false;
    impl_->touchScreen = [&touch] { return touch; };
    hooks.setSurface = [&](int width, int height, bool isTouch) {
        std::string error;
        if (!ensureDisplay(error) || !display->resizeSurface(width, height, error)) return false;
        touch = isTouch;
        return true;
    };
    hooks.pressAt = [&](float x, float y) {
        std::string error;
        if (!ensureDisplay(error)) return false;
        display->setFit(Impl::fitOf(shell.settings()));
        const StageScale s = display->outputScale();
        const TimeUs now = scheduler.now();
        shell.pointer({PointerEvent::Phase::Down, 1, s.toStageX(x), s.toStageY(y), now});
        shell.pointer({PointerEvent::Phase::Up, 1, s.toStageX(x), s.toStageY(y), now});
        return true;
    };
    hooks.screenshot = [&](const std::string& path, std::string& error) {
        if (!ensureDisplay(error)) return false;
        impl_->paint(*display, shell, clock.now(), double(clock.now()) / 1e6);
        const bool ok = display->saveScreenshot(path, &error);
        display->endFrame();
        return ok;
    };
    if (calibration) {
        calibration->open();
    } else {
        shell.start();
    }
    ScriptRunner runner(shell, clock, scheduler, hooks, std::cout, std::cerr);
    return runner.run(script, fileName);
}

namespace {

// The menus' music, under the name its rendering is kept by.
const std::string kMenuThemeName = "menu";

// Everything a windowed game holds while it runs, kept together on the heap so that a host that
// returns between passes (a browser) can drive it as well as a plain loop.
class WindowRun final : public Frontend::Window {
  public:
    WindowRun(const ShellPlatform& platform, const Settings& settings, FrontendOptions options,
              std::unique_ptr<SdlDisplay> display,
              std::function<void(SdlDisplay&, GameShell&, TimeUs, double)> paint,
              std::function<TextPlacements(SdlDisplay&, GameShell&, TimeUs, double)> layout)
        : platform_(platform),
          options_(std::move(options)),
          display_(std::move(display)),
          paint_(std::move(paint)),
          layout_(std::move(layout)),
          sdlOrigin_(SDL_GetTicks64()),
          input_(display_->window(),
                 [origin = sdlOrigin_](std::uint32_t ms) {
                     return TimeUs(std::int64_t(ms) - std::int64_t(origin)) * kMicrosPerMilli;
                 }),
          shell_(scheduler_, platform, settings),
          rooms_(shell_) {
        songClock_.setHeardDelay(millis(settings.millis("audio.offsetMs")));
        if (options_.eventStamp) {
            // The host's stamps are on the steady clock's epoch; the loop's clock starts here.
            const TimeUs steadyAtOrigin = std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count() -
                                          clock_.now();
            input_.setStamp([this, steadyAtOrigin](const SDL_Event& e) -> std::optional<TimeUs> {
                const auto own = options_.eventStamp(e);
                if (!own) return std::nullopt;
                return *own - steadyAtOrigin;
            });
        }
        rooms_.setTapHold(options_.tapHold);
        shell_.playerSettings().setFile(options_.userSettingsFile);
        shell_.playerSettings().afterWrite = options_.settingsWritten;
        rooms_.preloadCharts();
        rooms_.setAutoplay(options_.autoplay);

        // Music and sounds. Without a soundfont or a device the game plays silently.
        audio_ = options_.makeAudio ? options_.makeAudio(settings) : nullptr;
        if (!audio_) audio_ = std::make_unique<HeadlessAudio>();
        if (!audio_->problem().empty()) platform_.log.notice(audio_->problem());
        sounds_ = std::make_unique<StageSounds>(*audio_);
        rooms_.setStageEvents(sounds_.get());
        rooms_.setAudio(audio_.get());
        // The menus' theme starts again on the settings screen after the calibration's clicks.
        rooms_.onCalibrationLeft = [this] { menuThemePlaying_ = false; };
        applyVolumes();
        shell_.playerSettings().onChange = [this](const std::vector<std::string>&) {
            applyVolumes();
        };
        for (int e = 0; e < kSoundEffectCount; ++e) {
            const auto effect = static_cast<SoundEffect>(e);
            shell_.preloader().add("sound effect", 40000, [this, effect] {
                audio_->prepareEffect(effect, composeEffect(effect));
                return true;
            });
        }
        // The menus' theme loops from the language screen on; a level's song takes its place,
        // and it starts again from its top on the first screen after the level. It is prepared
        // once the first frame is on the screen (see pass()).
        shell_.onEnter = [this](int frame) {
            constexpr int kLanguageFrame = 5;
            const LevelInfo* level = levelByKey(shell_.screenId());
            if (level != nullptr) {
                const std::string key(level->key);
                audio_->prepareSong(key, composeSong(*level, rooms_.chart(*level)).score);
                audio_->playSong(key);
                // The player's audio offset as it stands now (the settings screen may change it).
                songClock_.setHeardDelay(millis(shell_.settings().millis("audio.offsetMs")));
                songClock_.start(shell_.levelStartTime() - offset_);
                inLevel_ = true;
                menuThemePlaying_ = false;
                return;
            }
            inLevel_ = false;
            if (frame >= kLanguageFrame && !menuThemePlaying_) {
                audio_->prepareSong(kMenuThemeName, menuTheme_);  // nothing to do while it is kept
                audio_->playLoop(kMenuThemeName);
                menuThemePlaying_ = true;
            } else if (frame < kLanguageFrame && menuThemePlaying_) {
                audio_->stopSong();
                menuThemePlaying_ = false;
            }
        };
        shell_.onTextInput = [this](bool on) {
            if (on)
                input_.startTextInput();
            else
                input_.stopTextInput();
            if (options_.showKeyboard) options_.showKeyboard(on);
        };
        if (options_.calibrate) {
            calibration_ = std::make_unique<CalibrationRoom>(
                shell_, CalibrationPorts{audio_.get(), options_.userSettingsFile, {}});
            calibration_->open();
        } else {
            shell_.start();
        }
        passStart_ = clock_.now();
    }

    ~WindowRun() override {
        calibration_.reset();
        audio_->stopAll();
        display_.reset();
    }

    // A script that blocks until it ends, pumping this loop whenever the game's time must pass.
    int runScriptBlocking(const Frontend::WindowScript& script) {
        ScriptHooks hooks = scriptHooks();
        hooks.advance = [this](TimeUs until) { runUntil(until); };
        VirtualClock unused;
        ScriptRunner runner(shell_, unused, scheduler_, hooks, std::cout, std::cerr);
        return runner.run(script.text, script.fileName);
    }

    // A script run between passes (see step()).
    void startScript(const Frontend::WindowScript& script, std::ostream& errors) {
        runner_ = std::make_unique<ScriptRunner>(shell_, unusedClock_, scheduler_, scriptHooks(),
                                                 std::cout, errors);
        runner_->begin(script.text, script.fileName);
    }

    bool step() override {
        if (finished_) return false;
        pass();
        if (runner_) {
            if (auto status = runner_->resume()) {
                status_ = *status;
                finished_ = true;
            }
        }
        if (shell_.closed()) finished_ = true;
        return !finished_;
    }
    int status() const override { return status_; }
    int frame() const override { return shell_.frame(); }
    std::optional<TimeUs> stageMomentNow() override {
        if (!inLevel_ || rooms_.currentStage() == nullptr) return std::nullopt;
        // As the stage's clock runs since the last pass (what a touch now is judged by), the
        // song's clock left as the passes read it.
        return eventMoment(clock_.now()) - shell_.levelStartTime();
    }

    bool closed() const { return shell_.closed(); }
    // Plays a replay file from the start (--watch); false with a reason when it cannot.
    bool watch(const std::string& file, const std::string& idioma, std::string& why) {
        // Watched from the start, before any language was chosen: the whole view in one.
        shell_.changeIdioma(idioma);
        return playReplayFile(rooms_, file, why);
    }

    // One pass of the loop: input at its own times, network completions, everything due, a
    // frame drawn (waiting for vsync).
    void pass() {
        input_.setFit(shell_.settings().get("display.fit") == "keep" ? StageFit::Keep
                                                                     : StageFit::Stretch);
        // The song's clock is read at the present only; an event stamped earlier is placed on
        // the game's clock by the offset in force.
        {
            const TimeUs host = clock_.now();
            passClock_.emplace_back(host, songMoment(gameMoment(host)));
            while (passClock_.size() > 2 && passClock_.front().first < host - millis(3000)) {
                passClock_.pop_front();
            }
        }
        for (const PlatformEvent& event : input_.drain()) {
            if (!options_.hardwareKeys && (std::holds_alternative<KeyEvent>(event) ||
                                           std::holds_alternative<QuitEvent>(event))) {
                continue;
            }
            // The event's own moment on the game's clock; what is due runs up to it (or it is
            // handled now, when the loop is already past it), and a pointer carries its own
            // moment on to the tap it makes.
            const TimeUs own =
                std::visit([&](const auto& e) { return eventMoment(e.time); }, event);
            const TimeUs at = std::max(own, scheduler_.now());
            CalibrationRoom* calibration = calibration_ ? calibration_.get() : rooms_.calibration();
            if (calibration != nullptr && std::holds_alternative<LaneKeyEvent>(event)) {
                scheduler_.runUntil(at);
                calibration->tap();  // a key taps as a finger does
                continue;
            }
            if (const auto* p = std::get_if<PointerEvent>(&event)) {
                noteLateness(at - own);
                PointerEvent onGameClock = *p;
                onGameClock.time = own;
                dispatchInput(scheduler_, shell_, rooms_, onGameClock, at);
            } else {
                dispatchInput(scheduler_, shell_, rooms_, event, at);
            }
            if (shell_.closed()) return;
        }
        platform_.http.poll();  // completed exchanges become events now
        if (options_.tapHold > 0) rooms_.setTapHold(tapHold());
        const TimeUs now = gameTime(clock_.now());
        scheduler_.runUntil(now);
        SDL_Window* window = display_->window();
        const bool onView = window == nullptr || (SDL_GetWindowFlags(window) &
                                                  (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
        if (onView) {
            paint_(*display_, shell_, now, double(now) / 1e6);
            display_->endFrame();
            if (!firstFrameLogged_) {
                // bench/game-start.sh reads this line.
                firstFrameLogged_ = true;
                if (auto age = processAgeMillis()) {
                    platform_.log.line("first frame drawn " +
                                       std::to_string(static_cast<long>(*age)) + " ms after start");
                }
                // The theme's synth loads on the song's worker: with the window already shown
                // it no longer competes with the first frame for the CPU. The start sequence
                // lasts seconds before the theme is heard.
                audio_->prepareSong(kMenuThemeName, menuTheme_);
            }
        }
        if (!options_.paceLoop) return;
        // Without vsync (some drivers, a virtual display) the loop would spin: keep at most
        // about 125 passes a second. Taps carry their own times, so nothing is judged later.
        // Minimised or hidden: nothing is drawn, and the game (a level and its song go on)
        // needs only a few passes a second.
        const TimeUs least = onView ? millis(8) : millis(30);
        const TimeUs spent = clock_.now() - passStart_;
        if (spent < least) SDL_Delay(static_cast<Uint32>((least - spent) / kMicrosPerMilli));
        passStart_ = clock_.now();
    }

  private:
    // Whole passes while one still fits before `until`, then the rest slept out and the game run
    // to exactly `until`: a script's next command (a tap) lands at its written moment, not at
    // whichever pass happened to cross it.
    void runUntil(TimeUs until) {
        while (!shell_.closed() && scheduler_.now() < until) {
            const TimeUs left = until - gameTime(clock_.now());
            if (left > lastPass_ + millis(1)) {
                const TimeUs begun = clock_.now();
                pass();
                lastPass_ = std::min(clock_.now() - begun, millis(50));
                continue;
            }
            // A short stretch: the game's time moves with the host's (in a level, with the song).
            TimeUs rest = left;
            while (rest > 0 && rest <= lastPass_ + millis(1)) {
                if (rest > millis(2)) {
                    SDL_Delay(static_cast<Uint32>((rest - millis(1)) / kMicrosPerMilli));
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                rest = until - gameTime(clock_.now());
            }
            if (rest <= 0) scheduler_.runUntil(until);
        }
    }

    // The player's loudness, as the settings have it now.
    void applyVolumes() {
        const Settings& s = shell_.settings();
        audio_->setVolumes(volumeGain(s.millis("audio.musicVolume")),
                           volumeGain(s.millis("audio.effectsVolume")));
    }

    ScriptHooks scriptHooks() {
        ScriptHooks hooks;
        hooks.now = [this] { return gameTime(clock_.now()); };
        hooks.pollNet = [this] { platform_.http.poll(); };
        // (a write waiting for the record to hold it is as good as sent)
        hooks.netInFlight = [this] {
            return platform_.http.inFlight() + shell_.server().writesAboutToLeave();
        };
        hooks.autoplay = [this](bool on) { rooms_.setAutoplay(on); };
        hooks.stageJson = [this] {
            if (calibration_) return calibration_->stateJson();
            if (CalibrationRoom* c = rooms_.calibration()) return c->stateJson();
            return rooms_.stageJson();
        };
        hooks.saveReplay = [this](const std::string& path, std::string& error) {
            return saveReplayFile(rooms_, path, error);
        };
        hooks.playReplay = [this](const std::string& path, std::string& error) {
            return playReplayFile(rooms_, path, error);
        };
        hooks.textLayout = [this] {
            const TimeUs now = scheduler_.now();
            return layout_(*display_, shell_, now, double(now) / 1e6);
        };
        hooks.screenshot = [this](const std::string& path, std::string& error) {
            const TimeUs now = scheduler_.now();
            paint_(*display_, shell_, now, double(now) / 1e6);
            if (options_.announceShot) {
                display_->endFrame();
                options_.announceShot(path);
                return true;
            }
            const bool ok = display_->saveScreenshot(path, &error);
            display_->endFrame();
            return ok;
        };
        return hooks;
    }

    // Where an event stamped at host time `host` lies on the game's clock: between the passes
    // around it, as the game's clock ran from one to the other (during a level it follows the
    // song, and its pace between two passes is what the stage had then).
    TimeUs eventMoment(TimeUs host) const {
        const auto next = std::upper_bound(
            passClock_.begin(), passClock_.end(), host,
            [](TimeUs h, const std::pair<TimeUs, TimeUs>& p) { return h < p.first; });
        if (next == passClock_.end()) {
            // Past the newest pass: on at the pace of the two before, when they follow the song.
            if (passClock_.size() >= 2 && songMoments_) {
                const auto& [h0, g0] = passClock_[passClock_.size() - 2];
                const auto& [h1, g1] = passClock_.back();
                if (h1 > h0 && host > h1) {
                    const double pace = std::clamp(
                        static_cast<double>(g1 - g0) / static_cast<double>(h1 - h0), 0.5, 1.5);
                    return g1 + static_cast<TimeUs>(pace * static_cast<double>(host - h1));
                }
            }
            return host + offset_;
        }
        if (next == passClock_.begin()) return host + (next->second - next->first);
        const auto& [h0, g0] = *(next - 1);
        const auto& [h1, g1] = *next;
        if (h1 <= h0) return g1 - (h1 - host);
        return g0 +
               static_cast<TimeUs>(static_cast<double>(g1 - g0) * static_cast<double>(host - h0) /
                                   static_cast<double>(h1 - h0));
    }

    // Where the song heard now lies on the game's clock, for an audio whose
    // position runs steadily with the clock that stamps the events (a browser's): the stage's own
    // clock follows it by slewing pass by pass, and a touch between two passes is placed by the
    // song itself. Otherwise, or while the two are far apart (the song not started, a jump), the
    // game's moment `game` itself.
    TimeUs songMoment(TimeUs game) {
        songMoments_ = false;
        if (!inLevel_ || !options_.eventStamp) return game;
        const std::optional<TimeUs> heard = audio_->songPosition();
        if (!heard || *heard <= 0) return game;
        const TimeUs song = shell_.levelStartTime() + *heard - songClock_.heardDelay();
        if (std::abs(song - game) > SongClock::kJumpThreshold) return game;
        songMoments_ = true;
        return song;
    }

    // How late input reaches the loop, kept for a few seconds: what the hold must cover.
    void noteLateness(TimeUs late) {
        const TimeUs host = clock_.now();
        lateness_.push_back({host, late});
        while (!lateness_.empty() && lateness_.front().first < host - kLatenessSpan) {
            lateness_.pop_front();
        }
    }
    TimeUs tapHold() const {
        TimeUs longest = 0;
        for (const auto& [when, late] : lateness_) longest = std::max(longest, late);
        return std::clamp(longest * 5 / 4 + millis(50), TimeUs(options_.tapHold),
                          std::max(TimeUs(options_.tapHold), TimeUs(kMaxTapHold)));
    }

    // Game time is host time plus an offset; during a level the offset follows the song, so the
    // stage's ticks keep step with what is heard.
    TimeUs gameTime(TimeUs host) { return std::max(gameMoment(host), scheduler_.now()); }
    // The same, not held back to the scheduler's present: the moment itself.
    TimeUs gameMoment(TimeUs host) {
        if (inLevel_) {
            songClock_.update(host, audio_->songPosition());
            offset_ = shell_.levelStartTime() + songClock_.stageTime(host) - host;
        }
        return host + offset_;
    }

    const ShellPlatform& platform_;
    FrontendOptions options_;
    std::unique_ptr<SdlDisplay> display_;
    std::function<void(SdlDisplay&, GameShell&, TimeUs, double)> paint_;
    std::function<TextPlacements(SdlDisplay&, GameShell&, TimeUs, double)> layout_;
    MonotonicClock clock_;
    Uint64 sdlOrigin_;
    SdlInput input_;
    Scheduler scheduler_;
    GameShell shell_;
    Rooms rooms_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<StageSounds> sounds_;
    std::unique_ptr<CalibrationRoom> calibration_;
    TimeUs offset_ = 0;
    SongClock songClock_;
    bool inLevel_ = false;
    const MusicScore menuTheme_ = composeMenuTheme();
    bool menuThemePlaying_ = false;
    bool firstFrameLogged_ = false;
    TimeUs passStart_ = 0;
    TimeUs lastPass_ = millis(16);  // how long the latest pass of a script's wait took
    VirtualClock unusedClock_;
    std::unique_ptr<ScriptRunner> runner_;
    bool finished_ = false;
    int status_ = 0;
    static constexpr TimeUs kLatenessSpan = millis(5000);
    std::deque<std::pair<TimeUs, TimeUs>> lateness_;   // (when noted, how late)
    std::deque<std::pair<TimeUs, TimeUs>> passClock_;  // (host, game) at each pass's start
    bool songMoments_ = false;  // the newest pass's moment is the song's (songMoment)
};

}  // namespace

std::unique_ptr<Frontend::Window> Frontend::openWindow(const std::optional<WindowScript>& script,
                                                       std::ostream& scriptErrors,
                                                       std::string& error) {
    // The audio subsystem is started by the audio itself (SdlAudio), so a failing sound card
    // costs the window nothing.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL: ") + SDL_GetError();
        return nullptr;
    }
    SdlDisplayOptions o;
    o.width = impl_->options.windowWidth;
    o.height = impl_->options.windowHeight;
    o.softwareRenderer = impl_->settings.get("video.renderer") == "software";
    auto display = SdlDisplay::create(o, error);
    if (!display) {
        error = "cannot open a window: " + error;
        SDL_Quit();
        return nullptr;
    }
    display->setIcon([](Canvas& c, const Box& b) { art::logo(c, b, 0.0); });
    impl_->touchScreen = impl_->options.touchScreen ? impl_->options.touchScreen
                                                    : [] { return SDL_GetNumTouchDevices() > 0; };
    auto run = std::make_unique<WindowRun>(
        impl_->platform, impl_->settings, impl_->options, std::move(display),
        [this](SdlDisplay& d, GameShell& shell, TimeUs now, double seconds) {
            impl_->paint(d, shell, now, seconds);
        },
        [this](SdlDisplay& d, GameShell& shell, TimeUs now, double seconds) {
            return impl_->layout(d, shell, now, seconds);
        });
    if (script) run->startScript(*script, scriptErrors);
    return run;
}

int Frontend::runWindow(const std::optional<WindowScript>& script) {
    std::string error;
    auto window = openWindow(std::nullopt, std::cerr, error);
    if (!window) {
        std::cerr << "gira: " << error << "\n";
        return 1;
    }
    auto& run = static_cast<WindowRun&>(*window);
    if (!impl_->options.watchFile.empty()) {
        std::string why;
        std::string idioma = impl_->options.watchLanguage;
        if (idioma.empty()) idioma = impl_->settings.get("game.language");
        if (idioma != "EN") idioma = "ES";
        if (!run.watch(impl_->options.watchFile, idioma, why)) {
            std::cerr << "gira: --watch: " << why << "\n";
            window.reset();
            SDL_Quit();
            return 1;
        }
    }
    int status = 0;
    if (script) {
        // A script drives the real window in real time; the app closes when it ends.
        status = run.runScriptBlocking(*script);
    } else {
        while (!run.closed()) run.pass();
    }
    window.reset();
    SDL_Quit();
    return status;
}

}  // namespace gira
