// When a page that failed is tried again, and what a view does when its page keeps crashing.

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "shell/crash_policy.hpp"
#include "shell/retry_schedule.hpp"

namespace shell {
namespace {

using std::chrono::seconds;

// Takes the schedule by reference because asking for a delay advances it: a second call carries on
// where the first stopped.
std::vector<long> delays(RetrySchedule& schedule, int count) {
  std::vector<long> seen;
  seen.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    seen.push_back(static_cast<long>(schedule.next_delay().count()));
  return seen;
}

// The delay doubles from 2 seconds; after 32 it would be 64, which is cut to 60 and stays there.
TEST(RetrySchedule, WaitsLongerAfterEachFailureUpToAMinute) {
  RetrySchedule schedule;
  EXPECT_EQ(delays(schedule, 8), (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
}

TEST(RetrySchedule, StartsOverAfterASuccess) {
  RetrySchedule schedule;
  // Called only to advance the schedule through 2, 4, 8 and 16. Without the reset the next delay
  // would be 32.
  delays(schedule, 4);
  schedule.reset();
  EXPECT_EQ(delays(schedule, 3), (std::vector<long>{2, 4, 8}));
}

using Decision = CrashPolicy::Decision;

struct CrashCase {
  const char* name;
  std::vector<int> crash_seconds;  // when the page's process died, from the start
  std::vector<Decision> expected;
};

class CrashDecisions : public ::testing::TestWithParam<CrashCase> {};

// One policy lives through all crashes of a case, since each decision depends on the earlier ones.
// Times are passed in, so the test never sleeps.
TEST_P(CrashDecisions, ReloadOnceThenWaitForTheUser) {
  const CrashCase& c = GetParam();
  CrashPolicy policy;
  // Second 0 of a case lies an hour past the clock's epoch, so no crash time equals a
  // default-constructed time point.
  const auto start = CrashPolicy::Clock::time_point{} + std::chrono::hours(1);
  std::vector<Decision> decisions;
  for (const int at : c.crash_seconds)
    decisions.push_back(policy.crashed(start + seconds(at)));
  EXPECT_EQ(decisions, c.expected) << c.name;
}

// The limit is a gap of 60 seconds: 59 after a reload means waiting, while exactly 60 already
// earns another reload. Once waiting, time no longer helps: in the last case the third crash comes
// 3990 seconds after the second and the answer is still to wait.
INSTANTIATE_TEST_SUITE_P(
    Table, CrashDecisions,
    ::testing::Values(CrashCase{"one crash", {0}, {Decision::reload}},
                      CrashCase{"six crashes a second apart",
                                {0, 1, 2, 3, 4, 5},
                                {Decision::reload, Decision::wait_for_user, Decision::wait_for_user,
                                 Decision::wait_for_user, Decision::wait_for_user, Decision::wait_for_user}},
                      CrashCase{"a second crash just inside the minute",
                                {0, 59},
                                {Decision::reload, Decision::wait_for_user}},
                      CrashCase{"crashes more than a minute apart",
                                {0, 60, 125, 300},
                                {Decision::reload, Decision::reload, Decision::reload, Decision::reload}},
                      CrashCase{"waiting lasts however long it takes",
                                {0, 10, 4000},
                                {Decision::reload, Decision::wait_for_user, Decision::wait_for_user}}));

// The crash at second 2 follows another by one second, yet gets a reload, so the user's reload
// must clear the remembered crash as well as the waiting state. The crash at second 3 shows that
// this buys one automatic reload, not more.
TEST(CrashPolicy, AReloadTheUserAsksForMakesTheNextCrashAFirstOne) {
  CrashPolicy policy;
  const auto now = CrashPolicy::Clock::time_point{} + std::chrono::hours(1);
  EXPECT_EQ(policy.crashed(now), Decision::reload);
  EXPECT_EQ(policy.crashed(now + seconds(1)), Decision::wait_for_user);
  EXPECT_TRUE(policy.waiting_for_user());
  policy.user_reloaded();
  EXPECT_FALSE(policy.waiting_for_user());
  EXPECT_EQ(policy.crashed(now + seconds(2)), Decision::reload);
  EXPECT_EQ(policy.crashed(now + seconds(3)), Decision::wait_for_user);
}

}  // namespace
}  // namespace shell
