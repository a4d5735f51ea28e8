/*
 * Writes one line to standard error for an exception stopped by guarded or guarded_or, with its
 * text when there is one.
 */
#include "guard.hpp"

#include <cstdio>
#include <string>

namespace shell::detail {

void report_escaped_exception(std::string_view where, const std::exception* error) {
  // A string_view need not end in a null character, which %s requires.
  const std::string place(where);
  if (error != nullptr) {
    static_cast<void>(
        std::fprintf(stderr, "shell: %s threw an exception: %s\n", place.c_str(), error->what()));
  } else {
    static_cast<void>(std::fprintf(stderr, "shell: %s threw an exception\n", place.c_str()));
  }
  static_cast<void>(std::fflush(stderr));
}

}  // namespace shell::detail
