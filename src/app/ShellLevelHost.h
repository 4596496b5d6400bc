// The shell as a level stage sees it: the language, the profile operations of the results, the
// requests, and the way back to the tour.
#pragma once

#include <functional>

#include "rhythm/LevelHost.h"
#include "rhythm/StageDriver.h"
#include "shell/GameShell.h"

namespace gira {

class ShellLevelHost final : public LevelHost {
  public:
    explicit ShellLevelHost(GameShell& shell) : shell_(shell) {}

    std::string getIdioma() const override { return shell_.getIdioma(); }
    Value::List getLogros() const override { return shell_.profile().getLogros(); }
    Value::List getItems() const override { return shell_.profile().getItems(); }
    std::string getUser() const override { return shell_.getUser(); }
    int getModo() const override { return shell_.getModo(); }
    void putLogro(int n) override { shell_.profile().putLogro(n); }
    void putScore(int n) override { shell_.profile().putScore(n); }
    void putFans(int n) override { shell_.profile().putFans(n); }
    void putCash(int n) override { shell_.profile().putCash(n); }
    void levelCompleted(std::string_view key) override { shell_.profile().levelCompleted(key); }
    void uploadLevel(std::string_view key) override { shell_.uploadLevel(key); }
    void asOneAction(const std::function<void()>& steps) override {
        shell_.profile().asOneAction(steps);
    }
    void uploadScore(const PlayReport& r) override {
        shell_.uploadScore(r.username, r.score, r.fans, r.cash, r.modo, r.lvl, r.replay);
    }
    void resultsSettled(const LevelResult& result) override {
        if (onSettled) onSettled(result);
    }
    void showTour() override { shell_.gotoScreen(screen::kTour); }
    bool playKept() const override {
        return shell_.getModo() == PlayerProfile::kAccount &&
               shell_.server().keepsWritesOf(shell_.getUser());
    }
    std::optional<TimeUs> stageMoment() const override {
        if (driver == nullptr) return std::nullopt;
        // A finger's tap at its own moment; anything else now.
        if (const auto at = shell_.inputMoment()) return *at - driver->origin();
        return driver->moment();
    }

    // Told when a level's results are settled, before its reports go out.
    std::function<void(const LevelResult&)> onSettled;
    // The clock of the stage being played (the rooms set it as they make each stage).
    const StageDriver* driver = nullptr;

  private:
    GameShell& shell_;
};

}  // namespace gira
