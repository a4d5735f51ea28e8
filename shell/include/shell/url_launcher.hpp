#pragma once

// Opens addresses in other applications with the user's default handler, and intercepts
// link clicks that ask for a new window so they can be handed over too.

#include <optional>
#include <string>
#include <string_view>

#include "shell/facility.hpp"

namespace shell {

class UrlLauncher final : public Facility {
 public:
  // The page command the link-click interception sends.
  static constexpr std::string_view kOpenCommand = "url-launcher:open";

  struct Settings {
    bool intercept_link_clicks = true;
  };

  UrlLauncher() = default;
  explicit UrlLauncher(Settings settings) : settings_(settings) {}

  static constexpr std::string_view kName = "url-launcher";
  [[nodiscard]] std::string_view name() const override { return kName; }
  [[nodiscard]] std::vector<platform::UserScript> user_scripts() const override;
  std::optional<Status> page_command(const AppHandle& app, std::string_view command,
                                     std::string_view url) override;

  // Opens `url` with the system's default handler for its scheme. The text is handed over
  // as a URI, never through a command interpreter. Main thread.
  Status open_url(const AppHandle& app, std::string_view url) const;

  // The link-click interception script, as injected into every page.
  static std::string link_click_script();

 private:
  Settings settings_;
};

}  // namespace shell
