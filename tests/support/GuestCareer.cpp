/*
 * Plays a fixed guest's career through scripts, leaving its results in the caller's record, and
 * turns such a record into text for comparison. guestCareer() reports nine numbered steps through
 * stepDone, so a caller can look at the record after each one.
 */
#include "support/GuestCareer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "levels/LevelInfo.h"
#include "platform/ValueJson.h"
#include "support/ShellFixture.h"

namespace gira::testing {

namespace {

// key + 3 skips "lvl", so "lvl1_2" taps mLvl1_2. The script starts on the tour and ends by going
// back to it, which lets levels follow one another. The key must be in the level table, as the
// pointer is not checked.
std::string playLevel(const char* key) {
    return std::string("tap mLvl") + (key + 3) + ".bJugar\nticks 7\ntap mMano.bVolar\nticks " +
           std::to_string(levelByKey(key)->resultsFrame - 1) + "\ntap bVolver";
}

}  // namespace

std::string recordState(const KeyValueRecord& record) {
    std::string state;
    for (const char* key :
         {"score", "fans", "cash", "items", "levels", "logros", "username", "guest"}) {
        const auto v = record.get(key);
        state += std::string(key) + "=" + (v ? toJson(*v) : std::string("-")) + " ";
    }
    return state;
}

void guestCareer(KeyValueRecord& record, const std::function<void(int)>& stepDone) {
    auto run = std::make_unique<ShellFixture>(&record);
    // ASSERT_EQ returns from this lambda only, so the steps after a failed script still run.
    const auto script = [&](const std::string& lines) {
        ASSERT_EQ(run->run(lines), 0) << lines << "\n" << run->err.str();
    };
    int step = 0;
    const auto done = [&] { stepDone(++step); };
    run->startToMenu1("EN");  // the seeding
    done();
    script("tap bSinRegEN\ntype tUser Ana\ntap bPlayAsGuest");
    done();
    script("tap bTour\nautoplay on");
    for (const char* level : {"lvl1_1", "lvl1_2", "lvl2_1", "lvl2_2"}) {
        script(playLevel(level));
        done();
    }
    // The levels come first because a new guest has no cash and guitar 2 costs 500.
    script("autoplay off\ngoto item2\ntap mCompra.bBuy");
    done();
    std::ifstream questions(std::string(GIRA_SOURCE_ASSETS) + "/QuizENG.txt", std::ios::binary);
    run->assets.overrides["QuizENG.txt"].assign(std::istreambuf_iterator<char>(questions), {});
    std::string quiz = "goto menuQuiz\ntap bQuiz\nwait 1000";
    for (int q = 0; q < 20; ++q) quiz += "\ntap bBut1.bOK\nwait 3000";  // every answer right
    script(quiz);
    done();
    // A new shell on the same record, as after a restart; script() holds run by reference and so
    // drives this one from here.
    run = std::make_unique<ShellFixture>(&record);
    run->startToMenu1("EN");
    script("tap bConRegEN\ntype tUser ana\ntype tPass pw\ntap bPlay");
    run->scriptedHttp.answer(0, "resultado=OK");
    script("net");
    done();
}

}  // namespace gira::testing
