// Which of a page's print requests open the print dialog: one at a time, a pause after each
// dialog for requests the user did not make, and the user's own click always heard.

#include "policies/print_requests.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

using std::chrono::milliseconds;

// A timed script of user input, print requests and dialog closings is replayed against one
// PrintRequests object, with a made-up clock in place of waiting. Each request states whether it
// should open the dialog, and the object's memory of the open dialog, the last closing and the
// last input decides the answer. Steps must be listed in time order, as the object hears of them
// one by one.
struct Step {
  enum class Kind : std::uint8_t { input, request, close };
  int at_ms;
  Kind kind;
  // Read only for requests, so input and close steps leave it out.
  bool opens = false;  // what a request is expected to get
};

constexpr auto kInput = Step::Kind::input;
constexpr auto kRequest = Step::Kind::request;
constexpr auto kClose = Step::Kind::close;

struct PrintCase {
  const char* name;
  std::vector<Step> steps;
};

class PrintRequestsTest : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintRequestsTest, OpensTheDialogOnlyWhenAllowed) {
  // Fresh for each case, so no open dialog or click is inherited from another one.
  PrintRequests requests;
  const PrintRequests::Clock::time_point start{};
  for (const Step& step : GetParam().steps) {
    const auto now = start + milliseconds(step.at_ms);
    switch (step.kind) {
      case kInput:
        requests.user_input(now);
        break;
      case kClose:
        requests.dialog_closed(now);
        break;
      case kRequest:
        // A request that is granted also marks the dialog as open, so may_open must be called
        // exactly once for each request step; asking again would get a different answer.
        EXPECT_EQ(requests.may_open(now), step.opens) << "request at " << step.at_ms << " ms";
        break;
    }
  }
}

// The pause lasts 3000 ms from the closing and its end is inclusive: closed at 1000, a request at
// 3999 is refused and one at 4000 opens. A click vouches for a request up to 1000 ms later:
// clicked at 200, 1200 opens and 1201 does not. It is used up by the dialog it opens, so the click
// at 0 no longer helps at 510. While a dialog is open even a click changes nothing, and without a
// close step it stays open, as at 2000.
INSTANTIATE_TEST_SUITE_P(
    PrintRequests, PrintRequestsTest,
    testing::Values(PrintCase{"FirstRequestOpens", {{0, kRequest, true}}},
                    PrintCase{"RequestsWhileOpenAreDropped",
                              {{0, kRequest, true}, {1, kRequest, false}, {2000, kRequest, false}}},
                    PrintCase{"TheUsersClickWhileOpenIsDroppedToo",
                              {{0, kRequest, true}, {500, kInput}, {510, kRequest, false}}},
                    PrintCase{"GesturelessRequestsWaitAfterADialog",
                              {{0, kRequest, true},
                               {1000, kClose},
                               {1001, kRequest, false},
                               {3999, kRequest, false},
                               {4000, kRequest, true}}},
                    PrintCase{"TheUsersClickOpensDuringThePause",
                              {{0, kRequest, true}, {1000, kClose}, {1500, kInput}, {1600, kRequest, true}}},
                    PrintCase{"AClickCountsForOneDialogOnly",
                              {{0, kInput},
                               {10, kRequest, true},
                               {500, kClose},
                               {510, kRequest, false},
                               {520, kRequest, false}}},
                    PrintCase{"AnOldClickIsNotTheUsersRequest",
                              {{0, kRequest, true},
                               {100, kClose},
                               {200, kInput},
                               {1201, kRequest, false},
                               {3100, kRequest, true}}},
                    PrintCase{"AClickJustInTimeCounts",
                              {{0, kRequest, true}, {100, kClose}, {200, kInput}, {1200, kRequest, true}}}),
    [](const testing::TestParamInfo<PrintCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace shell
