#pragma once

// Loads one of the shared conformance files; the entries that are plain strings are the
// files' own comments and are dropped here.

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "url/url.hpp"

namespace url_test {

// The files escape lone UTF-16 surrogates, which have no UTF-8 form; a browser turns them
// into U+FFFD before parsing, and so does this.
inline std::string replace_lone_surrogates(const std::string& text) {
  const auto surrogate_at = [&](std::size_t at, unsigned low, unsigned high) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
    const unsigned value = static_cast<unsigned>(std::stoul(text.substr(at + 2, 4), nullptr, 16));
    return value >= low && value <= high;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (surrogate_at(i, 0xD800, 0xDBFF) && surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
      out.append(text, i, 12);
      i += 11;
    } else if (surrogate_at(i, 0xD800, 0xDFFF)) {
      out.append("\\uFFFD");
      i += 5;
    } else {
      out.append(text, i, 2);
      i += 1;
    }
  }
  return out;
}

// Reads the shared data by default; the project's own cases, in the same format, sit in
// URL_REGRESSION_DIR.
inline std::vector<nlohmann::json> load_cases(const std::string& file_name,
                                              const std::string& directory = URL_CONFORMANCE_DIR) {
  const std::string path = directory + "/" + file_name;
  std::ifstream stream(path, std::ios::binary | std::ios::ate);
  if (!stream) ADD_FAILURE() << "cannot open " << path;
  if (!stream) return {};
  std::string text(static_cast<std::size_t>(stream.tellg()), '\0');
  stream.seekg(0);
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  const nlohmann::json document = nlohmann::json::parse(replace_lone_surrogates(text));
  std::vector<nlohmann::json> cases;
  for (const auto& entry : document) {
    if (entry.is_object()) cases.push_back(entry);
  }
  if (cases.empty()) ADD_FAILURE() << "no cases in " << path;
  return cases;
}

// The input in a heap block of exactly its size, with no terminator or spare capacity
// behind it, so that AddressSanitizer reports a read of even one byte past its end.
class ExactCopy {
 public:
  explicit ExactCopy(std::string_view text) : bytes_(new char[text.size()]), size_(text.size()) {
    std::copy(text.begin(), text.end(), bytes_.get());
  }
  [[nodiscard]] std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;  // NOLINT(modernize-avoid-c-arrays): an exact-size block is the point
  std::size_t size_;
};

// Parses "https://INPUT/x" and tells whether the host came out as `output`, or whether the
// parse failed when `output` is null; `actual` receives what came out.
inline bool host_case_matches(const std::string& input, const nlohmann::json& output, std::string* actual) {
  const ExactCopy address("https://" + input + "/x");
  const url::ParseResult parsed = url::parse(address.view());
  *actual = parsed ? std::string(parsed->href()) : "failure: " + parsed.error().description;
  if (output.is_null()) return !parsed.has_value();
  const std::string host = output.get<std::string>();
  return parsed && parsed->host() == host && parsed->hostname() == host && parsed->pathname() == "/x" &&
         parsed->href() == "https://" + host + "/x";
}

// A trace label that shows control characters and invalid bytes readably.
inline std::string describe(const nlohmann::json& value) {
  return value.dump();
}

}  // namespace url_test
