#pragma once

// The one wall between code the shell calls back (handlers, facilities, posted tasks, the
// listener's handler) and whatever cannot unwind a C++ exception: the toolkit's C loop or
// a thread's entry. An exception stops here, leaves one line on standard error naming
// where it stopped and what kind it was, and the caller goes on with its fallback answer.

#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

namespace shell {

// "shell: WHERE threw TYPE: WHAT" for a std::exception, "shell: WHERE threw an exception of
// an unknown kind" for anything else.
void report_escaped_exception(std::string_view where, const std::exception_ptr& escaped) noexcept;

// Runs `body`; returns its result, or `fallback` when it throws.
template <class Body, class Value = std::invoke_result_t<Body>>
Value call_guarded(std::string_view where, Value fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    report_escaped_exception(where, std::current_exception());
  }
  return fallback;
}

template <class Body>
void call_guarded(std::string_view where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    report_escaped_exception(where, std::current_exception());
  }
}

}  // namespace shell
