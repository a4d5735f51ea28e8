// The wall that code called back from the toolkit's loop or a thread's entry runs behind.

#include "process/exception_wall.hpp"

#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace shell {
namespace {

using ::testing::HasSubstr;

// Bodies that throw or return are run through call_guarded while standard error is captured, which
// shows both what the caller gets back and what is reported. The parameterized test takes one
// Escape for each kind of thrown value and expects the fallback and one exact line. The plain
// tests cover bodies that end normally and the form without a fallback, for bodies that return
// nothing.
struct Escape {
  const char* name;
  std::function<int()> body;
  std::string line;  // what standard error shows, whole
};

class ExceptionWall : public ::testing::TestWithParam<Escape> {};

TEST_P(ExceptionWall, AnswersTheFallbackAndSaysWhereAndWhatKind) {
  ::testing::internal::CaptureStderr();
  // The body always throws, so -1 can only come from the fallback argument.
  const int answer = call_guarded("the close handler", -1, GetParam().body);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().line);
  EXPECT_EQ(answer, -1);
}

// Has no std::exception base, so there is no what() to report and the line can only say that the
// kind is unknown.
struct NotAStandardException {};

// The lambdas spell out `-> int` because a body that only throws would be deduced as void, which
// does not convert to std::function<int()>.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExceptionWall,
    ::testing::Values(Escape{"StandardException", []() -> int { throw std::runtime_error("boom"); },
                             "shell: the close handler threw std::runtime_error: boom\n"},
                      Escape{"SystemError",
                             []() -> int {
                               // what() joins the given text and the code's message, which is
                               // where "open: Permission denied" comes from.
                               throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                                       "open");
                             },
                             "shell: the close handler threw std::system_error: open: Permission denied\n"},
                      Escape{"AnythingElse", []() -> int { throw NotAStandardException{}; },
                             "shell: the close handler threw an exception of an unknown kind\n"},
                      Escape{"NotAnException", []() -> int { throw 7; },
                             "shell: the close handler threw an exception of an unknown kind\n"}),
    [](const ::testing::TestParamInfo<Escape>& escape) { return std::string(escape.param.name); });

TEST(ExceptionWallTest, LetsAnAnswerThroughUntouchedAndSilently) {
  ::testing::internal::CaptureStderr();
  // The answer 3 differs from the fallback -1, so the two cannot be confused.
  EXPECT_EQ(call_guarded("the close handler", -1, [] { return 3; }), 3);
  bool ran = false;
  call_guarded("a posted task", [&] { ran = true; });
  EXPECT_TRUE(ran);
  // One capture spans both calls, so neither form may print when nothing is thrown.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(ExceptionWallTest, StopsWhatABodyWithoutAnswerThrows) {
  ::testing::internal::CaptureStderr();
  // With no fallback to compare, the check is that control reaches the next statement and that the
  // report names the task.
  call_guarded("a posted task", [] { throw std::logic_error("late"); });
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("a posted task threw std::logic_error: late"));
}

}  // namespace
}  // namespace shell
