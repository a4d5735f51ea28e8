#include "shell/url_launcher.hpp"

#include "shell/app.hpp"
#include "url/url.hpp"

namespace shell {

std::vector<platform::UserScript> UrlLauncher::user_scripts() const {
  if (!settings_.intercept_link_clicks) return {};
  // The shell's own world: only it can post to the shell channel, and the page's scripts
  // cannot tamper with the listener.
  return {platform::UserScript{link_click_script(), true, platform::UserScript::World::shell}};
}

std::optional<Status> UrlLauncher::page_command(const AppHandle& app, std::string_view command,
                                                std::string_view url) {
  if (command != kOpenCommand) return std::nullopt;
  return open_url(app, url);
}

// A member so that callers reach it through the registered facility.
Status UrlLauncher::open_url(  // NOLINT(readability-convert-member-functions-to-static)
    const AppHandle& app, std::string_view url) const {
  platform::Platform& desktop = app.platform();
  if (!desktop.is_main_thread())
    return make_error(ErrorKind::wrong_thread, "addresses are opened on the main thread");
  // Only a complete URL goes out, in its serialised form, so the handler receives exactly
  // one address and never a fragment of text it might read as something else.
  const auto parsed = url::parse(url);
  if (!parsed) return make_error("not an absolute URL");
  return desktop.open_uri(parsed->href());
}

}  // namespace shell
