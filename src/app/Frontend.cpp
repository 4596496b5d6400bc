#include "app/Frontend.h"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "app/InputDispatch.h"
#include "app/ReplayFiles.h"
#include "app/Rooms.h"
#include "art/LayoutProbe.h"
#include "art/Scenes.h"
#include "art/ScreenPainter.h"
#include "engine/Clock.h"
#include "engine/Scheduler.h"
#include "engine/SongClock.h"
#include "levels/MenuTheme.h"
#include "levels/SongComposer.h"
#include "levels/SoundEffectScores.h"
#include "platform/ProcessAge.h"
#include "platform/audio/SdlAudio.h"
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
    for (const auto& t : layout.texts) {
        TextPlacement& p = out[t.control];
        const bool first = p.lines == 0 && p.box.w == 0 && p.box.h == 0;
        p.lines += static_cast<int>(t.lines.size());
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
    return out;
}

}  // namespace

struct Frontend::Impl {
    Impl(const ShellPlatform& p, const Settings& s, FrontendOptions o)
        : platform(p), settings(s), options(o) {}

    const ShellPlatform& platform;
    const Settings& settings;
    FrontendOptions options;
    art::ScreenPainter painter;

    TextPlacements layout(SdlDisplay& display, GameShell& shell, TimeUs now, double seconds) {
        const auto fraction = static_cast<float>(shell.tickPhaseAt(now));
        art::PaintState state{shell.getIdioma(), seconds, fraction, &platform.banner};
        // Only measured: the frame is not presented (the next pass clears and draws it anew).
        SdlCanvas& canvas = display.beginFrame();
        return placementsOf(art::probeLayout(painter, canvas, shell.screen(), state));
    }

    void paint(SdlDisplay& display, GameShell& shell, TimeUs now, double seconds) {
        const auto fraction = static_cast<float>(shell.tickPhaseAt(now));
        art::PaintState state{shell.getIdioma(), seconds, fraction, &platform.banner};
        SdlCanvas& canvas = display.beginFrame();
        painter.paint(canvas, shell.screen(), state);
    }
};

Frontend::Frontend(const ShellPlatform& platform, const Settings& settings, FrontendOptions options)
    : impl_(std::make_unique<Impl>(platform, settings, options)) {
    impl_->painter.setNoteBoxAt(noteBoxAt);
}

Frontend::~Frontend() = default;

int Frontend::runScript(std::string_view script, std::string_view fileName) {
    VirtualClock clock;
    Scheduler scheduler;
    GameShell shell(scheduler, impl_->platform, impl_->settings);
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
    hooks.netInFlight = [this] { return impl_->platform.http.inFlight(); };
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
    hooks.screenshot = [&](const std::string& path, std::string& error) {
        if (!ensureDisplay(error)) return false;
        impl_->paint(*display, shell, clock.now(), double(clock.now()) / 1e6);
        const bool ok = display->saveScreenshot(path, &error);
        display->endFrame();
        return ok;
    };
    shell.start();
    ScriptRunner runner(shell, clock, scheduler, hooks, std::cout, std::cerr);
    return runner.run(script, fileName);
}

int Frontend::runWindow(const std::optional<WindowScript>& script) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO) != 0) {
        std::cerr << "gira: cannot start SDL: " << SDL_GetError() << "\n";
        return 1;
    }
    std::string error;
    SdlDisplayOptions o;
    auto display = SdlDisplay::create(o, error);
    if (!display) {
        std::cerr << "gira: cannot open a window: " << error << "\n";
        SDL_Quit();
        return 1;
    }
    display->setIcon([](Canvas& c, const Box& b) { art::logo(c, b, 0.0); });
    MonotonicClock clock;
    const Uint64 sdlOrigin = SDL_GetTicks64();
    SdlInput input(display->window(), [sdlOrigin](std::uint32_t ms) {
        return TimeUs(std::int64_t(ms) - std::int64_t(sdlOrigin)) * kMicrosPerMilli;
    });
    Scheduler scheduler;
    GameShell shell(scheduler, impl_->platform, impl_->settings);
    Rooms rooms(shell);
    rooms.preloadCharts();
    rooms.setAutoplay(impl_->options.autoplay);

    // Music and sounds. Without a soundfont or a device the game plays silently.
    SdlAudio audio(SdlAudioOptions{impl_->settings.get("audio.soundfont")});
    if (!audio.problem().empty()) impl_->platform.log.line(audio.problem());
    StageSounds sounds(audio);
    rooms.setStageEvents(&sounds);
    for (int e = 0; e < kSoundEffectCount; ++e) {
        const auto effect = static_cast<SoundEffect>(e);
        shell.preloader().add("sound effect", 40000, [&audio, effect] {
            audio.prepareEffect(effect, composeEffect(effect));
            return true;
        });
    }
    // Game time is host time plus an offset; during a level the offset follows the song, so the
    // stage's ticks keep step with what is heard.
    TimeUs offset = 0;
    SongClock songClock;
    bool inLevel = false;
    TimeUs levelHostStart = 0;
    // The menus' theme loops from the language screen on; a level's song takes its place, and it
    // starts again from its top on the first screen after the level.
    const MusicScore menuTheme = composeMenuTheme();
    const std::string menuThemeName = "menu";
    audio.prepareSong(menuThemeName, menuTheme);
    constexpr int kLanguageFrame = 5;
    bool menuThemePlaying = false;
    shell.onEnter = [&](int frame) {
        const LevelInfo* level = levelByKey(shell.screenId());
        if (level != nullptr) {
            const std::string key(level->key);
            audio.prepareSong(key, composeSong(*level, rooms.chart(*level)).score);
            audio.playSong(key);
            levelHostStart = shell.levelStartTime() - offset;
            songClock.start(levelHostStart);
            inLevel = true;
            menuThemePlaying = false;
            return;
        }
        inLevel = false;
        if (frame >= kLanguageFrame && !menuThemePlaying) {
            audio.prepareSong(menuThemeName, menuTheme);  // nothing to do while it is kept
            audio.playLoop(menuThemeName);
            menuThemePlaying = true;
        } else if (frame < kLanguageFrame && menuThemePlaying) {
            audio.stopSong();
            menuThemePlaying = false;
        }
    };
    auto gameTime = [&](TimeUs host) {
        if (inLevel) {
            songClock.update(host, audio.songPosition());
            offset = shell.levelStartTime() + songClock.stageTime(host) - host;
        }
        return std::max(host + offset, scheduler.now());
    };

    shell.onTextInput = [&input](bool on) {
        if (on)
            input.startTextInput();
        else
            input.stopTextInput();
    };
    shell.start();
    if (!impl_->options.watchFile.empty()) {
        std::string why;
        if (!playReplayFile(rooms, impl_->options.watchFile, why)) {
            std::cerr << "gira: --watch: " << why << "\n";
            audio.stopAll();
            display.reset();
            SDL_Quit();
            return 1;
        }
    }

    // One pass of the loop: input at its own times, network completions, everything due, a
    // frame drawn (waiting for vsync).
    constexpr TimeUs kMinPass = millis(8);
    // Minimised or hidden: nothing is drawn, and the game (a level and its song go on) needs
    // only a few passes a second.
    constexpr TimeUs kHiddenPass = millis(30);
    TimeUs passStart = clock.now();
    bool firstFrameLogged = false;
    auto pass = [&] {
        for (const PlatformEvent& event : input.drain()) {
            const TimeUs at = std::visit([&](const auto& e) { return gameTime(e.time); }, event);
            dispatchInput(scheduler, shell, rooms, event, at);
            if (shell.closed()) return;
        }
        impl_->platform.http.poll();  // completed exchanges become events now
        const TimeUs now = gameTime(clock.now());
        scheduler.runUntil(now);
        SDL_Window* window = display->window();
        const bool onView = window == nullptr || (SDL_GetWindowFlags(window) &
                                                  (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
        if (onView) {
            impl_->paint(*display, shell, now, double(now) / 1e6);
            display->endFrame();
            if (!firstFrameLogged) {
                // bench/game-start.sh reads this line.
                firstFrameLogged = true;
                if (auto age = processAgeMillis()) {
                    impl_->platform.log.line("first frame drawn " +
                                             std::to_string(static_cast<long>(*age)) +
                                             " ms after start");
                }
            }
        }
        // Without vsync (some drivers, a virtual display) the loop would spin: keep at most
        // about 125 passes a second. Taps carry their own times, so nothing is judged later.
        const TimeUs least = onView ? kMinPass : kHiddenPass;
        const TimeUs spent = clock.now() - passStart;
        if (spent < least) SDL_Delay(static_cast<Uint32>((least - spent) / kMicrosPerMilli));
        passStart = clock.now();
    };

    int status = 0;
    if (script) {
        // A script drives the real window in real time; the app closes when it ends.
        ScriptHooks hooks;
        hooks.pollNet = [this] { impl_->platform.http.poll(); };
        hooks.netInFlight = [this] { return impl_->platform.http.inFlight(); };
        hooks.autoplay = [&rooms](bool on) { rooms.setAutoplay(on); };
        hooks.stageJson = [&rooms] { return rooms.stageJson(); };
        hooks.saveReplay = [&rooms](const std::string& path, std::string& error) {
            return saveReplayFile(rooms, path, error);
        };
        hooks.playReplay = [&rooms](const std::string& path, std::string& error) {
            return playReplayFile(rooms, path, error);
        };
        hooks.advance = [&](TimeUs until) {
            while (!shell.closed() && scheduler.now() < until) pass();
        };
        hooks.textLayout = [&] {
            const TimeUs now = scheduler.now();
            return impl_->layout(*display, shell, now, double(now) / 1e6);
        };
        hooks.screenshot = [&](const std::string& path, std::string& error) {
            const TimeUs now = scheduler.now();
            impl_->paint(*display, shell, now, double(now) / 1e6);
            const bool ok = display->saveScreenshot(path, &error);
            display->endFrame();
            return ok;
        };
        VirtualClock unused;
        ScriptRunner runner(shell, unused, scheduler, hooks, std::cout, std::cerr);
        status = runner.run(script->text, script->fileName);
    } else {
        while (!shell.closed()) pass();
    }
    audio.stopAll();
    display.reset();
    SDL_Quit();
    return status;
}

}  // namespace gira
