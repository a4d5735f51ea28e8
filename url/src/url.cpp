/*
 * Reads a parsed URL out of one serialised string, and derives and compares origins. The component
 * getters cut slices of `buffer_` at stored offsets, which run in the order scheme, username,
 * host, port, path, query, so one component's end helps locate the next. Delimiters such as "?"
 * stay in the buffer, and the flags tell an absent query or fragment from an empty one. `validate`
 * checks that offsets, flags and delimiters agree, which the getters take for granted.
 */
#include "url/url.hpp"

#include <string>

namespace url {

// Default port: https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

Origin Origin::tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port) {
  Origin origin;
  origin.opaque_ = false;
  origin.scheme_ = std::move(scheme);
  origin.host_ = std::move(host);
  origin.port_ = port;
  return origin;
}

// Serialization of an origin:
// https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin
std::string Origin::serialize() const {
  if (opaque_) return "null";
  std::string text;
  // Room for "://" and for ":" with up to five port digits.
  text.reserve(scheme_.size() + 3 + host_.size() + 6);
  text.append(scheme_).append("://").append(host_);
  if (port_) text.append(":").append(std::to_string(*port_));
  return text;
}

bool operator==(const Origin& a, const Origin& b) {
  // An opaque origin equals nothing, not even itself, so this comparison is not reflexive.
  if (a.opaque_ || b.opaque_) return false;
  return a.scheme_ == b.scheme_ && a.host_ == b.host_ && a.port_ == b.port_;
}

// The view points into `buffer_`, so it must not outlive this Url.
std::string_view Url::href() const {
  return buffer_;
}

std::string_view Url::protocol() const {
  return slice(0, scheme_end_ + 1);
}

std::string_view Url::scheme() const {
  return slice(0, scheme_end_);
}

std::string_view Url::username() const {
  return has_host_ ? slice(username_start(), username_end_) : "";
}

std::string_view Url::password() const {
  if (!has_host_ || username_end_ >= host_start_ || buffer_[username_end_] != ':') return "";
  return slice(username_end_ + 1, host_start_ - 1);
}

std::string_view Url::hostname() const {
  return has_host_ ? slice(host_start_, host_end_) : "";
}

std::string_view Url::host() const {
  return has_host_ ? slice(host_start_, port_end_) : "";
}

std::string_view Url::port() const {
  return port_ ? slice(host_end_ + 1, port_end_) : "";
}

std::string_view Url::pathname() const {
  return slice(path_start_, path_end_);
}

std::string_view Url::search() const {
  // A lone "?" gives an empty string here, while `query` still reports a present but empty query.
  return query_end_ - path_end_ > 1 ? slice(path_end_, query_end_) : "";
}

std::string_view Url::hash() const {
  const auto size = static_cast<std::uint32_t>(buffer_.size());
  return has_fragment_ && size - query_end_ > 1 ? slice(query_end_, size) : "";
}

bool Url::has_host() const {
  return has_host_;
}

bool Url::has_opaque_path() const {
  return opaque_path_;
}

std::optional<std::uint16_t> Url::port_number() const {
  return port_;
}

std::optional<std::uint16_t> Url::effective_port() const {
  return port_ ? port_ : default_port(scheme());
}

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return slice(path_end_ + 1, query_end_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return slice(query_end_ + 1, static_cast<std::uint32_t>(buffer_.size()));
}

// URL serializer: https://url.spec.whatwg.org/#concept-url-serializer
std::string Url::serialize(bool exclude_fragment) const {
  if (exclude_fragment && has_fragment_) return buffer_.substr(0, query_end_);
  return buffer_;
}

// Origin of a URL: https://url.spec.whatwg.org/#concept-url-origin
Origin Url::origin() const {
  const std::string_view name = scheme();
  if (name == "blob") {
    // A blob URL's origin is that of the web address it wraps, when it wraps one.
    const ParseResult inner = parse(pathname());
    // Accepting only http and https ends the recursion after one step: a blob inside a blob is
    // opaque.
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return Origin::opaque();
  }
  if (name == "http" || name == "https" || name == "ws" || name == "wss" || name == "ftp") {
    // The strings are copied because an inner URL parsed for a blob is destroyed on return.
    return Origin::tuple(std::string(name), std::string(hostname()), port_);
  }
  return Origin::opaque();
}

// The layout the parser writes: "scheme:", then "//" and the authority when there is a
// host, the path (after "/." when a hostless path starts with "//"), "?query", "#fragment".
bool Url::validate() const {
  const auto size = static_cast<std::uint32_t>(buffer_.size());
  const auto at = [this, size](std::uint32_t offset, char expected) {
    return offset < size && buffer_[offset] == expected;
  };
  if (scheme_end_ == 0 || !at(scheme_end_, ':')) return false;
  if (has_host_) {
    if (!at(scheme_end_ + 1, '/') || !at(scheme_end_ + 2, '/') || opaque_path_) return false;
    if (username_end_ < scheme_end_ + 3 || host_start_ < username_end_) return false;
    // A gap between username and host means credentials, which must close with "@"; without them
    // the two offsets are equal.
    if (host_start_ > username_end_ && !at(host_start_ - 1, '@')) return false;
  } else if (username_end_ != scheme_end_ + 1 || host_start_ != username_end_ || host_end_ != host_start_) {
    return false;
  }
  if (port_end_ < host_end_) return false;
  if (port_) {
    // Comparing text rather than numbers also rejects a leading zero, such as "080".
    if (!at(host_end_, ':') || std::to_string(*port_) != slice(host_end_ + 1, port_end_)) return false;
  } else if (port_end_ != host_end_) {
    return false;
  }
  // In "web+x:/.//p" the port offset is 6 and the path starts at 8, giving "//p". Without the "/."
  // the text would reparse with "p" as its host.
  const bool dot_before_path = path_start_ == port_end_ + 2 && !has_host_ && at(port_end_, '/') &&
                               at(port_end_ + 1, '.') && at(path_start_, '/') && at(path_start_ + 1, '/');
  if (path_start_ != port_end_ && !dot_before_path) return false;
  if (path_end_ < path_start_ || query_end_ < path_end_ || query_end_ > size) return false;
  if (has_query_ != at(path_end_, '?') || (!has_query_ && query_end_ != path_end_)) return false;
  // A present query covers at least its "?"; otherwise `query` would start its slice past the end.
  if (has_query_ && query_end_ == path_end_) return false;
  return has_fragment_ ? at(query_end_, '#') : query_end_ == size;
}

}  // namespace url
