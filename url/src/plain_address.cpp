#include "plain_address.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "percent_encoding.hpp"

namespace url::detail {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::uint16_t default_port;
};

// "file" is left out: its hosts and paths follow rules of their own.
constexpr std::array<SpecialScheme, 5> kSchemes = {{
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
    {"ftp", 21},
}};

[[nodiscard]] constexpr bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
[[nodiscard]] constexpr char lower(char c) {
  return is_upper(c) ? static_cast<char>(c + 32) : c;
}

// A segment that might be "." or ".." in any of their escaped spellings; the state machine
// resolves those.
[[nodiscard]] bool may_be_dot_segment(std::string_view segment) {
  if (segment.empty() || segment.size() > 6) return false;
  return segment.find_first_not_of(".%2eE") == std::string_view::npos;
}

// Where each component ends in the input, which is also where it ends in the output (the
// copy is one to one, but for the "/" written when the path is empty).
struct Layout {
  std::size_t scheme_end = 0;  // the ":"
  std::size_t host_end = 0;
  std::size_t port_end = 0;
  std::size_t path_end = 0;   // where the query or fragment starts, or the end
  std::size_t query_end = 0;  // where the fragment starts, or the end
  std::optional<std::uint16_t> port;
  bool has_query = false;
  bool has_fragment = false;
  bool upper_case = false;  // in the scheme or the host
};

const SpecialScheme* read_scheme(std::string_view input, Layout& layout) {
  std::array<char, 5> name{};
  std::size_t i = 0;
  while (i < input.size() && i < name.size() && is_alpha(input[i])) {
    layout.upper_case = layout.upper_case || is_upper(input[i]);
    name[i] = lower(input[i]);
    ++i;
  }
  if (input.substr(i, 3) != "://") return nullptr;
  const std::string_view scheme(name.data(), i);
  for (const SpecialScheme& special : kSchemes) {
    if (special.name == scheme) {
      layout.scheme_end = i;
      return &special;
    }
  }
  return nullptr;
}

// Letters, digits and hyphens in non-empty labels, the last of which starts with a letter:
// such a domain is only lower-cased, and cannot be read as an IPv4 address.
bool read_domain(std::string_view input, std::size_t& i, Layout& layout) {
  const std::size_t start = i;
  std::size_t label_start = i;
  for (; i < input.size(); ++i) {
    const char c = input[i];
    if (is_alpha(c) || is_digit(c) || c == '-') {
      layout.upper_case = layout.upper_case || is_upper(c);
    } else if (c == '.' && i != label_start) {
      label_start = i + 1;
    } else {
      break;
    }
  }
  layout.host_end = i;
  return i != start && label_start != i && is_alpha(input[label_start]);
}

// Only a port the serialisation keeps as written: no leading zero, in range, not the default.
bool read_port(std::string_view input, std::size_t& i, std::uint16_t default_port, Layout& layout) {
  layout.port_end = i;
  if (i == input.size() || input[i] != ':') return true;
  ++i;
  const std::size_t digits_start = i;
  std::uint32_t value = 0;
  while (i < input.size() && is_digit(input[i]) && i - digits_start < 5) {
    value = value * 10 + static_cast<std::uint32_t>(input[i] - '0');
    ++i;
  }
  if (i == digits_start || input[digits_start] == '0' || value > 0xFFFF || value == default_port)
    return false;
  layout.port = static_cast<std::uint16_t>(value);
  layout.port_end = i;
  return true;
}

bool read_path(std::string_view input, std::size_t& i, Layout& layout) {
  if (i < input.size() && input[i] == '/') {
    std::size_t segment_start = ++i;
    for (; i < input.size(); ++i) {
      const auto c = static_cast<unsigned char>(input[i]);
      if (c == '?' || c == '#') break;
      if (c == '/') {
        if (may_be_dot_segment(input.substr(segment_start, i - segment_start))) return false;
        segment_start = i + 1;
      } else if (c == '\\' || kPathSet.contains(c)) {
        return false;
      }
    }
    if (may_be_dot_segment(input.substr(segment_start, i - segment_start))) return false;
  } else if (i < input.size() && input[i] != '?' && input[i] != '#') {
    return false;
  }
  layout.path_end = i;
  return true;
}

bool read_query_and_fragment(std::string_view input, std::size_t i, Layout& layout) {
  if (i < input.size() && input[i] == '?') {
    layout.has_query = true;
    for (++i; i < input.size() && input[i] != '#'; ++i) {
      if (kSpecialQuerySet.contains(static_cast<unsigned char>(input[i]))) return false;
    }
  }
  layout.query_end = i;
  if (i < input.size()) {
    layout.has_fragment = true;
    for (++i; i < input.size(); ++i) {
      if (kFragmentSet.contains(static_cast<unsigned char>(input[i]))) return false;
    }
  }
  return true;
}

}  // namespace

// Url's members are set here as the state machine's builder sets them, for a URL with a
// host, no credentials and a hierarchical path.
std::optional<Url> parse_plain_address(std::string_view input) {
  Layout layout;
  const SpecialScheme* scheme = read_scheme(input, layout);
  if (scheme == nullptr) return std::nullopt;
  std::size_t i = layout.scheme_end + 3;
  const std::size_t host_start = i;
  if (!read_domain(input, i, layout) || !read_port(input, i, scheme->default_port, layout) ||
      !read_path(input, i, layout) || !read_query_and_fragment(input, layout.path_end, layout)) {
    return std::nullopt;
  }
  if (input.size() > UINT32_MAX - 1) return std::nullopt;

  // A special URL's path is never empty: "https://host" serialises as "https://host/".
  const bool adds_slash = layout.path_end == layout.port_end;
  const std::size_t shift = adds_slash ? 1 : 0;
  Url url;
  std::string& out = url.buffer_;
  out.reserve(input.size() + shift);
  out.append(input.substr(0, layout.port_end));
  if (adds_slash) out.push_back('/');
  out.append(input.substr(layout.port_end));
  if (layout.upper_case) {
    for (std::size_t k = 0; k < layout.host_end; ++k)
      out[k] = lower(out[k]);
  }

  const auto narrow = [](std::size_t offset) { return static_cast<std::uint32_t>(offset); };
  url.scheme_end_ = narrow(layout.scheme_end);
  url.username_end_ = url.host_start_ = narrow(host_start);
  url.host_end_ = narrow(layout.host_end);
  url.port_end_ = url.path_start_ = narrow(layout.port_end);
  url.path_end_ = narrow(layout.path_end + shift);
  url.query_end_ = narrow(layout.query_end + shift);
  url.port_ = layout.port;
  url.has_host_ = true;
  url.has_query_ = layout.has_query;
  url.has_fragment_ = layout.has_fragment;
  url.opaque_path_ = false;
  return url;
}

}  // namespace url::detail
