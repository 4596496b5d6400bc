// A restless player: random taps on whatever is on screen, typed texts, waits and hardware keys,
// with server replies of every kind arriving late and in any order. The game must never crash,
// never refuse a tap on a control it shows, and keep its figures sane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/MemoryRecord.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

void collect(const Control& c, ControlKind kind, std::vector<std::string>& out) {
    for (const auto& child : c.children()) {
        if (!child->shown()) continue;
        if (child->kind() == kind) out.push_back(child->path());
        collect(*child, kind, out);
    }
}

const char* const kReplies[] = {
    "resultado=OK&session=abc",
    "resultado=Error",
    "writing=Ok",
    "writing=Error",
    "writing=userUsado",
    "score=12&fans=999&cash=5000&guitarra1=1&guitarra2=1&guitarra3=0&guitarra4=0&guitarra5=1"
    "&lvl1_1=1&lvl1_2=1&lvl2_1=1&lvl2_2=0&lvl3_1=0&lvl3_2=0&lvl2_3=0&logro1=1",
    "score=x&fans=&cash=-3",
    "username0=ana&score0=10&username1=%C3%B1&score2=7",
    "",
    "%zz=%zz",
};

const char* const kTexts[] = {"Ana",
                              "",
                              "a@b.com",
                              "x'); DROP TABLE--",
                              "ñandú €",
                              "  ",
                              "very long name very long name very long name"};

TEST(Monkey, RandomPlayNeverBreaksTheGame) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        };
        MemoryRecord record;  // kept across restarts, as the device's record is
        auto f = std::make_unique<ShellFixture>(&record);
        f->startToLanguage();
        for (int step = 0; step < 600; ++step) {
            if (f->shell.closed()) {  // closed by a button or the back key: launch again
                f = std::make_unique<ShellFixture>(&record);
                f->startToLanguage();
            }
            std::vector<std::string> buttons, fields;
            collect(f->shell.screen(), ControlKind::Button, buttons);
            collect(f->shell.screen(), ControlKind::TextField, fields);
            std::string line;
            const std::size_t roll = pick(100);
            if (roll < 60 && !buttons.empty()) {
                line = "tap " + buttons[pick(buttons.size())];
            } else if (roll < 70 && !fields.empty()) {
                line =
                    "type " + fields[pick(fields.size())] + " " + kTexts[pick(std::size(kTexts))];
            } else if (roll < 80) {
                line = "ticks " + std::to_string(1 + pick(48));
            } else if (roll < 85) {
                line = "wait " + std::to_string(100 * (1 + pick(30)));
            } else if (roll < 87) {
                line = pick(2) == 0 ? "key menu" : "key search";
            } else if (roll < 89) {
                line = pick(2) == 0 ? "autoplay on" : "autoplay off";
            } else if (roll < 90) {
                line = "key back";  // closes the app
            } else if (!f->scriptedHttp.requests.empty()) {
                // Some request, answered or not before, gets some reply.
                f->scriptedHttp.answer(pick(f->scriptedHttp.requests.size()),
                                       kReplies[pick(std::size(kReplies))]);
                line = "net";
            } else {
                line = "ticks 1";
            }
            const std::string where = f->screen();
            if (std::getenv("GIRA_MONKEY_TRACE") != nullptr) {
                std::fprintf(stderr, "%u %d %s: %s\n", seed, step, where.c_str(), line.c_str());
            }
            ASSERT_EQ(f->run(line), 0)
                << "seed " << seed << " step " << step << " on " << where << ": " << line << "\n"
                << f->err.str();
            ASSERT_FALSE(f->screen().empty());
            // A guest's figures come from the record and from play: always numbers.
            const auto& p = f->shell.profile();
            if (p.getModo() == PlayerProfile::kGuest) {
                EXPECT_FALSE(std::isnan(p.fans) || std::isnan(p.cash) || std::isnan(p.score_total))
                    << "seed " << seed << " step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace gira
