// A whole game shell on a virtual clock with in-memory platform pieces, for scenario tests.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Rooms.h"
#include "engine/Clock.h"
#include "engine/Scheduler.h"
#include "platform/AssetFiles.h"
#include "platform/BannerAds.h"
#include "platform/Browser.h"
#include "platform/DebugLog.h"
#include "platform/HttpClient.h"
#include "platform/Random.h"
#include "platform/headless/HeadlessBanner.h"
#include "platform/headless/MemoryDebugLog.h"
#include "platform/headless/MemoryRecord.h"
#include "platform/headless/RecordingBrowser.h"
#include "shell/GameShell.h"
#include "shell/ScriptRunner.h"
#include "shell/Settings.h"
#include "support/SourceChartFiles.h"

namespace gira::testing {

class FixedRandom final : public Random {
  public:
    double uniform() override {
        if (values.empty()) return 0.0;
        const double v = values[next % values.size()];
        ++next;
        return v;
    }
    std::vector<double> values;
    std::size_t next = 0;
};

// Keeps every request; answers one when told to (its completion runs at the next poll).
class ScriptedHttp final : public HttpClient {
  public:
    struct Request {
        std::string url;
        std::string body;
        Completion done;
    };
    void post(const std::string& url, const std::string& body, Completion done) override {
        requests.push_back({url, body, std::move(done)});
    }
    void poll() override {
        auto ready = std::move(answers);
        answers.clear();
        for (auto& [done, result] : ready) done(result);
    }
    std::size_t inFlight() const override { return answers.size(); }
    // Answers request i with a 200 and this body.
    void answer(std::size_t i, std::string body) {
        HttpResult r;
        r.ok = true;
        r.status = 200;
        r.body = std::move(body);
        answers.emplace_back(requests.at(i).done, std::move(r));
    }
    std::vector<Request> requests;
    std::vector<std::pair<Completion, HttpResult>> answers;
};

// The shell with everything it needs. `record` may be replaced before start() by any record.
struct ShellFixture {
    explicit ShellFixture(KeyValueRecord* externalRecord = nullptr,
                          HttpClient* externalHttp = nullptr,
                          const Settings* externalSettings = nullptr)
        : settings(externalSettings != nullptr ? *externalSettings : Settings()),
          http(externalHttp != nullptr ? *externalHttp : scriptedHttp),
          shell(scheduler,
                ShellPlatform{log, browser, banner, assets, random,
                              externalRecord != nullptr ? *externalRecord : record, http},
                settings) {
        hooks.autoplay = [this](bool on) { rooms.setAutoplay(on); };
        hooks.stageJson = [this] { return rooms.stageJson(); };
        hooks.pollNet = [this] { http.poll(); };
        hooks.netInFlight = [this] { return http.inFlight(); };
    }

    // Starts the app and waits until the language screen (frame 5) is up.
    void startToLanguage() {
        shell.start();
        run("wait 10000");
    }
    // From launch to "menu1" in a language.
    void startToMenu1(const std::string& idioma = "ES") {
        startToLanguage();
        run(idioma == "EN" ? "tap bEN" : "tap bES");
    }
    // From launch to "menu2" as a guest with a name.
    void startAsGuest(const std::string& name, const std::string& idioma = "ES") {
        startToMenu1(idioma);
        run(std::string(idioma == "EN" ? "tap bSinRegEN" : "tap bSinReg") + "\ntype tUser " + name +
            "\ntap bPlayAsGuest");
    }

    // Runs script lines; returns the runner's exit status. Output goes to `out`/`err`.
    int run(const std::string& script) {
        ScriptRunner runner(shell, clock, scheduler, hooks, out, err);
        return runner.run(script, "test");
    }
    void waitMs(long ms) { run("wait " + std::to_string(ms)); }

    std::string screen() const {
        return shell.screenId().empty() ? std::to_string(shell.frame())
                                        : std::string(shell.screenId());
    }
    bool shown(const std::string& path) {
        auto* c = shell.screen().find(path);
        return c != nullptr && c->shown();
    }
    std::string text(const std::string& path) {
        auto* t = shell.screen().findAs<TextField>(path);
        return t != nullptr ? t->text : "<no field>";
    }

    VirtualClock clock;
    Scheduler scheduler;
    MemoryDebugLog log;
    RecordingBrowser browser;
    HeadlessBanner banner;
    SourceChartFiles assets;  // charts from the source tree, plus `overrides`
    FixedRandom random;
    MemoryRecord record;
    Settings settings;
    ScriptedHttp scriptedHttp;
    HttpClient& http;
    ScriptHooks hooks;
    std::ostringstream out;
    std::ostringstream err;
    GameShell shell;
    Rooms rooms{shell};
};

}  // namespace gira::testing
