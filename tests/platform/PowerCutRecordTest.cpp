// A guest's career on the SQLite record with the power cut after every file operation it makes,
// each cut rebuilt several ways (unsynced writes kept, lost or torn): reopened, the record holds
// the state after a whole number of player actions, never less than the actions that had
// finished, and SQLite finds the file sound. GIRA_POWERCUT_SEED=N repeats a run.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/MemoryDebugLog.h"
#include "platform/sqlite/SqliteRecord.h"
#include "support/GuestCareer.h"
#include "support/PowerCut.h"
#include "support/RecordFiles.h"

namespace gira {
namespace {

namespace fs = std::filesystem;
using testing::freshRecordDir;
using testing::guestCareer;
using testing::integrityCheck;
using testing::kCareerSteps;
using testing::PowerCut;
using testing::powerCutSeed;
using testing::recordState;

TEST(PowerCut, TheRecordHoldsEveryFinishedActionAndNoHalfOne) {
    const std::uint64_t seed = powerCutSeed();
    const fs::path dir = freshRecordDir("power-cut");
    MemoryDebugLog log;
    std::vector<std::string> states;  // after 0, 1, ... whole actions
    {
        SqliteRecord record((dir / "reference.db").string(), log);
        states.push_back(recordState(record));
        guestCareer(record, [&](int) { states.push_back(recordState(record)); });
        ASSERT_EQ(states.size(), static_cast<std::size_t>(kCareerSteps) + 1);
    }

    const fs::path live = dir / "live";
    fs::create_directories(live);
    PowerCut& cut = PowerCut::watch(live);
    std::vector<std::size_t> doneAt(states.size(), 0);  // operations made when step n was done
    {
        SqliteRecord record((live / "scoreData.db").string(), log);
        guestCareer(record, [&](int step) { doneAt[static_cast<std::size_t>(step)] = cut.now(); });
    }
    cut.stop();
    ASSERT_TRUE(log.lines().empty()) << log.lines().front();
    const std::size_t total = cut.now();
    const PowerCut::Counts counts = cut.counts(total);
    ASSERT_GT(counts.syncs, static_cast<std::size_t>(kCareerSteps)) << "each action syncs";
    ASSERT_GT(counts.folderSyncs, 0u) << "the new log syncs its folder";

    constexpr int kVariants = 3;
    const fs::path image = dir / "image";
    for (std::size_t point = 0; point <= total; ++point) {
        std::size_t finished = 0;  // actions done before the cut
        while (finished + 1 < doneAt.size() && doneAt[finished + 1] <= point) ++finished;
        for (int variant = 0; variant < kVariants; ++variant) {
            const std::uint64_t imageSeed = seed * kVariants + static_cast<std::uint64_t>(variant);
            cut.image(point, imageSeed, image);
            const std::string where =
                "GIRA_POWERCUT_SEED=" + std::to_string(seed) + ": cut after " +
                std::to_string(point) + " of " + std::to_string(total) + " operations (variant " +
                std::to_string(variant) + "), during step " + std::to_string(finished + 1);
            std::string state;
            {
                MemoryDebugLog reopenLog;
                SqliteRecord reopened((image / "scoreData.db").string(), reopenLog);
                ASSERT_TRUE(reopened.keepsProgress()) << where;
                // Before the first action is done the file may not be a database yet.
                if (finished > 0) {
                    ASSERT_TRUE(reopened.movedAside().empty()) << where;
                }
                state = recordState(reopened);
            }
            const bool whole = state == states[finished] ||
                               (finished + 1 < states.size() && state == states[finished + 1]);
            ASSERT_TRUE(whole) << where << "\n  found:  " << state
                               << "\n  before: " << states[finished];
            ASSERT_EQ(integrityCheck((image / "scoreData.db").string()), "ok") << where;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gira
