#pragma once

// System-wide shortcuts: registered at run time, delivered to one handler.

#include <functional>

#include "shell/facility.hpp"
#include "shell/shortcut.hpp"

namespace shell {

using ShortcutHandler =
    std::function<void(const AppHandle& app, const Shortcut& shortcut, ShortcutState state)>;

class GlobalShortcuts final : public Facility {
 public:
  explicit GlobalShortcuts(ShortcutHandler handler) : handler_(std::move(handler)) {}

  static constexpr std::string_view kName = "global-shortcut";
  [[nodiscard]] std::string_view name() const override { return kName; }

  // Main thread. Fails when the system will not give the combination to this process.
  Status register_shortcut(const AppHandle& app, const Shortcut& shortcut);
  // Called by the shell for each press and release of a registered shortcut.
  void deliver(const AppHandle& app, const Shortcut& shortcut, ShortcutState state) const;
  void shortcut_event(const AppHandle& app, const Shortcut& shortcut, ShortcutState state) override;

 private:
  ShortcutHandler handler_;
};

}  // namespace shell
