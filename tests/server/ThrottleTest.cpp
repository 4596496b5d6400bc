// The login throttle on its own clock: a sliding window per name and per address, and attempts
// being checked counted against the limit.
#include <gtest/gtest.h>

#include "auth/LoginThrottle.h"

namespace gira::server {
namespace {

using Clock = LoginThrottle::Clock;
using std::chrono::seconds;

const Clock::time_point t0{};

// One whole attempt: admitted, then failed.
bool failOnce(LoginThrottle& t, const std::string& name, const std::string& address,
              Clock::time_point at) {
    if (!t.admit(name, address, at)) return false;
    t.failed(name, address, at);
    return true;
}

TEST(LoginThrottle, EachFailureCountsForFifteenMinutesFromWhenItHappened) {
    LoginThrottle t(ThrottleLimits{5, 50, seconds(900)});
    ASSERT_TRUE(failOnce(t, "ana", "a", t0));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(failOnce(t, "ana", "a", t0 + seconds(840)));
    EXPECT_TRUE(t.blocked("ana", "a", t0 + seconds(840)));
    // The first failure has aged out: one more guess, not a fresh five.
    EXPECT_TRUE(failOnce(t, "ana", "a", t0 + seconds(905)));
    EXPECT_FALSE(failOnce(t, "ana", "a", t0 + seconds(905)));
    EXPECT_TRUE(t.blocked("ana", "a", t0 + seconds(1739)));
    EXPECT_FALSE(t.blocked("ana", "a", t0 + seconds(1740)));  // only the one at 905 is left
    EXPECT_FALSE(t.blocked("bea", "a", t0 + seconds(905)));   // other names are not held
}

TEST(LoginThrottle, AttemptsBeingCheckedCountUntilTheyEnd) {
    LoginThrottle t(ThrottleLimits{5, 50, seconds(900)});
    // A burst: five are admitted before any has been answered; the sixth is refused.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(t.admit("ana", "a", t0)) << i;
    EXPECT_FALSE(t.admit("ana", "a", t0));
    EXPECT_TRUE(t.blocked("ana", "a", t0));
    // One whose check could not be made gives its place back.
    t.abandoned("ana", "a");
    EXPECT_TRUE(t.admit("ana", "a", t0));
    for (int i = 0; i < 5; ++i) t.failed("ana", "a", t0);
    EXPECT_FALSE(t.admit("ana", "a", t0 + seconds(899)));
    // A right password (admitted before the failures) clears the name.
    LoginThrottle u(ThrottleLimits{2, 50, seconds(900)});
    ASSERT_TRUE(u.admit("ana", "a", t0));
    ASSERT_TRUE(failOnce(u, "ana", "a", t0));
    u.succeeded("ana", "a");
    EXPECT_TRUE(failOnce(u, "ana", "a", t0));
    EXPECT_TRUE(failOnce(u, "ana", "a", t0));
    EXPECT_FALSE(u.admit("ana", "a", t0));
}

TEST(LoginThrottle, AnAddressIsHeldAcrossNames) {
    LoginThrottle t(ThrottleLimits{5, 3, seconds(900)});
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(failOnce(t, name, "10.0.0.1", t0));
    EXPECT_FALSE(t.admit("d", "10.0.0.1", t0));
    EXPECT_TRUE(t.admit("d", "10.0.0.2", t0));
}

}  // namespace
}  // namespace gira::server
