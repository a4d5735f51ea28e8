#pragma once

// Callbacks into the shell run inside the toolkit's C loop, which cannot unwind a C++
// exception. Each trampoline calls through here: a throwing callback is reported on
// standard error and its fallback answer is used instead.

#include <cstdio>
#include <exception>
#include <utility>

namespace shell::gtk {

template <class Result, class Callback>
Result call_guarded(const char* what, Result fallback, Callback&& callback) noexcept {
  try {
    return std::forward<Callback>(callback)();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "shell-gtk: %s failed: %s\n", what, error.what());
  } catch (...) {
    std::fprintf(stderr, "shell-gtk: %s failed\n", what);
  }
  return fallback;
}

template <class Callback>
void call_guarded(const char* what, Callback&& callback) noexcept {
  call_guarded<bool>(what, false, [&] {
    std::forward<Callback>(callback)();
    return true;
  });
}

}  // namespace shell::gtk
