#include "app/Rooms.h"

#include <cstdio>

#include "account/Account.h"
#include "extras/Ranking.h"
#include "levels/ChartFile.h"
#include "rhythm/Lanes.h"
#include "rhythm/LevelStage.h"
#include "shell/GameShell.h"
#include "shop/GuitarShop.h"
#include "tour/TourMap.h"

namespace gira {

Rooms::Rooms(GameShell& shell) : shell_(shell), host_(shell) {
    installTour(shell);
    installGuitarShop(shell);
    installAccount(shell);
    installRanking(shell);
    quiz_ = installQuiz(shell);
    shell.makeLevelStage = [this](GameShell&, const LevelInfo& level) -> std::unique_ptr<Clip> {
        auto stage = std::make_unique<LevelStage>(level, chart(level), host_, events_);
        stage->setAutoplay(autoplay_);
        return stage;
    };
}

const NoteChart& Rooms::chart(const LevelInfo& level) {
    auto& slot = charts_[static_cast<std::size_t>(level.number - 1)];
    if (!slot) {
        auto loaded = loadChart(shell_.assets(), level);
        if (!loaded.ok()) shell_.log().line("chart refused: " + loaded.error);
        slot = std::move(loaded.chart);
    }
    return *slot;
}

void Rooms::preloadCharts() {
    for (const auto& level : levelTable()) {
        const std::string name = chartAssetName(level);
        const auto bytes = shell_.assets().size(name).value_or(1);
        shell_.preloader().add(name, bytes, [this, &level] {
            chart(level);
            return true;
        });
    }
}

void Rooms::setAutoplay(bool on) {
    autoplay_ = on;
    if (LevelStage* stage = currentStage()) stage->setAutoplay(on);
}

void Rooms::laneKey(int lane) {
    if (lane < 1 || lane > kLaneCount) return;
    shell_.tap(laneNames(laneAt(lane - 1)).button);
}

LevelStage* Rooms::currentStage() const {
    return dynamic_cast<LevelStage*>(&shell_.screen());
}

std::string Rooms::stageJson() const {
    const LevelStage* stage = currentStage();
    if (stage == nullptr) return {};
    const StageSnapshot s = stage->snapshot();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"frame\":%d,\"puntuacion\":%lld,\"porcentaje\":%.10g,\"cuentaFallos\":%d,"
                  "\"combo\":%d,\"comboNeg\":%d}",
                  s.frame, static_cast<long long>(s.puntuacion), s.porcentaje, s.cuentaFallos,
                  s.combo, s.comboNeg);
    return buf;
}

}  // namespace gira
