#pragma once

// What an application hands the shell when it is built: its identity, the packaged pages
// served under the local origin, the default window icon, the permissions granted to web
// content and the words about downloads. Everything here is fixed at build time by the
// application.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/download_texts.hpp"

namespace shell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty when absent
  std::string build;        // empty when absent

  // "MAJOR.MINOR.PATCH", then "-PRE" and "+BUILD" when present.
  [[nodiscard]] std::string text() const;
  // Reads the text form back; nothing for text that is not a semantic version.
  static std::optional<SemanticVersion> parse(std::string_view text);
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Decoded 8-bit RGBA pixels, rows from the top. The bytes live as long as the program.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

// One entry of the packaged-page table: a path key ("/index.html") and its bytes
// compressed with Brotli. The bytes live as long as the program.
struct PackagedPage {
  std::string_view key;
  std::string_view mime_type;
  std::span<const std::uint8_t> brotli;
};

// A permission for one page-to-shell command. A command from a page runs only when a grant
// names its command and window, the page shows the origin of `origin_of` (a URL text) in
// the window's top frame, and the command's URL argument, if any, has one of
// `url_schemes`. There are no wildcards: what is not granted is refused.
struct Grant {
  std::string command;
  std::string window_label;
  std::string origin_of;
  std::vector<std::string> url_schemes;
};

struct Config {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;                // reverse-DNS; names per-user folders and the instance socket
  std::vector<std::string> url_schemes;  // schemes whose links the deep-link facility delivers
  std::optional<Image> default_window_icon;
  std::vector<PackagedPage> packaged_pages;
  std::vector<Grant> grants;
  DownloadTexts download_texts;
};

}  // namespace shell
