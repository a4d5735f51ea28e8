#pragma once

// URLs as the WHATWG URL Standard defines them: parsing with and without a base,
// serialisation, components and origins.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace url {

class Url;
namespace detail {
class UrlBuilder;
std::optional<Url> parse_plain_address(std::string_view input);
}  // namespace detail

// A parse failure, described by the Standard's name for the validation error that made it
// fail (for example "missing-scheme-non-relative-URL").
struct Failure {
  std::string description;
};

class ParseResult;

// Parses `input` against `base` (absolute when null). Any bytes give a URL or a Failure;
// like every std::string, the result throws std::bad_alloc when memory runs out.
ParseResult parse(std::string_view input, const Url* base = nullptr);

// The default port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);

class Origin {
 public:
  static Origin opaque() { return Origin(); }
  static Origin tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port);

  [[nodiscard]] bool is_opaque() const { return opaque_; }
  // "scheme://host[:port]", or "null" for an opaque origin.
  [[nodiscard]] std::string serialize() const;
  // Opaque origins are equal to nothing, themselves included (each is unique).
  friend bool operator==(const Origin& a, const Origin& b);

 private:
  Origin() = default;
  bool opaque_ = true;
  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
};

// A parsed URL: owns its serialisation and the offsets of its components. Copies are
// independent values.
class Url {
 public:
  // The URL API's getters. Each view points into this Url's own serialisation: it dies with
  // the Url, and with any assignment to it. Keep a std::string where it must outlive either.
  [[nodiscard]] std::string_view href() const;
  [[nodiscard]] std::string_view protocol() const;  // with the ":"
  [[nodiscard]] std::string_view username() const;
  [[nodiscard]] std::string_view password() const;
  [[nodiscard]] std::string_view host() const;  // with ":port" when there is one
  [[nodiscard]] std::string_view hostname() const;
  [[nodiscard]] std::string_view port() const;  // empty when none
  [[nodiscard]] std::string_view pathname() const;
  [[nodiscard]] std::string_view search() const;  // "?..." or empty for a null or empty query
  [[nodiscard]] std::string_view hash() const;    // "#..." or empty

  [[nodiscard]] std::string_view scheme() const;  // without the ":"
  [[nodiscard]] bool has_host() const;
  [[nodiscard]] bool has_opaque_path() const;
  [[nodiscard]] std::optional<std::uint16_t> port_number() const;
  // The explicit port, else the scheme's default port, else nothing.
  [[nodiscard]] std::optional<std::uint16_t> effective_port() const;
  [[nodiscard]] std::optional<std::string_view> query() const;     // without "?"; null when absent
  [[nodiscard]] std::optional<std::string_view> fragment() const;  // without "#"; null when absent

  [[nodiscard]] std::string serialize(bool exclude_fragment = false) const;
  [[nodiscard]] Origin origin() const;

  // Whether the component offsets describe the serialisation: in order, inside it, and each
  // at the delimiter it stands for. Every URL that parse() returns answers true; the tests
  // and fuzzers ask, so a builder that misplaces an offset is caught where it happens.
  [[nodiscard]] bool validate() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  friend class detail::UrlBuilder;
  friend std::optional<Url> detail::parse_plain_address(std::string_view input);
  // Empty for an empty range, which is also what a default-constructed Url answers.
  [[nodiscard]] std::string_view slice(std::uint32_t begin, std::uint32_t end) const {
    if (begin >= end || end > buffer_.size()) return {};
    return std::string_view(buffer_).substr(begin, end - begin);
  }
  [[nodiscard]] std::uint32_t username_start() const { return has_host_ ? scheme_end_ + 3 : scheme_end_ + 1; }

  // The serialisation, and where each component ends in it. Without a host, username_end_,
  // host_start_, host_end_ and port_end_ all sit just after the scheme's ":". The path
  // starts at path_start_, which is port_end_ except when a "/." had to be written so that
  // a path starting with "//" is not read back as a host.
  std::string buffer_;
  std::uint32_t scheme_end_ = 0;  // the ":" after the scheme
  std::uint32_t username_end_ = 0;
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t port_end_ = 0;
  std::uint32_t path_start_ = 0;
  std::uint32_t path_end_ = 0;
  std::uint32_t query_end_ = 0;
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  bool opaque_path_ = false;
};

class ParseResult {
  // Asking a failure for its URL is a programming error: it ends the process instead of
  // reading an empty optional.
  template <typename Optional>
  static auto& checked(Optional& url) {
    if (!url) std::abort();
    return *url;
  }

 public:
  ParseResult(Url value) : url_(std::move(value)) {}              // NOLINT(google-explicit-constructor)
  ParseResult(Failure failure) : failure_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool has_value() const { return url_.has_value(); }
  explicit operator bool() const { return has_value(); }
  [[nodiscard]] Url& value() & { return checked(url_); }
  [[nodiscard]] const Url& value() const& { return checked(url_); }
  [[nodiscard]] Url&& value() && { return std::move(checked(url_)); }
  Url* operator->() { return &checked(url_); }
  const Url* operator->() const { return &checked(url_); }
  [[nodiscard]] const Failure& error() const { return failure_; }

 private:
  std::optional<Url> url_;
  Failure failure_;
};

}  // namespace url
