#pragma once

// System-wide shortcuts: registered at run time, delivered to one handler.

#include <functional>
#include <string>

#include "shell/facility.hpp"
#include "shell/shortcut.hpp"
#include "shell/shortcut_texts.hpp"

namespace shell {

using ShortcutHandler =
    std::function<void(const AppHandle& app, const Shortcut& shortcut, ShortcutState state)>;
// The outcome of one registration; called once, on the main thread.
using ShortcutRegistered = std::function<void(const Status& outcome)>;

class GlobalShortcuts final : public Facility {
 public:
  // `texts` are the words in which a refusal of each registration is told.
  explicit GlobalShortcuts(ShortcutHandler handler, ShortcutTexts texts = {})
      : handler_(std::move(handler)), texts_(std::move(texts)) {}

  static constexpr std::string_view kName = "global-shortcut";
  [[nodiscard]] std::string_view name() const override { return kName; }

  // Main thread. The outcome comes at once or, where the desktop decides on its own time
  // (asking the user, say), later: an error when the system will not give the combination
  // to this process. `description` is what the desktop shows beside the shortcut in its
  // settings, where it has such a page.
  void register_shortcut(const AppHandle& app, const Shortcut& shortcut, std::string description,
                         ShortcutRegistered registered);
  // Called by the shell for each press and release of a registered shortcut.
  void deliver(const AppHandle& app, const Shortcut& shortcut, ShortcutState state) const;
  void shortcut_event(const AppHandle& app, const Shortcut& shortcut, ShortcutState state) override;

 private:
  ShortcutHandler handler_;
  ShortcutTexts texts_;
};

}  // namespace shell
