/*
 * Turns text that comes from outside into checked values, with an empty optional for whatever does
 * not pass. parse_link_payload reads an event into URLs, sign_in_code takes the code out of one of
 * them, and sign_in_page_address puts a code into the page's address. None of them compares a
 * link's scheme or host, so that choice is left to the caller.
 */
#include "policy/sign_in_link.hpp"

#include <algorithm>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "url/form_urlencoded.hpp"

namespace uxa {

namespace {

constexpr std::size_t kMinimumCodeLength = 8;
constexpr std::size_t kMaximumCodeLength = 200;

bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool is_valid_code(std::string_view code) {
  return code.size() >= kMinimumCodeLength && code.size() <= kMaximumCodeLength &&
         std::ranges::all_of(code, is_unreserved);
}

// Accepts exactly one flat array of strings and stops at the first event that is anything
// else, so a hostile payload (deep nesting, huge objects) is rejected before it is built.
class StringArrayReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<std::string> strings;

  bool null() override { return false; }
  bool boolean(bool /*value*/) override { return false; }
  bool number_integer(number_integer_t /*value*/) override { return false; }
  bool number_unsigned(number_unsigned_t /*value*/) override { return false; }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return false; }
  bool binary(binary_t& /*value*/) override { return false; }
  bool start_object(std::size_t /*size*/) override { return false; }
  bool key(string_t& /*key*/) override { return false; }
  bool end_object() override { return false; }
  bool string(string_t& value) override {
    // Depth 1 means inside the outer array; a bare top-level string arrives at depth 0 and is
    // refused.
    if (depth_ != 1) return false;
    strings.push_back(std::move(value));
    return true;
  }
  // True only for the outermost bracket: in [["a"]] the second call finds depth 1 and returns
  // false, which ends the parse.
  bool start_array(std::size_t /*size*/) override { return depth_++ == 0; }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& /*error*/) override {
    return false;
  }

 private:
  int depth_ = 0;
};

}  // namespace

std::optional<std::vector<url::Url>> parse_link_payload(std::string_view payload) {
  StringArrayReader reader;
  // The last two arguments make text after the array an error and leave comments unaccepted. An
  // empty array is valid and gives an empty list, not nullopt.
  if (!nlohmann::json::sax_parse(payload, &reader, nlohmann::json::input_format_t::json, true, false)) {
    return std::nullopt;
  }
  std::vector<url::Url> links;
  links.reserve(reader.strings.size());
  for (const std::string& text : reader.strings) {
    auto parsed = url::parse(text);
    if (!parsed) return std::nullopt;
    links.push_back(std::move(parsed).value());
  }
  return links;
}

std::optional<std::string> sign_in_code(const url::Url& link) {
  const auto query = link.query();
  if (!query || query->empty()) return std::nullopt;
  // Values are decoded before the check, so the length limits count decoded characters: "%41"
  // counts as one.
  for (auto& [name, value] : url::form_urlencoded_parse(*query)) {
    if (name != "code") continue;
    // Only the first "code" counts, valid or not.
    if (!is_valid_code(value)) return std::nullopt;
    return std::move(value);
  }
  return std::nullopt;
}

// The leading slash of kSignInPath replaces the base's whole path and query: "/a/b?x=1" with code
// "abcd1234" becomes "/connexion-bureau?code=abcd1234".
std::optional<url::Url> sign_in_page_address(const url::Url& app_address, std::string_view code) {
  const std::string relative =
      std::string(kSignInPath) + "?" + url::form_urlencoded_serialize({{"code", std::string(code)}});
  auto joined = url::parse(relative, &app_address);
  if (!joined) return std::nullopt;
  return std::move(joined).value();
}

}  // namespace uxa
