#include "shell/deep_links.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"

namespace shell {

namespace {

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// The last texts that are absolute URLs of a claimed scheme, in their order; those before
// them are not even parsed.
std::vector<url::Url> claimed_links(const std::vector<std::string>& schemes,
                                    std::span<const std::string> texts) {
  std::vector<url::Url> links;
  for (auto text = texts.rbegin(); text != texts.rend() && links.size() < DeepLinks::kMostLinks; ++text) {
    auto parsed = url::parse(*text);
    if (!parsed) continue;
    if (std::find(schemes.begin(), schemes.end(), parsed->scheme()) == schemes.end()) continue;
    links.push_back(std::move(parsed).value());
  }
  std::reverse(links.begin(), links.end());
  return links;
}

}  // namespace

DeepLinks::DeepLinks(DeepLinks&& other) noexcept {
  const std::scoped_lock lock(other.mutex_);
  schemes_ = std::move(other.schemes_);
  listeners_ = std::move(other.listeners_);
  current_ = std::move(other.current_);
}

Status DeepLinks::assemble(const AssemblyContext& context) {
  schemes_.clear();
  // Parsed URLs carry their scheme in lower case; so must the claims they are matched with.
  for (const std::string& scheme : context.config.url_schemes)
    schemes_.push_back(lower_case(scheme));
  const std::vector<std::string>& arguments = context.launch.arguments;
  if (arguments.size() < 2) return {};
  std::vector<url::Url> links = claimed_links(schemes_, std::span(arguments).subspan(1));
  if (links.empty()) return {};
  const std::scoped_lock lock(mutex_);
  current_ = std::move(links);
  return {};
}

void DeepLinks::on_open_url(Listener listener) {
  listeners_.push_back(std::move(listener));
}

Result<std::optional<std::vector<url::Url>>> DeepLinks::current() const {
  const std::scoped_lock lock(mutex_);
  return current_;
}

bool DeepLinks::deliver(const std::vector<std::string>& urls) {
  std::vector<url::Url> links = claimed_links(schemes_, urls);
  if (links.empty()) return false;
  nlohmann::json payload = nlohmann::json::array();
  for (const url::Url& link : links)
    payload.push_back(std::string(link.href()));
  // dump() without an indent writes no whitespace between the array's elements.
  const std::string text = payload.dump();
  for (const Listener& listener : listeners_)
    listener(text);
  const std::scoped_lock lock(mutex_);
  current_ = std::move(links);
  return true;
}

}  // namespace shell
