/*
 * Builds a list of synthetic addresses by drawing weighted random choices from small tables of
 * words, hosts and extensions. One generator, seeded once, serves the whole list, and every draw
 * advances its engine. Adding, removing or reordering a draw therefore changes the addresses that
 * follow for the same seed, and timings taken before and after no longer compare.
 */
#include "web_corpus.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

namespace url_bench {
namespace {

constexpr std::array<std::string_view, 16> kWords = {
    "account", "api",   "articles", "assets", "blog",    "cart",   "docs",  "images",
    "index",   "login", "news",     "orders", "profile", "search", "users", "v2"};
constexpr std::array<std::string_view, 10> kDomains = {
    "example", "shop-online", "cdn", "mail", "news-daily", "travel", "videos", "maps", "forum", "bank"};
constexpr std::array<std::string_view, 6> kTlds = {"com", "org", "net", "fr", "de", "co.uk"};
constexpr std::array<std::string_view, 5> kSubdomains = {"www.", "", "app.", "static.", "m."};
// Two literals are split because a hex escape takes in every hex digit after it: the "c" of "cher"
// and the "e" of "e.de" would otherwise join the escape.
constexpr std::array<std::string_view, 6> kIdnHosts = {
    "b\xC3\xBC"
    "cher.de",
    "m\xC3\xBCnchen.de",
    "caf\xC3\xA9.fr",
    "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84",
    "\xE4\xBE\x8B\xE3\x81\x88.jp",
    "Stra\xC3\x9F"
    "e.de"};
constexpr std::array<std::string_view, 5> kKeys = {"q", "page", "utm_source", "id", "lang"};
// The empty entry stands twice so that two picks in six add no extension.
constexpr std::array<std::string_view, 6> kExtensions = {"", "", ".html", ".php", ".png", ".js"};

class Generator {
 public:
  explicit Generator(unsigned seed) : engine_(seed) {}

  // The engine's output is fixed by the standard, so the corpus is the same everywhere.
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(engine_() % bound); }
  // below(100) gives 0 to 99, so percent(85) holds for 0 to 84.
  bool percent(std::uint32_t chance) { return below(100) < chance; }
  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& items) {
    return items[below(static_cast<std::uint32_t>(N))];
  }

  std::string web_address() {
    std::string text = percent(85) ? "https://" : "http://";
    if (percent(2)) text.append("user:secret@");
    // One draw settles the host: 0 to 3 internationalised, 4 and 5 IPv4, 6 IPv6, and the other 93
    // values a plain name.
    const std::uint32_t host_kind = below(100);
    if (host_kind < 4) {
      text.append(pick(kIdnHosts));
    } else if (host_kind < 6) {
      text.append(std::to_string(10 + below(200))).append(".").append(std::to_string(below(256)));
      text.append(".").append(std::to_string(below(256))).append(".").append(std::to_string(1 + below(254)));
    } else if (host_kind < 7) {
      // The number is written in decimal but read as a hex group; at most 9999, it fits the four
      // digits a group allows.
      text.append("[2001:db8::").append(std::to_string(1 + below(9999))).append("]");
    } else {
      text.append(pick(kSubdomains)).append(pick(kDomains)).append(".").append(pick(kTlds));
    }
    // Ports run from 1024 to 61023, so none is the default of http or https, which a parser would
    // leave out.
    if (percent(5)) text.append(":").append(std::to_string(1024 + below(60000)));
    const std::uint32_t segments = below(5);
    for (std::uint32_t i = 0; i < segments; ++i)
      text.append("/").append(pick(kWords));
    if (segments > 0) text.append(pick(kExtensions));
    // An address without segments gets its root slash here; with segments, the slash may follow an
    // extension, as in "/docs/news.html/".
    if (segments == 0 || percent(30)) text.append("/");
    if (percent(40)) {
      const std::uint32_t pairs = 1 + below(4);
      for (std::uint32_t i = 0; i < pairs; ++i) {
        text.append(i == 0 ? "?" : "&").append(pick(kKeys)).append("=").append(pick(kWords));
        if (percent(20)) text.append("%20").append(std::to_string(below(1000)));
      }
    }
    if (percent(10)) text.append("#").append(pick(kWords));
    return text;
  }

  std::string mailto() {
    return "mailto:" + std::string(pick(kWords)) + "@" + std::string(pick(kDomains)) + ".com";
  }

  std::string tel() {
    std::string text = "tel:+33";
    for (int i = 0; i < 9; ++i)
      text.push_back(static_cast<char>('0' + below(10)));
    return text;
  }

 private:
  std::mt19937 engine_;
};

}  // namespace

std::vector<std::string> make_web_corpus(std::size_t count, unsigned seed) {
  Generator generator(seed);
  std::vector<std::string> corpus;
  corpus.reserve(count);
  while (corpus.size() < count) {
    // Of the 100 values, 0 and 1 give mailto:, 2 gives tel: and the rest web addresses. Repeated
    // addresses are kept, so the list ends with exactly count entries.
    const std::uint32_t kind = generator.below(100);
    if (kind < 2) {
      corpus.push_back(generator.mailto());
    } else if (kind < 3) {
      corpus.push_back(generator.tel());
    } else {
      corpus.push_back(generator.web_address());
    }
  }
  return corpus;
}

}  // namespace url_bench
