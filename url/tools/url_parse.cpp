// url-parse [--base BASE] INPUT: prints the components of the parsed URL as one JSON
// object, or {"failure": true}; exits 0 when it parsed and 1 when it did not.

#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "url/url.hpp"

namespace {

constexpr int kParsed = 0;
constexpr int kNotParsed = 1;
constexpr int kUsageError = 2;

struct Arguments {
  std::optional<std::string_view> base;
  std::string_view input;
};

std::optional<Arguments> read_arguments(std::span<char*> args) {
  Arguments result;
  std::size_t i = 1;
  if (args.size() == 4 && std::string_view(args[1]) == "--base") {
    result.base = args[2];
    i = 3;
  } else if (args.size() != 2) {
    return std::nullopt;
  }
  result.input = args[i];
  return result;
}

void print_failure() {
  std::cout << nlohmann::json{{"failure", true}}.dump() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = read_arguments(std::span<char*>(argv, static_cast<std::size_t>(argc)));
  if (!arguments) {
    std::cerr << "usage: url-parse [--base BASE] INPUT\n";
    return kUsageError;
  }
  std::optional<url::ParseResult> base;
  if (arguments->base) {
    base = url::parse(*arguments->base);
    if (!*base) {
      print_failure();
      return kNotParsed;
    }
  }
  const url::ParseResult parsed = url::parse(arguments->input, base ? &base->value() : nullptr);
  if (!parsed) {
    print_failure();
    return kNotParsed;
  }
  const url::Url& u = parsed.value();
  const nlohmann::json result = {
      {"href", u.href()},
      {"protocol", u.protocol()},
      {"username", u.username()},
      {"password", u.password()},
      {"host", u.host()},
      {"hostname", u.hostname()},
      {"port", u.port()},
      {"pathname", u.pathname()},
      {"search", u.search()},
      {"hash", u.hash()},
      {"origin", u.origin().serialize()},
  };
  // Every component of a serialised URL is ASCII, so dumping cannot meet invalid UTF-8.
  std::cout << result.dump() << '\n';
  return kParsed;
}
