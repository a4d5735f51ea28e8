#pragma once

// The boundary between the toolkit's loop and code the shell calls back (handlers,
// facilities, posted tasks): an exception stops here, leaves one line on standard error and
// the loop goes on.

#include <exception>
#include <string_view>
#include <type_traits>

namespace shell::detail {

void report_escaped_exception(std::string_view where, const std::exception* error);

// Runs `body`; returns its result, or `fallback` when it throws.
template <class Body, class Value = std::invoke_result_t<Body>>
Value guarded_or(std::string_view where, Value fallback, Body&& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    report_escaped_exception(where, &error);
  } catch (...) {
    report_escaped_exception(where, nullptr);
  }
  return fallback;
}

template <class Body>
void guarded(std::string_view where, Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    report_escaped_exception(where, &error);
  } catch (...) {
    report_escaped_exception(where, nullptr);
  }
}

}  // namespace shell::detail
