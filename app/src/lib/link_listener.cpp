/*
 * Carries links of the application's own scheme to the main window, whether they come by event or
 * were already waiting. Both ways end in handle_deep_link, which sorts them by scheme and host.
 */
#include "lib/link_listener.hpp"

#include "lib/app_address.hpp"
#include "lib/fatal.hpp"
#include "lib/main_window.hpp"
#include "lib/presentation.hpp"
#include "policy/sign_in_link.hpp"
#include "shell/deep_links.hpp"

namespace uxa {

void handle_deep_link(const shell::AppHandle& app, const url::Url& link) {
  if (link.scheme() != kLinkScheme) return;
  if (!link.has_host() || link.hostname() != kSignInHost) {
    show_main_window(app, false);
    return;
  }
  const auto code = sign_in_code(link);
  if (!code) return;
  if (const auto window = app.get_window(kMainWindowLabel)) {
    // The app address is an absolute web address, onto which a path always joins.
    const auto page = sign_in_page_address(app_address(), *code);
    if (!page) fail_fatally("adresse d'Uxa valide");
    // A load that fails is ignored, and the window still comes forward.
    static_cast<void>(window->load_url(page->href()));
  }
  show_main_window(app, false);
}

void handle_link_event(const shell::AppHandle& app, std::string_view payload) {
  const auto links = parse_link_payload(payload);
  if (!links) return;
  for (const url::Url& link : *links)
    handle_deep_link(app, link);
}

shell::Status watch_deep_links(const shell::AppHandle& app) {
  auto& links = app.facility<shell::DeepLinks>();
  // The listener is set before the waiting links are read, so a link arriving in between is not
  // missed. It holds its own copy of the handle because it outlives this call.
  links.on_open_url([app](std::string_view payload) { handle_link_event(app, payload); });
  const auto current = links.current();
  // Failing to read the waiting links counts as having none, since an error returned from here
  // would end start-up.
  if (!current || !current->has_value()) return {};
  for (const url::Url& link : **current)
    handle_deep_link(app, link);
  return {};
}

}  // namespace uxa
