#pragma once

// Delivery of links opened through the application's URL schemes (Config::url_schemes).

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facility.hpp"
#include "url/url.hpp"

namespace shell {

class DeepLinks final : public Facility {
 public:
  // Receives the link event's payload: a JSON array of URL strings, no whitespace, in
  // delivery order.
  using Listener = std::function<void(std::string_view payload)>;

  DeepLinks() = default;
  DeepLinks(DeepLinks&& other) noexcept;

  static constexpr std::string_view kName = "deep-link";
  // A launch can carry tens of thousands of links, a second launch's arguments filling
  // megabytes, and the application handles each in turn while only the last ones opened can
  // show: a launch keeps its last kMostLinks links.
  static constexpr std::size_t kMostLinks = 64;
  [[nodiscard]] std::string_view name() const override { return kName; }
  // The last claimed-scheme URLs among the launch arguments become the current links.
  Status assemble(const AssemblyContext& context) override;

  // Main thread. Listeners stay registered until the process ends.
  void on_open_url(Listener listener);
  // The links of the most recent event; nothing when none has arrived.
  [[nodiscard]] Result<std::optional<std::vector<url::Url>>> current() const;

  // Main thread: raises the link event for `urls` (each a complete URL text), then stores
  // them as the current links. Texts that do not parse or whose scheme is not claimed are
  // dropped, then all but the last kMostLinks; nothing happens when none is left. Returns
  // whether the event was raised.
  bool deliver(const std::vector<std::string>& urls);

 private:
  std::vector<std::string> schemes_;
  std::vector<Listener> listeners_;
  mutable std::mutex mutex_;  // guards current_
  std::optional<std::vector<url::Url>> current_;
};

}  // namespace shell
