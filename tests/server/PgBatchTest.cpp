// PostgreSQL's writers commit many players' writes in one transaction: each write still lands
// exactly once, and a write that fails takes nothing of its own with it and spoils none of the
// others committed beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"

namespace gira::server::test {
namespace {

class PgBatch : public ::testing::Test {
  protected:
    void SetUp() override {
        db = TestStore::open("postgresql");
        if (!db) GTEST_SKIP() << "GIRA_TEST_PG is not set";
    }

    // An account with a session straight in the store.
    Caller account(const std::string& name) {
        Store& s = db->store();
        EXPECT_EQ(s.createAccount({name, name, name + "@example.com", name + "@example.com", "x"}),
                  Outcome::Ok);
        auto who = s.credentials(name);
        EXPECT_TRUE(who);
        const std::string token = std::string(32, 'a') + name;
        s.addSession(who ? who->playerId : 0, token, kNow + 3600, kNow);
        return Caller{name, token, kNow, std::nullopt};
    }

    int64_t scoreOf(const Caller& c) {
        Profile p;
        EXPECT_EQ(db->store().loadProfile(c, p), Outcome::Ok);
        return p.score;
    }

    static Play play(int64_t points) {
        Play p;
        p.score = points;
        p.fans = 1;
        p.cash = 1;
        return p;
    }

    // How each write sent at once ended: an outcome, or the failure's text.
    struct Ended {
        std::optional<Outcome> outcome;
        std::string failure;
    };

    // The writes handed over together, so the writers take them in few batches.
    std::vector<Ended> sendTogether(const std::vector<std::pair<Caller, Play>>& writes) {
        std::vector<std::promise<Ended>> ends(writes.size());
        std::vector<std::future<Ended>> waits;
        for (auto& e : ends) waits.push_back(e.get_future());
        for (size_t i = 0; i < writes.size(); ++i) {
            db->store().saveScoreAsync(
                writes[i].first, writes[i].second,
                [&end = ends[i]](Outcome o, const std::exception_ptr& failed) {
                    Ended e;
                    if (failed) {
                        try {
                            std::rethrow_exception(failed);
                        } catch (const std::exception& ex) {
                            e.failure = ex.what();
                        }
                    } else {
                        e.outcome = o;
                    }
                    end.set_value(e);
                });
        }
        std::vector<Ended> out;
        for (auto& w : waits) out.push_back(w.get());
        return out;
    }

    static constexpr int64_t kNow = 1'800'000'000;
    std::unique_ptr<TestStore> db;
};

// One player's total is near the largest a row holds, so its next save fails in the database
// (out of range) in the middle of the others: with a request id, by the session's statement,
// and without a session, by the statements run one by one.
TEST_F(PgBatch, AFailingWriteSpoilsNoneOfItsBatchAndKeepsNothingOfItsOwn) {
    const int64_t nearTop = std::numeric_limits<int64_t>::max() - 10;
    for (bool withSession : {true, false}) {
        SCOPED_TRACE(withSession ? "with a session" : "without a session");
        const std::string tag = withSession ? "s" : "n";
        Caller full = account("full" + tag);
        ASSERT_EQ(db->store().saveScore(full, play(nearTop)), Outcome::Ok);
        if (!withSession) full.tokenHash.reset();
        full.requestId = std::string(32, '1');

        constexpr int kOthers = 24;
        std::vector<Caller> others;
        std::vector<std::pair<Caller, Play>> writes;
        for (int i = 0; i < kOthers; ++i) {
            others.push_back(account("other" + tag + std::to_string(i)));
            Caller c = others.back();
            c.requestId = std::string(31, '2') + std::to_string(i % 10);
            writes.emplace_back(c, play(100 + i));
            if (i == kOthers / 2) writes.emplace_back(full, play(100));
        }
        const std::vector<Ended> ends = sendTogether(writes);
        for (size_t i = 0; i < writes.size(); ++i) {
            if (writes[i].first.nameKey == full.nameKey) {
                EXPECT_FALSE(ends[i].outcome);
                EXPECT_NE(ends[i].failure.find("out of range"), std::string::npos)
                    << ends[i].failure;
            } else {
                EXPECT_EQ(ends[i].outcome, Outcome::Ok) << ends[i].failure;
            }
        }
        for (int i = 0; i < kOthers; ++i) {
            EXPECT_EQ(scoreOf(others[static_cast<size_t>(i)]), 100 + i);
        }
        // Nothing of the failed write was kept, its request id neither: the same id with a
        // play that fits is a new write.
        Caller reader = full;
        reader.requestId.reset();
        if (!withSession) reader.tokenHash.reset();
        EXPECT_EQ(scoreOf(reader), nearTop);
        EXPECT_EQ(db->store().saveScore(full, play(5)), Outcome::Ok);
        EXPECT_EQ(scoreOf(reader), nearTop + 5);
        EXPECT_EQ(db->store().saveScore(full, play(5)), Outcome::Ok);  // a repeat of that id
        EXPECT_EQ(scoreOf(reader), nearTop + 5);
    }
}

// Writes of one player in one batch apply in the order they came, each seeing the one before:
// its pace rule holds inside a batch as across batches.
TEST_F(PgBatch, OnePlayersWritesInOneBatchTakeTurns) {
    Caller c = account("pacer");
    std::vector<std::pair<Caller, Play>> writes;
    constexpr int64_t kLength = 60'000'000;
    // Ends one length apart (kept), then one too soon after the last (refused), then a repeat
    // of the first id (its first outcome, nothing applied).
    const int64_t ends[] = {kLength, 2 * kLength, 2 * kLength + 1, 3 * kLength};
    for (size_t i = 0; i < std::size(ends); ++i) {
        Caller w = c;
        w.requestId = std::string(31, '3') + std::to_string(i);
        Play p = play(10);
        p.pace = PaceClaim{ends[i], kLength};
        writes.emplace_back(w, p);
    }
    writes.push_back(writes.front());
    const std::vector<Ended> got = sendTogether(writes);
    const Outcome want[] = {Outcome::Ok, Outcome::Ok, Outcome::TooSoon, Outcome::Ok, Outcome::Ok};
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].outcome, want[i]) << i;
    EXPECT_EQ(scoreOf(c), 30);
}

}  // namespace
}  // namespace gira::server::test
