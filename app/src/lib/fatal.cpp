#include "lib/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace uxa {

namespace {

[[noreturn]] void write_and_abort(const std::string& line) {
  // One write, so the line cannot interleave with another thread's output.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void fail_fatally(std::string_view message, std::string_view description) {
  std::string line;
  line.reserve(message.size() + description.size() + 3);
  line.append(message).append(": ").append(description).push_back('\n');
  write_and_abort(line);
}

void fail_fatally(std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  write_and_abort(line);
}

}  // namespace uxa
