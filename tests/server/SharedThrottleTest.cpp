// Two servers on one PostgreSQL database share the login throttle's counts: a guesser gets no
// more tries by spreading them over the servers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Harness.h"

namespace gira::server::test {
namespace {

class SharedThrottle : public ::testing::Test {
  protected:
    void SetUp() override {
        db = TestStore::open("postgresql");
        if (!db) GTEST_SKIP() << "GIRA_TEST_PG is not set";
        second = openStore(db->location());  // another server's store on the same database
    }
    void start(ThrottleLimits limits) {
        ApiConfig api;
        api.throttle = limits;
        a = std::make_unique<TestServer>(db->store(), api);
        b = std::make_unique<TestServer>(*second, api);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        second.reset();
        db.reset();
    }
    std::string loginReply(const TestServer& s, const std::string& name, const std::string& pass) {
        return s.post("validateUserDBmd5.php", {{"username", name}, {"pass", pass}})
            .var("resultado");
    }
    std::unique_ptr<TestStore> db;
    std::unique_ptr<Store> second;
    std::unique_ptr<TestServer> a, b;
};

TEST_F(SharedThrottle, FailuresOnEitherServerCountForTheName) {
    start({3, 100, std::chrono::seconds(900)});
    ASSERT_EQ(a->registerUser("target", "right", "t@example.com"), "Ok");
    EXPECT_EQ(loginReply(*a, "target", "guess1"), "Error");
    EXPECT_EQ(loginReply(*b, "target", "guess2"), "Error");
    EXPECT_EQ(loginReply(*a, "TARGET", "guess3"), "Error");
    // Three failures in all: both servers now refuse even the right password.
    EXPECT_EQ(loginReply(*b, "target", "right"), "Throttled");
    EXPECT_EQ(loginReply(*a, "target", "right"), "Throttled");
}

TEST_F(SharedThrottle, FailuresOnEitherServerCountForTheAddress) {
    start({100, 4, std::chrono::seconds(900)});
    ASSERT_EQ(a->registerUser("bystander", "right", "b@example.com"), "Ok");
    EXPECT_EQ(loginReply(*a, "ghost1", "x"), "Error");
    EXPECT_EQ(loginReply(*b, "ghost2", "x"), "Error");
    EXPECT_EQ(loginReply(*a, "ghost3", "x"), "Error");
    EXPECT_EQ(loginReply(*b, "ghost4", "x"), "Error");
    EXPECT_EQ(loginReply(*a, "bystander", "right"), "Throttled");
    EXPECT_EQ(loginReply(*b, "bystander", "right"), "Throttled");
}

TEST_F(SharedThrottle, ARightPasswordOnOneServerClearsTheNameOnBoth) {
    start({3, 100, std::chrono::seconds(900)});
    ASSERT_EQ(a->registerUser("forgetful", "right", "f@example.com"), "Ok");
    EXPECT_EQ(loginReply(*a, "forgetful", "wrong1"), "Error");
    EXPECT_EQ(loginReply(*a, "forgetful", "wrong2"), "Error");
    EXPECT_EQ(loginReply(*b, "forgetful", "right"), "OK");
    EXPECT_EQ(loginReply(*a, "forgetful", "wrong3"), "Error");
    EXPECT_EQ(loginReply(*b, "forgetful", "wrong4"), "Error");
    EXPECT_EQ(loginReply(*a, "forgetful", "right"), "OK");
}

TEST_F(SharedThrottle, AttemptsBeingCheckedOnAnyServerCount) {
    const ThrottleLimits limits{2, 100, std::chrono::seconds(900)};
    auto one = db->store().sharedThrottle(limits);
    auto two = second->sharedThrottle(limits);
    ASSERT_TRUE(one && two);
    const auto now = Throttle::Clock::now();
    EXPECT_TRUE(one->admit("n", "10.0.0.1", now));
    EXPECT_TRUE(two->admit("n", "10.0.0.2", now));
    EXPECT_FALSE(one->admit("n", "10.0.0.3", now));  // two still being checked
    two->abandoned("n", "10.0.0.2");
    EXPECT_TRUE(one->admit("n", "10.0.0.3", now));
    one->failed("n", "10.0.0.1", now);
    one->succeeded("n", "10.0.0.3");  // clears the name's failures
    EXPECT_TRUE(two->admit("n", "10.0.0.4", now));
    EXPECT_TRUE(one->admit("n", "10.0.0.5", now));
    EXPECT_FALSE(two->admit("n", "10.0.0.6", now));
}

TEST(SqliteThrottle, StaysInTheServerProcess) {
    auto db = TestStore::open("sqlite");
    EXPECT_EQ(db->store().sharedThrottle(ThrottleLimits{}), nullptr);
}

}  // namespace
}  // namespace gira::server::test
