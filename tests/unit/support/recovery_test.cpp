// When a page that failed is tried again, which failures the window's own page stands in for,
// and what a view does when its page keeps crashing.

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "policies/crash_policy.hpp"
#include "policies/load_failure.hpp"
#include "policies/retry_schedule.hpp"

namespace shell {
namespace {

using std::chrono::seconds;

// Checks the recovery rules on plain values, with no page and no real clock: a retry schedule is
// asked for delays, a failed load is mapped to an outcome, and a crash policy is fed invented
// times. The schedule and the crash policy carry state from call to call, so each test builds its
// own object and the order of calls within it matters. The load outcome comes from a single call
// per table row. Both tables print the row's name on a mismatch, which is the quickest way to find
// the broken row.
std::vector<long> delays(RetrySchedule& schedule, int count) {
  std::vector<long> seen;
  // A negative count would become a huge size here and make reserve throw, so callers must pass
  // zero or more.
  seen.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    seen.push_back(static_cast<long>(schedule.next_delay().count()));
  return seen;
}

TEST(RetrySchedule, WaitsLongerAfterEachFailureUpToAMinute) {
  RetrySchedule schedule;
  // The wait doubles from 2 to 32; the next doubling would give 64 and is held at 60. Asking for
  // eight delays shows that the cap lasts instead of starting over.
  EXPECT_EQ(delays(schedule, 8), (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
}

TEST(RetrySchedule, StartsOverAfterASuccess) {
  RetrySchedule schedule;
  // These four calls use up 2, 4, 8 and 16. Without the reset the next three would be 32, 60 and
  // 60, so the check below can pass only if the schedule really went back to its start.
  delays(schedule, 4);
  schedule.reset();
  EXPECT_EQ(delays(schedule, 3), (std::vector<long>{2, 4, 8}));
}

struct FailureCase {
  const char* name;
  // Rows fill this by position: the cause, whether the address is the own site, whether a newer
  // load came after, and what the view was showing. The two flags are both bool, so swapping them
  // still compiles and tests a different case.
  FailedLoad load;
  FailureOutcome expected;
};

class FailureOutcomes : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureOutcomes, OnlyAnUnreachableOwnSiteGetsTheWindowsPage) {
  const FailureCase& c = GetParam();
  EXPECT_EQ(outcome_of(c.load), c.expected) << c.name;
}

using enum FailureCause;
using enum FailureOutcome;

// With a newer load, the rows expect keep_page even for a foreign site. Without one, a foreign
// failure gives engine_page, and for the own site the cause decides. There bad_answer also depends
// on what is shown: over site_page the page stays, while over nothing or own_page the outcome is
// engine_page.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureOutcomes,
    ::testing::Values(
        FailureCase{"own site refused, nothing shown yet",
                    {unreachable, true, false, Shown::nothing},
                    unreachable_page},
        FailureCase{"own site reset from a page of it",
                    {unreachable, true, false, Shown::site_page},
                    unreachable_page},
        FailureCase{
            "own site's retry failed again", {unreachable, true, false, Shown::own_page}, unreachable_page},
        FailureCase{"own site silent", {no_answer, true, false, Shown::site_page}, unreachable_page},
        FailureCase{"another site unreachable", {unreachable, false, false, Shown::site_page}, engine_page},
        FailureCase{"another site silent", {no_answer, false, false, Shown::nothing}, engine_page},
        FailureCase{"a blocked foreign load", {replaced, false, false, Shown::site_page}, engine_page},
        FailureCase{"a download took over", {replaced, true, false, Shown::site_page}, engine_page},
        FailureCase{"unreadable headers from a page of the site",
                    {bad_answer, true, false, Shown::site_page},
                    keep_page},
        FailureCase{
            "unreadable headers at the first load", {bad_answer, true, false, Shown::nothing}, engine_page},
        FailureCase{
            "unreadable headers for a retry", {bad_answer, true, false, Shown::own_page}, engine_page},
        FailureCase{"a failed retry a sign-in load came after",
                    {unreachable, true, true, Shown::own_page},
                    keep_page},
        FailureCase{
            "a silent load a newer one came after", {no_answer, true, true, Shown::site_page}, keep_page},
        FailureCase{"a foreign failure a newer load came after",
                    {unreachable, false, true, Shown::site_page},
                    keep_page}));

using Decision = CrashPolicy::Decision;

struct CrashCase {
  const char* name;
  std::vector<int> crash_seconds;  // when the page's process died, from the start
  // One decision per crash, in the same order. The vectors are compared whole, so a row whose
  // lists differ in length fails.
  std::vector<Decision> expected;
};

class CrashDecisions : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashDecisions, ReloadOnceThenWaitForTheUser) {
  const CrashCase& c = GetParam();
  // One policy lives through the whole row, because each decision depends on the crashes before
  // it.
  CrashPolicy policy;
  const auto start = CrashPolicy::Clock::time_point{} + std::chrono::hours(1);
  std::vector<Decision> decisions;
  for (const int at : c.crash_seconds)
    decisions.push_back(policy.crashed(start + seconds(at)));
  EXPECT_EQ(decisions, c.expected) << c.name;
}

// The limit lies at a gap of exactly 60 seconds: a crash at 59 waits, while one at 60 is reloaded
// again. In the last row the crash at 10 starts the wait, and the one at 4000 still waits although
// 3990 seconds have passed, since time alone does not end it.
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

TEST(CrashPolicy, AReloadTheUserAsksForMakesTheNextCrashAFirstOne) {
  CrashPolicy policy;
  const auto now = CrashPolicy::Clock::time_point{} + std::chrono::hours(1);
  EXPECT_EQ(policy.crashed(now), Decision::reload);
  EXPECT_EQ(policy.crashed(now + seconds(1)), Decision::wait_for_user);
  EXPECT_TRUE(policy.waiting_for_user());
  policy.user_reloaded();
  EXPECT_FALSE(policy.waiting_for_user());
  // This crash comes one second after the previous one and still gets a reload, so user_reloaded()
  // has to forget the earlier crash as well as end the waiting. The crash after it shows that the
  // limit applies again.
  EXPECT_EQ(policy.crashed(now + seconds(2)), Decision::reload);
  EXPECT_EQ(policy.crashed(now + seconds(3)), Decision::wait_for_user);
}

}  // namespace
}  // namespace shell
