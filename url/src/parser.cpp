// The basic URL parser: a state machine over the cleaned input that writes the
// serialisation straight into the URL's buffer, component after component, so that a
// typical URL costs one allocation. States that read a run of bytes (authority, host,
// port, path segments, query, fragment) take the whole run at once.

#include "parser.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host.hpp"
#include "percent_encoding.hpp"
#include "plain_address.hpp"
#include "url/url.hpp"
#include "utf8.hpp"

namespace url {
namespace detail {
namespace {

// Turns an address, and optionally a base URL to resolve it against, into one serialised string
// plus the offsets of its components, or into a named failure. parse() first offers the input to
// parse_plain_address; otherwise the input is cleaned and UrlBuilder's run() loop feeds step() the
// byte at p_ until the input is used up. The states share p_, the output buffer and the offsets,
// so the scheme has to be written first: end_scheme() sets special_, which decides what later
// states treat as a separator. finish() moves the buffer and the offsets into a Url.
constexpr int kEof = -1;

// There is no final state: run() stops once p_ has reached the end of the input after a step.
// kPath is entered again for each segment, while kFragment takes whatever is left.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// Takes an int so that the result of at() can be passed directly; kEof lies outside both ranges.
[[nodiscard]] bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
[[nodiscard]] char ascii_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
}

// Special scheme: https://url.spec.whatwg.org/#special-scheme
[[nodiscard]] bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// Windows drive letter: https://url.spec.whatwg.org/#windows-drive-letter
[[nodiscard]] bool is_windows_drive_letter(std::string_view text) {
  // The bar form counts as well; finish_segment() later rewrites it, so "C|" ends up as "C:".
  return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// Only `text` is folded, so `lower` must already be in lower case: "%2E" matches "%2e", but not
// the other way round.
[[nodiscard]] bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// Single-dot URL path segment: https://url.spec.whatwg.org/#single-dot-path-segment
[[nodiscard]] bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_case(segment, "%2e");
}

// Double-dot URL path segment: https://url.spec.whatwg.org/#double-dot-path-segment
[[nodiscard]] bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_case(segment, ".%2e") || equals_ignoring_case(segment, "%2e.") ||
         equals_ignoring_case(segment, "%2e%2e");
}

// Removes tabs and newlines everywhere, leading and trailing C0 controls and spaces, and
// replaces bytes that are not UTF-8. Copies only when something has to change, which one
// pass over the bytes tells for the common case of plain ASCII.
// The basic URL parser's first steps: https://url.spec.whatwg.org/#concept-basic-url-parser
std::string_view clean_input(std::string_view input, std::string& storage) {
  // Tabs and newlines are below 0x20 too, so what remains starts and ends with a byte that the
  // later removal keeps. No new space can surface at either end.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20)
    input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20)
    input.remove_suffix(1);
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    has_tab_or_newline = has_tab_or_newline || byte == '\t' || byte == '\n' || byte == '\r';
    has_non_ascii = has_non_ascii || byte >= 0x80;
  }
  if (has_tab_or_newline) {
    storage.reserve(input.size());
    for (const char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') storage.push_back(c);
    }
    input = storage;
  }
  if (has_non_ascii && valid_utf8_prefix(input) != input.size()) {
    // `input` may already be a view of `storage` here, so the repaired text is built in a separate
    // string; writing into `storage` directly would overwrite the bytes being read.
    std::string repaired;
    append_utf8_with_replacement(repaired, input);
    storage = std::move(repaired);
    input = storage;
  }
  return input;
}

}  // namespace

// Good for one run only, since finish() moves out_ away. The input and the base are borrowed, so
// both must stay alive and unchanged until run() returns.
class UrlBuilder {
 public:
  UrlBuilder(std::string_view input, const Url* base) : in_(input), base_(base) {
    // A capacity estimate, not a limit: percent-encoding can make the result longer, and the
    // string then grows.
    out_.reserve(in_.size() + (base_ != nullptr ? base_->buffer_.size() : 0) + 8);
  }

  // A state that leaves its byte to the next one steps p_ back, and the increment here undoes
  // that. The end check comes after step(), so states also get to see kEof, and stepping back
  // there gives the next state its turn with it. For empty input p_ goes 0, -1, 0 as
  // scheme_start() hands over to no_scheme().
  ParseResult run() {
    const auto size = static_cast<std::ptrdiff_t>(in_.size());
    while (true) {
      if (!step(at(p_))) return Failure{std::string(failure_)};
      if (p_ >= size) break;
      ++p_;
    }
    return finish();
  }

 private:
  // Any position may be asked for, so look-ahead needs no bounds check. Bytes go through unsigned
  // char and come back as 0 to 255; a plain signed 0xFF would be mistaken for kEof.
  [[nodiscard]] int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < in_.size() ? static_cast<unsigned char>(in_[index(i)])
                                                              : kEof;
  }
  [[nodiscard]] static std::size_t index(std::ptrdiff_t i) { return static_cast<std::size_t>(i); }
  [[nodiscard]] std::string_view input_range(std::ptrdiff_t begin, std::ptrdiff_t end) const {
    return in_.substr(index(begin), index(end - begin));
  }
  // A byte that ends an authority, a host, a port or a path segment.
  [[nodiscard]] bool ends_component(int c) const {
    // The backslash counts only for special schemes, so the answer is right only after
    // end_scheme() has set special_.
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }
  [[nodiscard]] bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }
  [[nodiscard]] bool base_is_file() const { return base_ != nullptr && base_->scheme() == "file"; }

  // Starts with a Windows drive letter: https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
  [[nodiscard]] bool starts_with_windows_drive_letter(std::ptrdiff_t from) const {
    // "C:", "C|/x" and "C:?q" qualify; "C:x" does not, because the third position must be a
    // separator or the end.
    if (!is_alpha(at(from)) || (at(from + 1) != ':' && at(from + 1) != '|')) return false;
    const int third = at(from + 2);
    return third == kEof || third == '/' || third == '\\' || third == '?' || third == '#';
  }

  // Returns false so that a state can write `return fail(...)`, which stops run(). Only a view is
  // stored, so the text must live until run() copies it into the Failure.
  bool fail(std::string_view error) {
    failure_ = error;
    return false;
  }

  // --- Writing components, always in serialisation order. ---

  void end_scheme() {
    // Marks the position of the colon, so the scheme is everything before it: 4 for "http:".
    scheme_end_ = out_.size();
    out_.push_back(':');
    // Taken after the push_back, which may reallocate the buffer and would leave an earlier view
    // dangling.
    const std::string_view scheme(out_.data(), scheme_end_);
    special_ = is_special_scheme(scheme);
    file_ = scheme == "file";
    mark_no_authority();
  }

  void mark_no_authority() {
    has_host_ = false;
    // With no authority, these four offsets all sit just after the colon, which makes the user
    // name, host and port empty ranges.
    username_end_ = host_start_ = host_end_ = port_end_ = out_.size();
  }

  void start_authority() {
    out_.append("//");
    has_host_ = true;
    // The offsets start out together behind the slashes and move on as authority(), host() and
    // port() write. Whatever is absent stays an empty range.
    username_end_ = host_start_ = host_end_ = port_end_ = out_.size();
  }

  void set_file_scheme() {
    // Replaces whatever has been written so far, since the state is reached both with "file:" in
    // the buffer and, for a relative input, with an empty one. The slashes are always added, so a
    // file URL has a host, even if an empty one.
    out_.assign("file");
    end_scheme();
    start_authority();
  }

  void copy_base_scheme() {
    // Going through end_scheme() also sets special_ and file_, which an input without a scheme has
    // not done yet.
    out_.assign(base_->buffer_, 0, base_->scheme_end_);
    end_scheme();
  }

  // The scheme is the base's, so the base's offsets hold for the copy too.
  void copy_base_authority() {
    // Cuts back to just after the colon, because set_file_scheme() may already have written "//"
    // and the base's slice brings its own.
    out_.resize(scheme_end_ + 1);
    // The slice ends at port_end_, so a "/." that finish() put before the base's path is not
    // copied; finish() adds it again if the new path needs it.
    out_.append(base_->slice(base_->scheme_end_ + 1, base_->port_end_));
    has_host_ = base_->has_host_;
    username_end_ = base_->username_end_;
    host_start_ = base_->host_start_;
    host_end_ = base_->host_end_;
    port_end_ = base_->port_end_;
    port_ = base_->port_;
  }

  void copy_base_path() {
    // Must run before the append, so that path_start_ marks where the copied path begins.
    start_path();
    out_.append(base_->pathname());
    opaque_path_ = base_->opaque_path_;
  }

  void copy_base_query() {
    if (!base_->has_query_) return;
    has_query_ = true;
    query_start_ = out_.size();
    // path_end_ is the position of the base's "?", so the mark is copied along with the query.
    out_.append(base_->slice(base_->path_end_, base_->query_end_));
  }

  void start_path() {
    // Several states may call this for the same path; only the first call sets the offset, so
    // later segments do not move the start.
    if (path_started_) return;
    path_started_ = true;
    path_start_ = out_.size();
  }

  void start_query() {
    start_path();
    // A query copied from the base is replaced but its "?" is kept: with "?old" in the buffer, the
    // cut leaves "?" for the new text to follow.
    if (has_query_) {
      out_.resize(query_start_ + 1);
      return;
    }
    has_query_ = true;
    query_start_ = out_.size();
    out_.push_back('?');
  }

  void drop_query() {
    if (!has_query_) return;
    out_.resize(query_start_);
    has_query_ = false;
  }

  void start_fragment() {
    start_path();
    has_fragment_ = true;
    fragment_start_ = out_.size();
    out_.push_back('#');
  }

  // Shorten a URL's path: https://url.spec.whatwg.org/#shorten-a-urls-path
  void shorten_path() {
    // Treats everything from path_start_ to the end of the buffer as path, so a copied query has
    // to be dropped first.
    const std::string_view path(out_.data() + path_start_, out_.size() - path_start_);
    // A file path that is only a drive letter, such as "/C:", is never shortened, so ".." cannot
    // climb above the drive.
    if (file_ && path.size() == 3 && path[0] == '/' && is_alpha(path[1]) && path[2] == ':') return;
    const std::size_t last_slash = path.rfind('/');
    if (last_slash != std::string_view::npos) out_.resize(path_start_ + last_slash);
  }

  // The segment written since `segment_start` is complete: resolve dot segments, which the
  // serialisation never keeps, and normalise a leading drive letter of a file path.
  void finish_segment(std::size_t segment_start, bool followed_by_slash) {
    const std::string_view segment(out_.data() + segment_start, out_.size() - segment_start);
    // Example: at the end of "/a/b/.." the first cut leaves "/a/b", shorten_path() leaves "/a",
    // and the slash added back gives "/a/". If a slash follows in the input, path() writes it with
    // the next segment, so none is added here.
    if (is_double_dot_segment(segment)) {
      // segment_start - 1 is the slash that path() wrote before the segment, so the cut removes
      // that too.
      out_.resize(segment_start - 1);
      shorten_path();
      if (!followed_by_slash) out_.push_back('/');
    } else if (is_single_dot_segment(segment)) {
      out_.resize(segment_start - 1);
      if (!followed_by_slash) out_.push_back('/');
    } else if (file_ && segment_start - 1 == path_start_ && is_windows_drive_letter(segment)) {
      out_[segment_start + 1] = ':';
    }
  }

  // --- The states. Each handles the byte at p_ and may move p_ as the machine does. ---

  bool step(int c) {
    switch (state_) {
      case State::kSchemeStart:
        return scheme_start(c);
      case State::kScheme:
        return scheme(c);
      case State::kNoScheme:
        return no_scheme(c);
      // Special relative or authority state: https://url.spec.whatwg.org/#special-relative-or-authority-state
      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && at(p_ + 1) == '/') {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          // Skips the second slash; the increment in run() takes care of the first.
          ++p_;
        } else {
          state_ = State::kRelative;
          --p_;
        }
        return true;
      // Path or authority state: https://url.spec.whatwg.org/#path-or-authority-state
      case State::kPathOrAuthority:
        if (c == '/') {
          start_authority();
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          --p_;
        }
        return true;
      case State::kRelative:
        return relative(c);
      case State::kRelativeSlash:
        return relative_slash(c);
      // Special authority slashes state: https://url.spec.whatwg.org/#special-authority-slashes-state
      case State::kSpecialAuthoritySlashes:
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p_ + 1) == '/') {
          ++p_;
        } else {
          --p_;
        }
        return true;
      // Special authority ignore slashes state:
      // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          start_authority();
          state_ = State::kAuthority;
          --p_;
        }
        return true;
      case State::kAuthority:
        return authority();
      case State::kHost:
        return host();
      case State::kPort:
        return port();
      case State::kFile:
        return file(c);
      case State::kFileSlash:
        return file_slash(c);
      case State::kFileHost:
        return file_host();
      case State::kPathStart:
        return path_start(c);
      case State::kPath:
        return path();
      case State::kOpaquePath:
        return opaque_path();
      case State::kQuery:
        return query();
      // Fragment state: https://url.spec.whatwg.org/#fragment-state
      case State::kFragment:
        // Nothing ends a fragment but the end of the input, so a further "#" is part of it.
        append_percent_encoded(out_, in_.substr(index(p_)), kFragmentSet);
        p_ = static_cast<std::ptrdiff_t>(in_.size());
        return true;
    }
    return true;
  }

  // Scheme start state: https://url.spec.whatwg.org/#scheme-start-state
  bool scheme_start(int c) {
    if (is_alpha(c)) {
      out_.push_back(ascii_lower(c));
      state_ = State::kScheme;
    } else {
      state_ = State::kNoScheme;
      --p_;
    }
    return true;
  }

  // Scheme state: https://url.spec.whatwg.org/#scheme-state
  bool scheme(int c) {
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
      out_.push_back(ascii_lower(c));
      return true;
    }
    if (c != ':') {
      // What looked like a scheme was not one, as with "foo/bar": the letters are discarded and p_
      // is set so that run() starts again at the first byte.
      out_.clear();
      state_ = State::kNoScheme;
      p_ = -1;
      return true;
    }
    end_scheme();
    if (file_) {
      state_ = State::kFile;
    } else if (special_ && base_ != nullptr &&
               base_->scheme() == std::string_view(out_.data(), scheme_end_)) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (special_) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (at(p_ + 1) == '/') {
      state_ = State::kPathOrAuthority;
      // Steps over the first slash. kPathOrAuthority then looks at the byte after it: a second
      // slash opens an authority, and anything else is path, for which path() writes the slash
      // itself.
      ++p_;
    } else {
      opaque_path_ = true;
      start_path();
      state_ = State::kOpaquePath;
    }
    return true;
  }

  // No scheme state: https://url.spec.whatwg.org/#no-scheme-state
  bool no_scheme(int c) {
    if (base_ == nullptr || (base_->opaque_path_ && c != '#')) return fail("missing-scheme-non-relative-URL");
    // Only "#..." can be resolved against an opaque path: "#x" against "mailto:a" gives
    // "mailto:a#x".
    if (base_->opaque_path_) {
      copy_base_scheme();
      copy_base_path();
      copy_base_query();
      start_fragment();
      state_ = State::kFragment;
    } else {
      state_ = base_is_file() ? State::kFile : State::kRelative;
      --p_;
    }
    return true;
  }

  // Relative state: https://url.spec.whatwg.org/#relative-state
  bool relative(int c) {
    // Has to precede is_slash(), which depends on special_; for an input without a scheme it is
    // not set until now.
    copy_base_scheme();
    if (is_slash(c)) {
      state_ = State::kRelativeSlash;
      return true;
    }
    copy_base_authority();
    copy_base_path();
    copy_base_query();
    if (c == '?') {
      start_query();
      state_ = State::kQuery;
    } else if (c == '#') {
      start_fragment();
      state_ = State::kFragment;
    } else if (c != kEof) {
      // The query goes before the path is shortened, as a slash inside it would otherwise be taken
      // for the last one of the path. Example: "c" against "/a/b?x/y" first leaves "/a/b", then
      // "/a", and path() adds "/c". An empty input skips this and keeps the base's path and query.
      drop_query();
      shorten_path();
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  // Relative slash state: https://url.spec.whatwg.org/#relative-slash-state
  bool relative_slash(int c) {
    if (is_slash(c)) {
      if (special_) {
        state_ = State::kSpecialAuthorityIgnoreSlashes;
      } else {
        start_authority();
        state_ = State::kAuthority;
      }
      return true;
    }
    copy_base_authority();
    state_ = State::kPath;
    --p_;
    return true;
  }

  // Authority state: https://url.spec.whatwg.org/#authority-state
  // Everything up to the last "@" before the end of the authority is userinfo; the first
  // ":" in it separates the password.
  bool authority() {
    std::ptrdiff_t end = p_;
    while (!ends_component(at(end)))
      ++end;
    const std::string_view authority = input_range(p_, end);
    const std::size_t at_sign = authority.rfind('@');
    if (at_sign != std::string_view::npos) {
      if (at_sign + 1 == authority.size()) return fail("host-missing");
      const std::string_view userinfo = authority.substr(0, at_sign);
      const std::size_t colon = userinfo.find(':');
      // Without a colon, `colon` is npos and substr takes the whole of the user information as the
      // user name.
      const std::string_view username = userinfo.substr(0, colon);
      const std::string_view password = colon == std::string_view::npos ? "" : userinfo.substr(colon + 1);
      append_percent_encoded(out_, username, kUserinfoSet);
      username_end_ = out_.size();
      if (!password.empty()) {
        out_.push_back(':');
        append_percent_encoded(out_, password, kUserinfoSet);
      }
      if (!username.empty() || !password.empty()) out_.push_back('@');
      host_start_ = host_end_ = port_end_ = out_.size();
      p_ += static_cast<std::ptrdiff_t>(at_sign) + 1;
    }
    state_ = State::kHost;
    --p_;
    return true;
  }

  // Host state: https://url.spec.whatwg.org/#host-state
  bool host() {
    std::ptrdiff_t end = p_;
    // Colons between brackets belong to an IPv6 address: in "[::1]:81" only the one after "]"
    // starts the port.
    bool inside_brackets = false;
    while (!ends_component(at(end)) && (inside_brackets || at(end) != ':')) {
      if (at(end) == '[') inside_brackets = true;
      if (at(end) == ']') inside_brackets = false;
      ++end;
    }
    const std::string_view buffer = input_range(p_, end);
    const bool port_follows = at(end) == ':';
    if (buffer.empty() && (port_follows || special_)) return fail("host-missing");
    const std::string_view error = append_host(out_, buffer, special_);
    if (!error.empty()) return fail(error);
    host_end_ = port_end_ = out_.size();
    if (port_follows) {
      state_ = State::kPort;
      // Left on the colon so that port() starts at the first digit; in the other branch p_ stops
      // one short, so path_start() sees the terminator itself.
      p_ = end;
    } else {
      state_ = State::kPathStart;
      p_ = end - 1;
    }
    return true;
  }

  // Port state: https://url.spec.whatwg.org/#port-state
  bool port() {
    std::ptrdiff_t end = p_;
    std::uint32_t value = 0;
    while (is_digit(at(end))) {
      value = value * 10 + static_cast<std::uint32_t>(at(end) - '0');
      // Checked after each digit, so `value` never gets beyond 655359 and cannot overflow, however
      // many digits follow. Leading zeros are accepted and vanish: "0081" is written as "81".
      if (value > 0xFFFF) return fail("port-out-of-range");
      ++end;
    }
    if (!ends_component(at(end))) return fail("port-invalid");
    // A colon with no digits is accepted and leaves no trace. The scheme's default port is not
    // written either, and port_ stays empty for it.
    if (end > p_) {
      const auto number = static_cast<std::uint16_t>(value);
      if (default_port(std::string_view(out_.data(), scheme_end_)) != number) {
        out_.push_back(':');
        out_.append(std::to_string(number));
        port_ = number;
        port_end_ = out_.size();
      }
    }
    state_ = State::kPathStart;
    p_ = end - 1;
    return true;
  }

  // File state: https://url.spec.whatwg.org/#file-state
  bool file(int c) {
    set_file_scheme();
    if (c == '/' || c == '\\') {
      state_ = State::kFileSlash;
      return true;
    }
    if (!base_is_file()) {
      state_ = State::kPath;
      --p_;
      return true;
    }
    copy_base_authority();
    copy_base_path();
    copy_base_query();
    if (c == '?') {
      start_query();
      state_ = State::kQuery;
    } else if (c == '#') {
      start_fragment();
      state_ = State::kFragment;
    } else if (c != kEof) {
      drop_query();
      // An input with its own drive replaces the whole base path: "D:/x" against "/C:/a" gives
      // "/D:/x". Otherwise only the last segment is dropped.
      if (starts_with_windows_drive_letter(p_)) {
        out_.resize(path_start_);
      } else {
        shorten_path();
      }
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  // File slash state: https://url.spec.whatwg.org/#file-slash-state
  bool file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::kFileHost;
      return true;
    }
    if (base_is_file()) {
      copy_base_authority();
      const std::string_view base_path = base_->pathname();
      const bool base_starts_with_drive = base_path.size() >= 3 && is_alpha(base_path[1]) &&
                                          base_path[2] == ':' &&
                                          (base_path.size() == 3 || base_path[3] == '/');
      if (!starts_with_windows_drive_letter(p_) && base_starts_with_drive) {
        start_path();
        out_.append(base_path.substr(0, 3));
      }
    }
    state_ = State::kPath;
    --p_;
    return true;
  }

  // File host state: https://url.spec.whatwg.org/#file-host-state
  bool file_host() {
    std::ptrdiff_t end = p_;
    // A colon does not end the host here, since file URLs have no port; "h:81" goes to
    // append_host() as a whole.
    while (!ends_component(at(end)))
      ++end;
    const std::string_view buffer = input_range(p_, end);
    if (is_windows_drive_letter(buffer)) {
      // A drive letter where the host would be starts the path instead.
      state_ = State::kPath;
      --p_;
      return true;
    }
    if (!buffer.empty()) {
      const std::string_view error = append_host(out_, buffer, true);
      if (!error.empty()) return fail(error);
      if (std::string_view(out_).substr(host_start_) == "localhost") out_.resize(host_start_);
      host_end_ = port_end_ = out_.size();
    }
    state_ = State::kPathStart;
    p_ = end - 1;
    return true;
  }

  // Path start state: https://url.spec.whatwg.org/#path-start-state
  bool path_start(int c) {
    if (special_) {
      state_ = State::kPath;
      // A slash is consumed because path() writes its own; anything else is left for path() to
      // read.
      if (c != '/' && c != '\\') --p_;
    } else if (c == '?') {
      start_query();
      state_ = State::kQuery;
    } else if (c == '#') {
      start_fragment();
      state_ = State::kFragment;
    } else if (c != kEof) {
      state_ = State::kPath;
      if (c != '/') --p_;
    }
    return true;
  }

  // Path state: https://url.spec.whatwg.org/#path-state
  bool path() {
    start_path();
    // Written before each segment, including an empty one. For "/a/", the last call sees only kEof
    // and adds the closing slash.
    out_.push_back('/');
    const std::size_t segment_start = out_.size();
    std::ptrdiff_t end = p_;
    while (!ends_component(at(end)))
      ++end;
    append_percent_encoded(out_, input_range(p_, end), kPathSet);
    const int terminator = at(end);
    finish_segment(segment_start, is_slash(terminator));
    if (terminator == '?') {
      start_query();
      state_ = State::kQuery;
    } else if (terminator == '#') {
      start_fragment();
      state_ = State::kFragment;
    }
    // Leaves p_ on the terminator, which run() then steps over. After a slash the state is still
    // kPath, so the next step reads the following segment.
    p_ = end;
    return true;
  }

  // Opaque path state: https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
  bool opaque_path() {
    std::ptrdiff_t end = p_;
    while (at(end) != kEof && at(end) != '?' && at(end) != '#')
      ++end;
    std::string_view text = input_range(p_, end);
    // A space right before "?" or "#" is escaped so that it survives a round trip: a
    // serialisation without the query or fragment would otherwise end in a space.
    const bool escape_last_space = at(end) != kEof && !text.empty() && text.back() == ' ';
    if (escape_last_space) text.remove_suffix(1);
    append_percent_encoded(out_, text, kC0ControlSet);
    if (escape_last_space) out_.append("%20");
    if (at(end) == '?') {
      start_query();
      state_ = State::kQuery;
    } else if (at(end) == '#') {
      start_fragment();
      state_ = State::kFragment;
    }
    p_ = end;
    return true;
  }

  // Query state: https://url.spec.whatwg.org/#query-state
  bool query() {
    std::ptrdiff_t end = p_;
    while (at(end) != kEof && at(end) != '#')
      ++end;
    append_percent_encoded(out_, input_range(p_, end), special_ ? kSpecialQuerySet : kQuerySet);
    if (at(end) == '#') {
      start_fragment();
      state_ = State::kFragment;
    }
    p_ = end;
    return true;
  }

  // The parser's end, with the "/." of URL serialising: https://url.spec.whatwg.org/#url-serializing
  ParseResult finish() {
    start_path();
    const std::size_t path_end = has_query_ ? query_start_ : (has_fragment_ ? fragment_start_ : out_.size());
    const std::string_view path(out_.data() + path_start_, path_end - path_start_);
    if (!has_host_ && !opaque_path_ && path.size() > 1 && path[0] == '/' && path[1] == '/') {
      out_.insert(path_start_, "/.");
      path_start_ += 2;
      query_start_ += 2;
      fragment_start_ += 2;
    }
    // The Url keeps 32-bit offsets. None exceeds the buffer's size, so this one check covers each
    // narrowing below.
    if (out_.size() > UINT32_MAX) return Failure{"invalid URL: longer than 4 GiB"};
    const auto narrow = [](std::size_t offset) { return static_cast<std::uint32_t>(offset); };
    Url url;
    url.scheme_end_ = narrow(scheme_end_);
    url.username_end_ = narrow(username_end_);
    url.host_start_ = narrow(host_start_);
    url.host_end_ = narrow(host_end_);
    url.port_end_ = narrow(port_end_);
    url.path_start_ = narrow(path_start_);
    // Computed afresh, because `path_end` above predates the possible insertion of "/.".
    url.path_end_ = narrow(has_query_ ? query_start_ : (has_fragment_ ? fragment_start_ : out_.size()));
    url.query_end_ = narrow(has_fragment_ ? fragment_start_ : out_.size());
    url.port_ = port_;
    url.has_host_ = has_host_;
    url.has_query_ = has_query_;
    url.has_fragment_ = has_fragment_;
    url.opaque_path_ = opaque_path_;
    url.buffer_ = std::move(out_);
    return url;
  }

  std::string_view in_;
  const Url* base_;
  std::string out_;
  State state_ = State::kSchemeStart;
  // Signed, because stepping back from the first byte makes it -1 until run() increments it.
  std::ptrdiff_t p_ = 0;
  std::string_view failure_;

  std::size_t scheme_end_ = 0;
  std::size_t username_end_ = 0;
  std::size_t host_start_ = 0;
  std::size_t host_end_ = 0;
  std::size_t port_end_ = 0;
  std::size_t path_start_ = 0;
  std::size_t query_start_ = 0;
  std::size_t fragment_start_ = 0;
  std::optional<std::uint16_t> port_;
  bool special_ = false;
  bool file_ = false;
  bool has_host_ = false;
  bool path_started_ = false;
  bool opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
};

// `cleaned` may point into `storage`, so `storage` has to outlive the builder.
ParseResult parse_with_state_machine(std::string_view input, const Url* base) {
  std::string storage;
  const std::string_view cleaned = clean_input(input, storage);
  return UrlBuilder(cleaned, base).run();
}

}  // namespace detail

ParseResult parse(std::string_view input, const Url* base) {
  // The base is not passed here, so a result from this path does not depend on it; an empty
  // optional hands the untouched input to the state machine.
  if (std::optional<Url> plain = detail::parse_plain_address(input)) return std::move(*plain);
  return detail::parse_with_state_machine(input, base);
}

}  // namespace url
