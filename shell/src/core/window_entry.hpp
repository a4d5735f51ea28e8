#pragma once

// One registered window: its label, its native window and the events object the backend
// calls for it. Window handles share the entry; the native window is only touched on the
// main thread.

#include <memory>
#include <string>
#include <string_view>

#include "shell/platform.hpp"
#include "shell/window.hpp"

namespace shell::detail {

class Core;

struct WindowEntry final : platform::WindowEvents, std::enable_shared_from_this<WindowEntry> {
  WindowEntry(std::string window_label, std::weak_ptr<Core> owner, NavigationHook hook)
      : label(std::move(window_label)), core(std::move(owner)), navigation_hook(std::move(hook)) {}

  bool allow_navigation(const platform::Navigation& navigation) override;
  bool prevent_close() override;
  void moved(PhysicalPosition position) override;
  void resized(PhysicalSize size) override;
  void focus_changed(bool focused) override;
  platform::PageReply page_message(const platform::PageMessage& message) override;
  void quit_requested() override;
  void notification_clicked() override;

  const std::string label;
  const std::weak_ptr<Core> core;
  NavigationHook navigation_hook;                  // main thread only
  std::unique_ptr<platform::NativeWindow> native;  // null once the application has ended

 private:
  void deliver(WindowEvent& event);
};

}  // namespace shell::detail
