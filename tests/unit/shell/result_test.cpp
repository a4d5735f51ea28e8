/*
 * Checks how failures travel through the shell's result types: how an error is built, how context
 * is added, and how SHELL_TRY hands it to the caller. An error carries a description, a kind and
 * an optional system code, and the tests follow all three through copies and moves. The macro is
 * tried through small functions that return a Result or a Status, because on failure it returns
 * from the function that uses it.
 */
#include "shell/result.hpp"

#include <cerrno>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using shell::Error;
using shell::ErrorKind;
using shell::Result;
using shell::Status;

TEST(ErrorTest, AnErrorMadeFromTextAloneHasNoSystemCause) {
  const Error error = shell::make_error("broken");
  EXPECT_EQ(error.description, "broken");
  EXPECT_EQ(error.kind, ErrorKind::failed);
  EXPECT_FALSE(error.system_code.has_value());

  const Error kinded = shell::make_error(ErrorKind::invalid_data, "not JSON");
  EXPECT_EQ(kinded.kind, ErrorKind::invalid_data);
  EXPECT_FALSE(kinded.system_code.has_value());
}

// The description is the caller's text, a colon and the system's message. The expected text is
// built from the same category, as the wording differs between platforms.
TEST(ErrorTest, ASystemErrorKeepsItsCodeAndSaysWhatItMeans) {
  const Error error = shell::system_error("cannot open /x", ENOENT);
  EXPECT_EQ(error.kind, ErrorKind::system);
  EXPECT_EQ(error.system_code, ENOENT);
  EXPECT_EQ(error.description, "cannot open /x: " + std::generic_category().message(ENOENT));
}

// Each context is put before what is already there, so the last one added is read first: "a" then
// "b" gives "b: a: cannot write: ...". Kind and code are not touched.
TEST(ErrorTest, ContextGoesInFrontAndTheCauseStays) {
  const Error cause = shell::system_error("cannot write", ENOSPC);
  const Error copied = cause.with_context("window state");
  EXPECT_EQ(copied.description, "window state: " + cause.description);
  EXPECT_EQ(copied.kind, ErrorKind::system);
  EXPECT_EQ(copied.system_code, ENOSPC);
  // Called on a named const error, with_context must work on a copy; the chain below calls it on
  // temporaries instead.
  EXPECT_EQ(cause.description.find("window state"), std::string::npos) << "the original is left as it was";

  const Error moved = shell::system_error("cannot write", EIO).with_context("a").with_context("b");
  EXPECT_EQ(moved.description, "b: a: cannot write: " + std::generic_category().message(EIO));
  EXPECT_EQ(moved.system_code, EIO);
}

TEST(ResultTest, TheErrorOfAnRvalueIsMovedOutWhole) {
  Result<int> failed = shell::system_error("cannot read", EBADF);
  // The std::move selects the rvalue form of error(); code and kind must both survive the move.
  const Error error = std::move(failed).error();
  EXPECT_EQ(error.system_code, EBADF);
  EXPECT_EQ(error.kind, ErrorKind::system);
}

// Each helper counts how often it is called, so a macro that evaluates its argument twice
// shows up.
struct Calls {
  int made = 0;
  // The value is a move-only pointer, so SHELL_TRY has to move it out; a macro that copied would
  // not compile here.
  Result<std::unique_ptr<int>> number(bool succeed) {
    // Counted before the branch, so failed calls are included.
    ++made;
    if (!succeed) return shell::system_error("no number", EAGAIN);
    return std::make_unique<int>(7);
  }
  Status step(bool succeed) {
    ++made;
    if (!succeed) return shell::make_error(ErrorKind::unavailable, "no step");
    return {};
  }
};

// The macro is used as an expression here: on success it yields the pointer, and 7 becomes 14. On
// failure the error passes from a Result of a pointer into a Result of int, so it must not depend
// on the value type.
Result<int> doubled(Calls& calls, bool number_succeeds) {
  const std::unique_ptr<int> number = SHELL_TRY(calls.number(number_succeeds));
  return *number * 2;
}

// Here the macro stands as a statement, since a Status has no value to yield.
Status two_steps(Calls& calls, bool first_succeeds) {
  SHELL_TRY(calls.step(first_succeeds));
  SHELL_TRY(calls.step(true));
  return {};
}

TEST(ShellTryTest, YieldsTheValueOnSuccess) {
  Calls calls;
  const Result<int> result = doubled(calls, true);
  // Fatal on purpose: the next line dereferences the result, which needs a value to be there.
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 14);
  EXPECT_EQ(calls.made, 1);
}

TEST(ShellTryTest, ReturnsTheErrorWithItsCauseOnFailure) {
  Calls calls;
  const Result<int> result = doubled(calls, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().system_code, EAGAIN);
  // Only the prefix is compared, because the rest is the system's own message.
  EXPECT_THAT(result.error().description, ::testing::StartsWith("no number: "));
  EXPECT_EQ(calls.made, 1);
}

TEST(ShellTryTest, AFailedStatusStopsTheFunctionThere) {
  Calls succeeding;
  EXPECT_TRUE(two_steps(succeeding, true));
  EXPECT_EQ(succeeding.made, 2);

  Calls failing;
  const Status status = two_steps(failing, false);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind, ErrorKind::unavailable);
  EXPECT_EQ(status.error().description, "no step");
  // Two calls are made when both steps succeed, so a count of 1 shows the function returned at the
  // first macro.
  EXPECT_EQ(failing.made, 1) << "the second step must not run";
}

}  // namespace
