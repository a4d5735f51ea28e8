#pragma once

// System-wide shortcuts: registered at run time, delivered to one handler.

#include <functional>
#include <string>

#include "shell/facility.hpp"
#include "shell/shortcut.hpp"

namespace shell {

using ShortcutHandler =
    std::function<void(const AppHandle& app, const Shortcut& shortcut, ShortcutState state)>;
// The outcome of one registration; called once, on the main thread.
using ShortcutRegistered = std::function<void(const Status& outcome)>;

class GlobalShortcuts final : public Facility {
 public:
  explicit GlobalShortcuts(ShortcutHandler handler) : handler_(std::move(handler)) {}

  static constexpr std::string_view kName = "global-shortcut";
  [[nodiscard]] std::string_view name() const override { return kName; }

  // Main thread. The outcome comes at once or, where the desktop decides on its own time
  // (asking the user, say), later: an error when the system will not give the combination
  // to this process. `description` is what the desktop shows beside the shortcut in its
  // settings, where it has such a page; `grab_out_of_reach` is the outcome's description
  // where the one way left is an X11 key grab that the Wayland session never lets fire.
  void register_shortcut(const AppHandle& app, const Shortcut& shortcut, std::string description,
                         std::string grab_out_of_reach, ShortcutRegistered registered);
  // Called by the shell for each press and release of a registered shortcut.
  void deliver(const AppHandle& app, const Shortcut& shortcut, ShortcutState state) const;
  void shortcut_event(const AppHandle& app, const Shortcut& shortcut, ShortcutState state) override;

 private:
  ShortcutHandler handler_;
};

}  // namespace shell
