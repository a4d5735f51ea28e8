#pragma once

// Errors are values at the shell boundary: every fallible operation returns a Result<T>
// (or a Status for operations that yield nothing), never throws into the toolkit's loop.

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

namespace shell {

// What sort of failure an error is, for the callers that act on it rather than print it.
enum class ErrorKind : std::uint8_t {
  failed,        // nothing more specific is known; the description says what happened
  system,        // a system call failed; the error carries its errno
  invalid_data,  // data from outside the program (a file, a message) has the wrong form
  wrong_thread,  // called from a thread the operation does not run on
  unavailable,   // this platform, backend or session does not offer the operation
};

// A failure with a human-readable description, shown as-is in start-up diagnostics, and
// the cause when the system reported one.
struct Error {
  std::string description;
  ErrorKind kind = ErrorKind::failed;
  std::optional<int> system_code;  // the errno of the failed call

  // The same failure with `what` in front of its description ("what: description"): the
  // kind and the system code go on with it.
  [[nodiscard]] Error with_context(std::string_view what) const& {
    Error copy = *this;
    return std::move(copy).with_context(what);
  }
  [[nodiscard]] Error with_context(std::string_view what) && {
    description.insert(0, std::string(what) + ": ");
    return std::move(*this);
  }
};

inline Error make_error(std::string description) {
  return Error{std::move(description)};
}

inline Error make_error(ErrorKind kind, std::string description) {
  return Error{std::move(description), kind};
}

// "what: " and the system's description of `code` (an errno value), keeping `code` itself.
inline Error system_error(std::string_view what, int code) {
  return Error{std::string(what) + ": " + std::generic_category().message(code), ErrorKind::system, code};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error)
      : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    assert(has_value());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The value, or `fallback` on failure.
  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }

  [[nodiscard]] const Error& error() const& {
    assert(!has_value());
    return std::get<1>(state_);
  }
  [[nodiscard]] Error error() && {
    assert(!has_value());
    return std::get<1>(std::move(state_));
  }

  // For SHELL_TRY: the value moved out.
  T release_value() { return std::move(*this).value(); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }

  [[nodiscard]] const Error& error() const& {
    assert(failed_);
    return error_;
  }
  [[nodiscard]] Error error() && {
    assert(failed_);
    return std::move(error_);
  }

  void release_value() const {}

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace shell

// Evaluates a Result or a Status once. On failure the enclosing function returns its error
// (it must itself return a Result or a Status); otherwise the whole expression is the value
// (nothing for a Status):
//
//   std::string text = SHELL_TRY(read_file(path));
//   SHELL_TRY(replace_file(path, text));
//
// A statement expression, which GCC and Clang both offer; `__extension__` keeps the
// pedantic warnings quiet about it.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): only a macro can return from its caller
#define SHELL_TRY(expression)                                            \
  __extension__({                                                        \
    auto shell_try_result_ = (expression);                               \
    if (!shell_try_result_) return std::move(shell_try_result_).error(); \
    shell_try_result_.release_value();                                   \
  })
// NOLINTEND(cppcoreguidelines-macro-usage)
