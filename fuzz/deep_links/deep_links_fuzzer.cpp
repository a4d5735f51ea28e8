// Feeds arbitrary bytes to the link event's payload reader and to the sign-in link handling:
// nothing may crash, and whatever gets through must build a sign-in page address that stays
// on the app's origin and carries the code alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "policy/sign_in_link.hpp"

namespace {

bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void check_link(const url::Url& app, const url::Url& link) {
  const auto code = uxa::sign_in_code(link);
  if (!code) return;
  if (code->size() < 8 || code->size() > 200) std::abort();
  for (char c : *code) {
    if (!is_unreserved(c)) std::abort();
  }
  const auto page = uxa::sign_in_page_address(app, *code);
  if (!page || !(page->origin() == app.origin()) || page->pathname() != "/connexion-bureau" ||
      page->fragment())
    std::abort();
  const auto query = page->query();
  if (!query || !query->starts_with("code=") || query->find('&') != std::string_view::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const url::Url app = url::parse("https://app.uxa.fr").value();
  const std::string_view input(reinterpret_cast<const char*>(data), size);  // NOLINT

  if (const auto links = uxa::parse_link_payload(input)) {
    for (const url::Url& link : *links)
      check_link(app, link);
  }
  // The same bytes as one link, as a second launch's argument would arrive.
  if (auto link = url::parse(input)) check_link(app, link.value());
  return 0;
}
