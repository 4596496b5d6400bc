#include "shell/StartUp.h"

#include <string>

#include "shell/GameShell.h"
#include "shell/LayoutKit.h"
#include "shell/ScreenBinding.h"

namespace gira {

namespace {

void layOut(int frame, Clip& root) {
    switch (frame) {
        case 1:
            graphic(root, "logo", {60, 210, 360, 170}, "logo");
            graphic(root, "barra", {70, 520, 340, 26}, "preload.bar");
            graphic(root, "loading", {70, 560, 340, 40}, "text.label.center", "Cargando · Loading");
            break;
        case 2:
        case 3:
        case 4:
            graphic(root, "splash", {0, 0, kStageWidth, kStageHeight},
                    "splash." + std::to_string(frame - 1));
            break;
        case 5:
            graphic(root, "logo", {60, 100, 360, 170}, "logo");
            graphic(root, "prompt", {40, 300, 400, 48}, "text.heading", "Elige tu idioma");
            graphic(root, "promptEN", {40, 344, 400, 40}, "text.label.center",
                    "Choose your language");
            button(root, "bES", {70, 420, 340, 96}, "button.with.flag.es", "Español");
            button(root, "bEN", {70, 550, 340, 96}, "button.with.flag.en", "English");
            break;
    }
}

constexpr const char* kWhat[] = {"preload", "splash 1", "splash 2", "splash 3", "language choice"};

}  // namespace

std::vector<ScreenRow> StartUp::rows() {
    std::vector<ScreenRow> out;
    for (int frame = 1; frame <= kStartUpFrames; ++frame) {
        ScreenRow row{.frame = frame, .what = kWhat[frame - 1]};
        row.layout = [frame](Clip& root, std::string_view) { layOut(frame, root); };
        if (frame >= 2 && frame <= 4) row.look = "bg.splash";
        row.setUp = [this, frame](Clip& root) { setUp(frame, root); };
        out.push_back(std::move(row));
    }
    return out;
}

void StartUp::loading() {
    Preloader& preloader = shell_.preloader();
    preloader.step();
    if (auto* bar = shell_.screen().find("barra")) bar->value = float(preloader.fraction());
    if (preloader.done()) {
        shell_.displayTickHandlers().unbind("loading");
        // A test's goto may have left the preload before it finished: the load completes, and
        // the start sequence goes on only from where it was.
        if (shell_.frame() == 1) shell_.playOn();
    }
}

void StartUp::setUp(int frame, Clip& root) {
    switch (frame) {
        case 1:
            // handleKeyDown is bound for the whole run: key() serves every hardware key.
            shell_.displayTickHandlers().bind("loading", [this] { loading(); });
            break;
        case 2:
            tiempo_ = std::make_unique<Timer>(shell_.scheduler(), millis(3000));
            [[fallthrough]];
        case 3:
        case 4:
            tiempo_->onTick.bind("ejecutar", [this, frame] {
                tiempo_->onTick.unbind("ejecutar");
                if (shell_.frame() == frame) shell_.playOn();  // still on this splash
            });
            tiempo_->start();
            break;
        case 5: {
            BannerAds& banner = shell_.banner();
            if (banner.supported()) {
                banner.init(shell_.settings().get("ads.unit"));
                banner.show(HAlign::Right, VAlign::Bottom);
            }
            shell_.setIdioma("");
            bindTap(root, "bEN", "gameEnglish", [this] {
                shell_.setIdioma("EN");
                shell_.gotoScreen(screen::kMenu1);
            });
            bindTap(root, "bES", "gameSpanish", [this] {
                shell_.setIdioma("ES");
                shell_.gotoScreen(screen::kMenu1);
            });
            // A language the player chose on the settings screen is taken at once, as a tap on
            // its button would (after this entry has ended).
            if (const std::string& chosen = shell_.settings().get("game.language");
                !chosen.empty()) {
                const std::uint64_t entry = shell_.screenGeneration();
                shell_.scheduler().post(shell_.scheduler().now(), [this, chosen, entry] {
                    if (shell_.screenGeneration() != entry) return;
                    shell_.setIdioma(chosen);
                    shell_.gotoScreen(screen::kMenu1);
                });
            }
            break;
        }
    }
}

}  // namespace gira
