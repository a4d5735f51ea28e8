/*
 * Replays timed sequences of attempts against one HandOffBudget and checks each answer in turn.
 * The budget reads its time from a function given by the test, so a minute passes by assigning a
 * variable and nothing sleeps. Each case is a list of attempts, mostly five admitted ones from
 * five_at() extended by with(), and every answer depends on the attempts before it in the same
 * list.
 */
#include "policy/hand_off_budget.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace uxa {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// One call to admit() and the answer it must give. Times are offsets from the start of the case,
// not gaps between attempts, so they must not decrease within a list.
struct Attempt {
  milliseconds at;  // since the first attempt
  bool user_gesture;
  bool admitted;
};

struct BudgetCase {
  const char* name;
  std::vector<Attempt> attempts;
};

// The case name serves as the test name; the attempts run in list order.
class Budget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(Budget, AdmitsFiveScriptedHandOffsInAnyMinuteAndEveryGesture) {
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  milliseconds now{0};
  // The lambda holds `now` by reference, so the budget sees each new time without being rebuilt.
  // It is made once per case, because the count has to carry over from one attempt to the next.
  HandOffBudget budget([&] { return start + now; });
  for (std::size_t i = 0; i < GetParam().attempts.size(); ++i) {
    const Attempt& attempt = GetParam().attempts[i];
    // The clock must move before admit() is called, since the budget reads it to decide which
    // earlier hand-offs still count.
    now = attempt.at;
    EXPECT_EQ(budget.admit(attempt.user_gesture), attempt.admitted)
        << "attempt " << i << " at " << now.count() << " ms";
  }
}

// Names for the user_gesture flag, to keep the tables below readable.
constexpr bool kScript = false;
constexpr bool kUser = true;

// Five scripted attempts at the given times, all admitted.
std::vector<Attempt> five_at(std::initializer_list<int> seconds_list) {
  // For example, five_at({0, 13}) would give two attempts at 0 s and 13 s: the length comes from
  // the list, and the callers here pass five.
  std::vector<Attempt> attempts;
  for (const int at : seconds_list)
    attempts.push_back({seconds(at), kScript, true});
  return attempts;
}

// The first list is taken by value, so the additions go to a copy of the caller's attempts.
std::vector<Attempt> with(std::vector<Attempt> attempts, std::initializer_list<Attempt> more) {
  attempts.insert(attempts.end(), more);
  return attempts;
}

// A hand-off holds its place for exactly 60 s: at 59,999 ms it still counts, at 60,000 ms it does
// not. In refusals_are_not_counted, 0 to 4 s fill the five places and 10 s and 59 s are refused.
// At 60 s the one from 0 s has left, so one attempt passes and the next fails; at 61 s the one
// from 1 s leaves. Had refusals been counted, those places would still be taken. In
// spread_out_never_runs_dry, at 65 s only 13, 26, 39 and 52 remain, which leaves one place.
INSTANTIATE_TEST_SUITE_P(
    Cases, Budget,
    ::testing::Values(BudgetCase{"sixth_within_the_minute_refused",
                                 with(five_at({0, 0, 0, 0, 0}), {{seconds(1), kScript, false}})},
                      BudgetCase{"refusals_are_not_counted",
                                 with(five_at({0, 1, 2, 3, 4}), {{seconds(10), kScript, false},
                                                                 {seconds(59), kScript, false},
                                                                 {seconds(60), kScript, true},
                                                                 {seconds(60), kScript, false},
                                                                 {seconds(61), kScript, true}})},
                      BudgetCase{"the_oldest_frees_its_place_a_minute_later",
                                 with(five_at({0, 0, 0, 0, 0}), {{milliseconds(59'999), kScript, false},
                                                                 {seconds(60), kScript, true},
                                                                 {seconds(60), kScript, true},
                                                                 {seconds(60), kScript, true},
                                                                 {seconds(60), kScript, true},
                                                                 {seconds(60), kScript, true},
                                                                 {seconds(60), kScript, false}})},
                      BudgetCase{"spread_out_never_runs_dry",
                                 with(five_at({0, 13, 26, 39, 52}), {{seconds(65), kScript, true},
                                                                     {seconds(78), kScript, true},
                                                                     {seconds(91), kScript, true}})},
                      BudgetCase{"gestures_always_pass_and_spend_nothing",
                                 with(five_at({0, 0, 0, 0, 0}), {{seconds(1), kUser, true},
                                                                 {seconds(1), kUser, true},
                                                                 {seconds(2), kScript, false},
                                                                 {seconds(3), kUser, true}})},
                      BudgetCase{"gestures_first_leave_the_budget_whole",
                                 {{seconds(0), kUser, true},
                                  {seconds(0), kUser, true},
                                  {seconds(0), kUser, true},
                                  {seconds(0), kUser, true},
                                  {seconds(0), kUser, true},
                                  {seconds(0), kUser, true},
                                  {seconds(1), kScript, true},
                                  {seconds(1), kScript, true},
                                  {seconds(1), kScript, true},
                                  {seconds(1), kScript, true},
                                  {seconds(1), kScript, true},
                                  {seconds(1), kScript, false}}},
                      BudgetCase{"a_long_quiet_spell_refills_it",
                                 with(five_at({0, 1, 2, 3, 4}), {{seconds(3600), kScript, true},
                                                                 {seconds(3600), kScript, true},
                                                                 {seconds(3600), kScript, true},
                                                                 {seconds(3600), kScript, true},
                                                                 {seconds(3600), kScript, true},
                                                                 {seconds(3600), kScript, false}})}),
    [](const ::testing::TestParamInfo<BudgetCase>& param_info) {
      // GoogleTest accepts letters, digits and underscores here and needs each name to be unique
      // within the suite.
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace uxa
