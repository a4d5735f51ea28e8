// Any bytes must give a URL or a failure without crashing, a parsed URL's offsets must
// describe its serialisation, which must parse back to itself, and the plain-address path must agree with the
// state machine wherever it answers. The input also runs as "BASE\nINPUT": the parser drops newlines anyway,
// so the first one is free to separate the two.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "parser.hpp"
#include "plain_address.hpp"
#include "url/url.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_round_trip(const url::Url& parsed) {
  require(parsed.validate());
  const std::string href(parsed.href());
  const url::ParseResult again = url::parse(href);
  require(again.has_value());
  require(again->href() == href);
  // The components are slices of the serialisation, so their lengths must add up.
  const std::size_t pieces =
      parsed.protocol().size() + parsed.pathname().size() + parsed.search().size() + parsed.hash().size();
  require(pieces <= href.size());
  require(parsed.serialize(true).size() <= href.size());
  require(href.starts_with(parsed.protocol()));
  const std::string origin = parsed.origin().serialize();
  require(!origin.empty());
}

void check_paths_agree(std::string_view input) {
  const std::optional<url::Url> plain = url::detail::parse_plain_address(input);
  if (!plain) return;
  const url::ParseResult full = url::detail::parse_with_state_machine(input, nullptr);
  require(full.has_value());
  require(plain->validate());
  require(full->href() == plain->href());
  require(full->host() == plain->host() && full->pathname() == plain->pathname());
  require(full->query() == plain->query() && full->fragment() == plain->fragment());
  require(full->port_number() == plain->port_number());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);  // NOLINT
  const url::ParseResult whole = url::parse(input);
  if (whole) check_round_trip(whole.value());
  check_paths_agree(input);

  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const url::ParseResult base = url::parse(input.substr(0, newline));
  if (!base) return 0;
  const url::ParseResult relative = url::parse(input.substr(newline + 1), &base.value());
  if (relative) check_round_trip(relative.value());
  return 0;
}
