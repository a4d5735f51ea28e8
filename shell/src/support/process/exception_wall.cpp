#include "process/exception_wall.hpp"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace shell {
namespace {

// The type as the source spells it, so that the line says which failure it was.
std::string type_name(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

void print(const std::string& line) noexcept {
  static_cast<void>(std::fprintf(stderr, "shell: %s\n", line.c_str()));
  static_cast<void>(std::fflush(stderr));
}

}  // namespace

void report_escaped_exception(std::string_view where, const std::exception_ptr& escaped) noexcept {
  // Building the line may itself throw (for lack of memory): then the place alone is told.
  try {
    try {
      std::rethrow_exception(escaped);
    } catch (const std::exception& error) {
      print(std::string(where) + " threw " + type_name(typeid(error)) + ": " + error.what());
    } catch (...) {
      print(std::string(where) + " threw an exception of an unknown kind");
    }
  } catch (...) {
    static_cast<void>(std::fputs("shell: a callback threw an exception\n", stderr));
  }
}

}  // namespace shell
