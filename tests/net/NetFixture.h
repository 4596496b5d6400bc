// The client's whole stack against a real HTTP server on 127.0.0.1: the test server, the curl
// transport, the app's scheduler, a profile on an in-memory record, and a recording debug log.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/TestHttpServer.h"
#include "engine/Scheduler.h"
#include "net/GameServerClient.h"
#include "net/ServerReplies.h"
#include "platform/DebugLog.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/MemoryDebugLog.h"
#include "platform/headless/MemoryRecord.h"
#include "profile/GuestStore.h"
#include "profile/PlayerProfile.h"

namespace gira::test {

class NetFixture : public ::testing::Test {
  protected:
    explicit NetFixture(HttpLimits limits = {}) : http(limits) {}

    // Drives the network and the event queue until `done` holds or `ms` pass.
    bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            http.wait(5);
            scheduler.runUntil(scheduler.now());
        }
        return true;
    }
    // Until every exchange has ended and every event due now has run (the clock stands still:
    // the outbox's retries wait for a test that moves it).
    bool settle(int ms = 5000) {
        return pumpUntil(
            [&] {
                return http.inFlight() == 0 &&
                       (scheduler.empty() || scheduler.nextTime() > scheduler.now());
            },
            ms);
    }

    // A reply handler that keeps what it got.
    GameServerClient::ReplyHandler keep(std::vector<form::Values>& into) {
        return [&into](const form::Values& v) { into.push_back(v); };
    }

    TestHttpServer server;
    CurlHttpClient http;
    Scheduler scheduler;
    MemoryDebugLog log;
    MemoryRecord record;
    GuestStore store{record};
    PlayerProfile profile{store, &log};
    GameServerClient client{http, server.base(), [this] { return profile.modo; }, &scheduler, &log};
    ServerReplies replies{profile, log, {}};
};

}  // namespace gira::test
