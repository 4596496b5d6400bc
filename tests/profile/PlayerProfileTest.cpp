#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "platform/Flags.h"
#include "platform/headless/MemoryRecord.h"
#include "profile/PlayerProfile.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

struct FlagCase {
    Value value;
    bool set;
    bool clear;
};

class FlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagTest, ComparesLoosely) {
    EXPECT_EQ(flagSet(GetParam().value), GetParam().set);
    EXPECT_EQ(flagClear(GetParam().value), GetParam().clear);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FlagTest,
    ::testing::Values(FlagCase{Value(1.0), true, false}, FlagCase{Value("1"), true, false},
                      FlagCase{Value(0.0), false, true}, FlagCase{Value("0"), false, true},
                      FlagCase{Value(""), false, false}, FlagCase{Value("1 "), false, false},
                      FlagCase{Value(2.0), false, false},
                      FlagCase{Value(Value::List{}), false, false}));

struct ProfileFixture : ::testing::Test {
    MemoryRecord record;
    GuestStore store{record};
    PlayerProfile profile{store};
};

TEST_F(ProfileFixture, FirstLaunchSeedsTypedDefaultsAndKeepsPresentValues) {
    profile.seedRecord();
    EXPECT_EQ(*record.get("score"), Value(0.0));
    EXPECT_EQ(*record.get("items"), Value(Value::List{"1", "0", "0", "0", "0"}));
    EXPECT_EQ(record.get("levels")->list().size(), static_cast<std::size_t>(kLevelCount));
    EXPECT_EQ(record.get("logros")->list().size(), static_cast<std::size_t>(kAchievementCount));
    EXPECT_FALSE(record.get("username"));
    EXPECT_FALSE(record.get("guest"));

    // A non-number figure is replaced; a list that is present stays, whatever it holds.
    record.put("fans", Value("lots"));
    record.put("cash", Value(250.0));
    record.put("levels", Value(Value::List{Value(1.0), "0"}));
    profile.seedRecord();
    EXPECT_EQ(*record.get("fans"), Value(0.0));
    EXPECT_EQ(*record.get("cash"), Value(250.0));
    EXPECT_EQ(*record.get("levels"), Value(Value::List{Value(1.0), "0"}));
}

TEST_F(ProfileFixture, GuestWritesThroughAndAccountWritesNothing) {
    profile.setModo(PlayerProfile::kGuest);
    profile.putCash(-500);
    EXPECT_EQ(profile.getCash(), -500);  // never clamped
    EXPECT_EQ(*record.get("cash"), Value(-500.0));
    // The last level and the last achievement.
    const LevelInfo& last = levelTable().back();
    const auto lastLevel = static_cast<std::size_t>(last.number - 1);
    const auto lastLogro = static_cast<std::size_t>(kAchievementCount - 1);
    profile.levelCompleted(last.key);
    EXPECT_EQ(profile.getLevels()[lastLevel], Value(1.0));
    EXPECT_EQ(record.get("levels")->list()[lastLevel], Value(1.0));
    profile.putLogro(kAchievementCount);
    EXPECT_EQ(record.get("logros")->list()[lastLogro], Value(1.0));

    MemoryRecord other;
    GuestStore otherStore(other);
    PlayerProfile account(otherStore);
    std::vector<int> uploaded;
    account.uploadLogros = [&](int n) { uploaded.push_back(n); };
    account.putScore(70);
    account.putLogro(kAchievementCount);
    account.levelCompleted("lvl1_1");
    EXPECT_EQ(uploaded, std::vector<int>{kAchievementCount});
    EXPECT_EQ(other.writes, 0);
    EXPECT_EQ(account.getLogros()[lastLogro], Value(1.0));
}

// A player action is kept whole: its writes commit once, nested actions join it, and an action
// that throws leaves the profile and the record as they stood before it.
TEST_F(ProfileFixture, AnActionCommitsOnceAndOneThatThrowsChangesNothing) {
    profile.seedRecord();
    profile.setModo(PlayerProfile::kGuest);
    const int commits = record.commits;
    profile.asOneAction([&] {
        profile.compraItem(3);
        profile.asOneAction([&] { profile.putCash(-700); });
        EXPECT_TRUE(record.inBatch());
    });
    EXPECT_EQ(record.commits - commits, 1);
    EXPECT_FALSE(record.inBatch());
    EXPECT_EQ(*record.get("cash"), Value(-700.0));
    EXPECT_EQ(record.get("items")->list()[2], Value(1.0));

    EXPECT_THROW(profile.asOneAction([&] {
        profile.putFans(75);
        profile.putLogro(1);
        throw std::runtime_error("half way");
    }),
                 std::runtime_error);
    EXPECT_EQ(record.commits - commits, 1);
    EXPECT_FALSE(record.inBatch());
    EXPECT_EQ(profile.fans, 0);
    EXPECT_EQ(profile.logros[0], Value("0"));
    EXPECT_EQ(*record.get("fans"), Value(0.0));
    EXPECT_EQ(record.get("logros")->list()[0], Value("0"));
    EXPECT_EQ(profile.cash, -700);
}

// The seeding of a first launch is one action.
TEST_F(ProfileFixture, FirstLaunchSeedingIsOneCommit) {
    profile.seedRecord();
    EXPECT_EQ(record.commits, 1);
    EXPECT_EQ(record.writes, 6);
    profile.seedRecord();
    EXPECT_EQ(record.commits, 1);  // nothing missing: nothing written
}

TEST_F(ProfileFixture, LoadCopiesTheRecordsListsAndMissingFiguresReadAsNotANumber) {
    record.put("items", Value(Value::List{"1", Value(1.0), "0", "0", "0"}));
    record.put("score", Value(120.0));
    profile.loadFromRecord();
    EXPECT_EQ(profile.getItems()[1], Value(1.0));
    EXPECT_EQ(profile.score_total, 120);
    EXPECT_TRUE(std::isnan(profile.fans));
    // The profile and the record never share a list.
    profile.compraItem(3);
    EXPECT_EQ(record.get("items")->list()[2], Value("0"));
}

TEST(GuestPlay, NameIsStoredOnceAndOneGuestPerDevice) {
    MemoryRecord record;
    {
        ShellFixture f(&record);
        f.startAsGuest("Ana");
        EXPECT_EQ(*record.get("guest"), Value("Ana"));
        f.shell.profile().putFans(30);
    }
    {
        ShellFixture f(&record);
        f.startToMenu1();
        f.run("tap bSinReg");
        EXPECT_EQ(f.text("tUser"), "Ana");  // offered again
        f.run("type tUser Bea\ntap bPlayAsGuest");
        EXPECT_EQ(f.shell.getUser(), "Bea");
        EXPECT_EQ(f.shell.profile().fans, 30);  // same guest figures
        EXPECT_EQ(f.text("tFans"), "30");
        EXPECT_EQ(*record.get("guest"), Value("Ana"));  // never replaced
    }
}

TEST(GuestPlay, EmptyNameIsAcceptedAndStaysTheStoredName) {
    MemoryRecord record;
    ShellFixture f(&record);
    f.startToMenu1();
    f.run("tap bSinReg\ntap bPlayAsGuest");
    EXPECT_EQ(f.screen(), "menu2");
    EXPECT_EQ(f.shell.getModo(), 1);
    EXPECT_EQ(*record.get("guest"), Value(""));
}

TEST(GuestPlay, MenuOneResetsTheProfileOnEveryEntry) {
    ShellFixture f;
    f.startToMenu1();
    f.run("tap bSinReg\ntype tUser Ana");
    f.shell.profile().fans = 99;
    f.shell.profile().setModo(1);
    f.run("tap bVolver");
    EXPECT_EQ(f.screen(), "menu1");
    EXPECT_EQ(f.shell.profile().fans, 0);
    EXPECT_EQ(f.shell.getModo(), 0);
    EXPECT_EQ(f.shell.getUser(), "");
}

TEST(GuestPlay, AnAccountsProgressNeverReachesTheRecord) {
    MemoryRecord record;
    ShellFixture f(&record);
    f.startToMenu1();
    const int writes = record.writes;
    // An account run: mode 0, changes only in memory.
    f.shell.profile().putUser("cuenta");
    f.shell.profile().putScore(500);
    f.shell.profile().levelCompleted("lvl1_1");
    f.shell.gotoScreen(screen::kMenu2);
    EXPECT_EQ(record.writes, writes);
    EXPECT_EQ(*record.get("score"), Value(0.0));
    EXPECT_EQ(f.text("tScore"), "500");
}

}  // namespace
}  // namespace gira
