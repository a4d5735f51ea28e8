#include "page/top_frame_rules.hpp"

#include <utility>

#include <nlohmann/json.hpp>

namespace shell::gtk {
namespace {

constexpr std::string_view kSpecial = R"(\^$.|?*+()[]{}/)";

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

nlohmann::json top_frame_documents(std::string pattern) {
  return {{"url-filter", std::move(pattern)},
          {"url-filter-is-case-sensitive", true},
          {"resource-type", {"document"}},
          {"load-context", {"top-frame"}}};
}

nlohmann::json rule(std::string pattern, std::string_view action) {
  return {{"trigger", top_frame_documents(std::move(pattern))}, {"action", {{"type", action}}}};
}

// What an address on `origin` starts with. Canonical user information has "@", "/", "?" and
// "#" percent-encoded, so the first "@" before any of those ends it; one after them is in the
// path or the query. A port, when named, must follow the host whole.
std::string origin_pattern(const TopFrameOrigin& origin) {
  std::string pattern = "^" + escaped(origin.scheme) + "://([^/?#@]*@)?" + escaped(origin.host);
  if (origin.port) pattern += ":" + std::to_string(*origin.port);
  return pattern;
}

}  // namespace

std::string top_frame_rules(const TopFrameOrigin& origin) {
  nlohmann::json rules = nlohmann::json::array({rule(".*", "block")});
  if (!origin.scheme.empty()) {
    // The pattern language has no alternation: one rule for an address that goes on after
    // the origin, one for an address that is the origin alone (a scheme without a path).
    const std::string own = origin_pattern(origin);
    rules.push_back(rule(own + "[/?#]", "ignore-previous-rules"));
    rules.push_back(rule(own + "$", "ignore-previous-rules"));
  }
  return rules.dump();
}

}  // namespace shell::gtk
