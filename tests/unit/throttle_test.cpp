#include "auth/throttle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace mes::auth;
using namespace std::chrono_literals;

namespace {

const std::string kLocked30 = "账户已锁定，请30分钟后再试";
const std::string kTooMany = "尝试次数过多，账户已锁定30分钟";

class ThrottleTest : public ::testing::Test {
protected:
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1692848273s);
    LoginAttempts attempts{[this] { return now; }};

    void fail(const std::string& name, int times) {
        for (int i = 0; i < times; ++i) attempts.RecordLoginAttempt(name, false);
    }
    int count(const std::string& name) {
        auto info = attempts.entry(name);
        return info ? info->count : 0;
    }
};

}  // namespace

TEST_F(ThrottleTest, FifthFailureWithinWindowLocks) {
    fail("alice", 4);
    EXPECT_EQ(attempts.CheckLoginAttempts("alice"), std::make_pair(true, std::string()));
    now += 29min;
    fail("alice", 1);
    EXPECT_EQ(attempts.CheckLoginAttempts("alice"), std::make_pair(false, kLocked30));
}

TEST_F(ThrottleTest, FifthFailureAfterWindowSetsNoLockAndIsSwept) {
    fail("alice", 4);
    now += 30min + 1s;
    fail("alice", 1);
    EXPECT_FALSE(attempts.entry("alice"));
    EXPECT_TRUE(attempts.CheckLoginAttempts("alice").first);
    fail("alice", 1);
    EXPECT_EQ(count("alice"), 1);
}

TEST_F(ThrottleTest, FailureExactlyAtWindowEndStillLocks) {
    fail("alice", 4);
    now += 30min;
    fail("alice", 1);
    EXPECT_EQ(attempts.CheckLoginAttempts("alice"), std::make_pair(false, kLocked30));
}

TEST_F(ThrottleTest, SuccessForgetsTheFailures) {
    fail("alice", 3);
    attempts.RecordLoginAttempt("alice", true);
    EXPECT_FALSE(attempts.entry("alice"));
    fail("alice", 1);
    EXPECT_EQ(count("alice"), 1);
}

TEST_F(ThrottleTest, NamesDifferingInCaseCountSeparately) {
    fail("Alice", 5);
    EXPECT_FALSE(attempts.CheckLoginAttempts("Alice").first);
    EXPECT_TRUE(attempts.CheckLoginAttempts("alice").first);
    EXPECT_EQ(count("alice"), 0);
}

TEST_F(ThrottleTest, RemainingLockTimeIsRoundedLikePrintf) {
    fail("alice", 5);  // locked until now + 30 min
    struct Case {
        std::chrono::seconds elapsed;
        const char* expected;
    } cases[] = {{20s, "账户已锁定，请30分钟后再试"},
                 {30min - 29min - 40s, "账户已锁定，请30分钟后再试"},
                 {30min - 20s, "账户已锁定，请0分钟后再试"},
                 {30min - 1s, "账户已锁定，请0分钟后再试"}};
    auto lockedAt = now;
    for (const auto& c : cases) {
        now = lockedAt + c.elapsed;
        EXPECT_EQ(attempts.CheckLoginAttempts("alice").second, c.expected) << c.elapsed.count();
    }
}

TEST(RoundedMinutes, HalvesGoToTheEvenNeighbour) {
    struct Case {
        std::chrono::nanoseconds remaining;
        const char* expected;
    } cases[] = {{20s, "0"},    {29s, "0"},   {30s, "0"},      {31s, "1"},        {90s, "2"},
                 {150s, "2"},   {210s, "4"},  {29min + 40s, "30"}, {29min + 30s, "30"}, {28min + 30s, "28"},
                 {30min, "30"}, {1ns, "0"},   {30s + 1ns, "1"}};
    for (const auto& c : cases) EXPECT_EQ(roundedMinutes(c.remaining), c.expected) << c.remaining.count();
}

TEST_F(ThrottleTest, ExpiredLockIsRenewedByTheNextCheck) {
    fail("alice", 5);
    now += 31min;  // lock over; no failure since, so nothing swept the entry
    EXPECT_EQ(attempts.CheckLoginAttempts("alice"), std::make_pair(false, kTooMany));
    EXPECT_EQ(attempts.CheckLoginAttempts("alice"), std::make_pair(false, kLocked30));
    EXPECT_EQ(count("alice"), 5);
}

TEST_F(ThrottleTest, AnotherNamesFailureSweepsOldLockedEntries) {
    fail("alice", 5);
    now += 30min + 1s;
    EXPECT_FALSE(attempts.CheckLoginAttempts("alice").first);
    fail("bob", 1);
    EXPECT_EQ(attempts.CheckLoginAttempts("alice"), std::make_pair(true, std::string()));
    EXPECT_EQ(count("bob"), 1);
}

TEST(ThrottleConcurrency, LockingCheckKeepsAFailureRecordedMeanwhile) {
    // The clock is read between the check's shared read and its exclusive
    // write; record a failure there, as another request thread could.
    auto now = std::chrono::system_clock::time_point(1692848273s);
    LoginAttempts* table = nullptr;
    bool inject = false;
    LoginAttempts attempts([&] {
        if (inject) {
            inject = false;
            table->RecordLoginAttempt("alice", false);
        }
        return now;
    });
    table = &attempts;
    for (int i = 0; i < 5; ++i) attempts.RecordLoginAttempt("alice", false);
    now += 30min;  // the lock has just run out, the entry is not yet sweepable
    inject = true;
    EXPECT_EQ(attempts.CheckLoginAttempts("alice").second, kTooMany);
    ASSERT_TRUE(attempts.entry("alice"));
    EXPECT_EQ(attempts.entry("alice")->count, 6);
}

TEST(ThrottleConcurrency, ParallelFailuresAreAllCounted) {
    LoginAttempts attempts;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                attempts.RecordLoginAttempt("alice", false);
                (void)attempts.CheckLoginAttempts("alice");
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(attempts.entry("alice")->count, 2000);
}
