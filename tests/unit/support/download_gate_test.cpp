// Which downloads a page starts on its own go ahead, wait for the user, or are dropped.

#include "policies/download_gate.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

using Answer = DownloadGate::Answer;
using Verdict = DownloadGate::Verdict;
using std::chrono::milliseconds;

// One step of a page's life: a download it starts at `at` ms, or the user's answer.
struct Step {
  int at = 0;
  // Selects the kind of step: without a value it is a download, with one it is the user's answer
  // and `at` is not read.
  std::optional<Answer> answer;
};

Step download(int at) {
  return Step{at, std::nullopt};
}

Step user(Answer answer) {
  return Step{0, answer};
}

// The verdict of each step, in order; an answer's is what the waiting downloads become.
std::vector<Verdict> run(const std::vector<Step>& steps) {
  // A new gate for each run, so no question or answer carries over from one case to the next.
  DownloadGate gate;
  // Time is made up from a fixed point and handed to the gate, so minutes pass without any
  // sleeping.
  const DownloadGate::Clock::time_point start{};
  std::vector<Verdict> seen;
  seen.reserve(steps.size());
  for (const Step& step : steps) {
    // Both calls return a Verdict, so answers and downloads share one list and step n always
    // matches entry n of the expected verdicts.
    seen.push_back(step.answer ? gate.answered(*step.answer)
                               : gate.page_started(start + milliseconds(step.at)));
  }
  return seen;
}

struct GateCase {
  const char* name;
  std::vector<Step> steps;
  // Needs one entry for each step, answers included, since vectors of different lengths never
  // compare equal.
  std::vector<Verdict> expected;
};

constexpr auto kS = Verdict::start;
constexpr auto kW = Verdict::wait;
constexpr auto kD = Verdict::drop;

class DownloadGateTest : public testing::TestWithParam<GateCase> {};

TEST_P(DownloadGateTest, DecidesEachDownload) {
  EXPECT_EQ(run(GetParam().steps), GetParam().expected);
}

// The minute runs from the last download that started, and its end is inclusive: 60'000 after 0
// starts, 59'999 waits. Once one waits, time alone releases nothing, so 90'000 waits too. An
// answer outlasts the minute: after a block, 200'000 is still dropped. In the last case the
// download at 0 starts, the eight at 1 to 8 fill the queue, and those at 9 and 10 are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadGateTest,
    testing::Values(
        GateCase{"OneAMinuteGoesAhead", {download(0), download(60'000), download(125'000)}, {kS, kS, kS}},
        GateCase{"ASecondWithinTheMinuteWaits", {download(0), download(59'999)}, {kS, kW}},
        GateCase{"LaterOnesWaitBehindTheSameQuestionEvenAfterTheMinute",
                 {download(0), download(1'000), download(2'000), download(90'000)},
                 {kS, kW, kW, kW}},
        GateCase{"AllowLetsTheWaitingAndAllLaterOnesThrough",
                 {download(0), download(10), user(Answer::allow), download(20), download(30), download(40)},
                 {kS, kW, kS, kS, kS, kS}},
        GateCase{"BlockDropsTheWaitingAndAllLaterOnesWithoutAsking",
                 {download(0), download(10), user(Answer::block), download(20), download(200'000)},
                 {kS, kW, kD, kD, kD}},
        GateCase{"TheQueueIsBoundedAndDropsTheRest",
                 {download(0), download(1), download(2), download(3), download(4), download(5), download(6),
                  download(7), download(8), download(9), download(10)},
                 {kS, kW, kW, kW, kW, kW, kW, kW, kW, kD, kD}}),
    [](const testing::TestParamInfo<GateCase>& param_info) { return std::string(param_info.param.name); });

// Follows asking() through one question: a download that starts at once raises none, the one held
// 5 ms later does, and the answer ends it.
TEST(DownloadGate, AsksFromTheFirstHeldDownloadUntilTheAnswer) {
  DownloadGate gate;
  const DownloadGate::Clock::time_point start{};
  EXPECT_EQ(gate.page_started(start), Verdict::start);
  EXPECT_FALSE(gate.asking());
  EXPECT_EQ(gate.page_started(start + milliseconds(5)), Verdict::wait);
  EXPECT_TRUE(gate.asking());
  gate.answered(Answer::allow);
  EXPECT_FALSE(gate.asking());
}

}  // namespace
}  // namespace shell
