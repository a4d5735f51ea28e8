#pragma once

// Everything the simulated desktop knows, shared by the Desktop facade that tests drive and
// the Platform objects that the shell drives. Loop thread only, except the event loop's
// own queue.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "event_loop.hpp"
#include "shell/platform.hpp"
#include "shell/sim/desktop.hpp"

namespace shell::sim::detail {

struct Geometry {
  PhysicalPosition position;
  PhysicalSize size;
};

struct WindowRecord {
  std::uint64_t id = 0;
  bool destroyed = false;  // records are kept, so that a callback never sees a dangling one
  Desktop::WindowState state;
  platform::WindowEvents* events = nullptr;
  Geometry before_maximize;
  Geometry before_fullscreen;
};

struct MenuItemRecord {
  platform::MenuItemSpec spec;  // `checked` follows the check mark
};

struct TrayRecord {
  bool destroyed = false;
  platform::TraySpec spec;
  std::vector<std::shared_ptr<MenuItemRecord>> items;
  Desktop::TrayState view;  // refreshed whenever a test looks
};

struct FailureRule {
  std::string operation;
  std::string subject;
  int remaining = -1;  // -1: unlimited
};

struct DesktopState {
  EventLoop loop;
  platform::DesktopEvents* events = nullptr;  // while a loop runs

  std::vector<Monitor> monitors;
  std::vector<FailureRule> failures;
  std::vector<Desktop::Request> log;

  std::vector<std::unique_ptr<WindowRecord>> windows;
  std::uint64_t next_window_id = 1;
  std::vector<std::unique_ptr<TrayRecord>> trays;
  std::map<std::string, std::function<platform::LocalResponse(std::string_view)>> local_schemes;
  std::vector<Shortcut> shortcuts;
  std::vector<platform::ShortcutSpec> shortcut_requests;
  // Registrations the desktop has not answered yet, while answers come late.
  bool answer_shortcuts_later = false;
  std::deque<std::pair<Shortcut, std::function<void(Status)>>> unanswered_shortcuts;
  std::vector<std::string> opened_uris;
  std::optional<platform::WebSession> web_session;
  std::function<void(platform::ActivationRequest)> activated;  // once the shell offers activation
  std::string pending_activation_token;  // while a request is handled, for the window it shows
  std::optional<int> exit_code;

  DesktopState();

  // Logs a request and says whether an injected failure fires for it.
  Status request(std::string label, std::string operation, std::string argument, std::string_view subject);
  Status request(std::string label, std::string operation, std::string argument = {}) {
    std::string subject = label;
    return request(std::move(label), std::move(operation), std::move(argument), subject);
  }
  // Marks the request just logged as failed for a reason of the desktop's own.
  Error fail_last(std::string description);

  WindowRecord* live_window(std::string_view label);
  WindowRecord* window_by_id(std::uint64_t id);
  TrayRecord* live_tray(std::string_view id);
  [[nodiscard]] const Monitor* monitor_under(const Geometry& geometry) const;

  // The state rules every window follows, whether the shell or the user acts.
  void show(WindowRecord& window);
  static void hide(WindowRecord& window);
  static void minimize(WindowRecord& window);
  static void unminimize(WindowRecord& window);
  void focus(WindowRecord& window);
  static void unfocus(WindowRecord& window);
  void maximize(WindowRecord& window);
  void unmaximize(WindowRecord& window);
  void set_fullscreen(WindowRecord& window, bool fullscreen);
  void move(WindowRecord& window, PhysicalPosition position);
  // Moves the frame whatever the window's state, as a window manager may while maximizing.
  void move_frame(WindowRecord& window, PhysicalPosition position);
  void resize(WindowRecord& window, PhysicalSize size);
  // A frame of the view navigates: asks the hook; the view shows the address when allowed
  // and the frame is the top one.
  bool navigate(WindowRecord& window, const platform::Navigation& navigation);

 private:
  void place(WindowRecord& window, Geometry geometry) const;
};

// The origin a browser would report for the document at `url`, without the port when it
// is the scheme's default; "null" for schemes whose documents have an opaque origin.
std::string origin_of(std::string_view url);

}  // namespace shell::sim::detail
