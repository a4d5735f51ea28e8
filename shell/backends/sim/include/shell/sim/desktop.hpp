#pragma once

// A deterministic, in-memory desktop for tests. The application runs on it through the same
// Platform seam as on a real desktop; a test sets the stage (monitors, injected failures),
// writes a script of user and system actions, runs the loop and then reads what the shell
// asked of the desktop (the request log) and the state it left behind.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/geometry.hpp"
#include "shell/platform.hpp"
#include "shell/result.hpp"
#include "shell/shortcut.hpp"

namespace shell::sim {

namespace detail {
struct DesktopState;
}

class Desktop {
 public:
  // run() returns this when the script runs out before anything called quit().
  static constexpr int kScriptEnded = -100;

  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  Desktop(Desktop&&) = delete;
  Desktop& operator=(Desktop&&) = delete;

  // A platform loader for shell::AppBuilder. Every platform it makes forwards to this
  // desktop, which must outlive them and everything they created.
  std::function<Result<std::unique_ptr<platform::Platform>>()> loader();
  std::unique_ptr<platform::Platform> make_platform();

  // ---- Setting the stage ----

  // Default: one 1920x1080 monitor "sim-0" at (0,0) with scale factor 1.
  void set_monitors(std::vector<Monitor> monitors);
  // The next `times` requests of `operation` (-1: all of them) fail. `subject` narrows the
  // rule to one window label (window operations), menu item id (create_menu_item,
  // set_checked, is_checked) or new window label (create_window); empty matches every
  // subject, which is what desktop-level operations (create_tray, open_uri, monitors, ...)
  // use. A failed request is logged, marked as failed, and changes nothing.
  void fail(std::string operation, std::string subject = "", int times = -1);
  void fail_menu_item(std::string item_id);
  void clear_failures();
  // From now on shortcut registrations wait for answer_shortcut(), as with a desktop that
  // asks the user first. A request that fails at once (injected, or already held) still
  // gets its answer at once.
  void answer_shortcuts_later();

  // ---- The script ----

  // Steps run one at a time on the loop's thread, each once the event queue is empty.
  // When no step is left and the queue is empty, run() returns kScriptEnded.
  Desktop& then(std::function<void(Desktop&)> step);
  // From a step: blocks until `count` tasks were posted from threads other than the loop's
  // since the previous wait (a second launch handled on a listening thread, say), or
  // `timeout` passes. Returns whether they arrived. The posted tasks run after the step.
  bool wait_for_post(std::chrono::milliseconds timeout, std::size_t count = 1);
  // A step that holds the script until `effect` holds: the loop goes on running tasks,
  // those that other threads post included, and the next step runs once the effect is seen
  // or `timeout` has passed. Returns this desktop, to chain steps.
  Desktop& until(std::function<bool(const Desktop&)> effect, std::chrono::milliseconds timeout);

  // ---- Actions of the user and the system ----
  // Each is queued and delivered by the loop like a real event, after the current step.

  void choose_menu_item(std::string tray_id, std::string item_id);  // a check item toggles first
  void press_shortcut(Shortcut shortcut);                           // pressed, then released
  void shortcut_event(Shortcut shortcut, ShortcutState state);
  // The desktop answers the oldest waiting shortcut registration: granted, or refused with
  // `refusal` as the error's description. Does nothing when none waits.
  void answer_shortcut(std::optional<std::string> refusal = std::nullopt);
  void request_close(std::string label);  // the close button; destroys the window unless prevented
  void request_reopen();
  // A launcher's request through the activation service the shell offered; nothing when it
  // offered none.
  void activate(std::vector<std::string> uris, std::string activation_token);
  void request_exit(int code);
  void user_move(std::string label, PhysicalPosition position);
  void user_resize(std::string label, PhysicalSize size);
  void user_minimize(std::string label);
  void user_maximize(std::string label);
  // The window manager moves the frame of a window whatever its state, as some do on their
  // way to a maximized place.
  void window_manager_move(std::string label, PhysicalPosition position);
  void activate_other_application();  // every window loses the focus
  // The user clicks a desktop notification that the window's page showed; nothing when the
  // window's pages may not show notifications, since none could be on the desktop.
  void click_notification(std::string label);

  // ---- The page (immediate, answered on the caller's thread, which must be the loop's) ----

  // The page navigates its top frame: asks the navigation hook; when allowed the view shows
  // `url`. Returns whether it was allowed; false also when there is no such window.
  bool page_navigates(std::string_view label, const std::string& url);
  // The same for a navigation described whole: a sub-frame's, one whose frame the view
  // cannot tell yet, one the user started.
  bool page_navigates(std::string_view label, const platform::Navigation& navigation);
  // A script posts to the shell channel. `origin` defaults to the origin of the page shown.
  platform::PageReply page_posts(std::string_view label, platform::PageMessage::Sender sender,
                                 std::string body, const std::optional<std::string>& origin = std::nullopt);
  // Fetches "scheme://host/path?query" through the server registered for the scheme.
  std::optional<platform::LocalResponse> fetch_local(std::string_view url);

  // ---- Observation ----

  struct Request {
    std::string label;      // the window or menu item concerned; empty for desktop requests
    std::string operation;  // the Platform call, or "navigate" for a navigation-hook decision
    std::string argument;
    bool failed = false;  // an injected or real failure; for "navigate": refused
  };
  [[nodiscard]] const std::vector<Request>& log() const;
  // One line per request: "[label ]operation[ argument]", then " (failed)", or " (refused)"
  // for a refused navigation. For example "main show", "open_uri mailto:a@b".
  [[nodiscard]] std::vector<std::string> log_lines() const;
  // The same without the questions (is_*, inner_size, outer_position, scale_factor,
  // monitors): what the shell asked the desktop to do.
  [[nodiscard]] std::vector<std::string> command_lines() const;
  void clear_log();

  struct WindowState {
    platform::WindowSpec spec;  // exactly what the shell asked for
    bool visible = false;
    bool focused = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool decorated = true;
    bool resizable = true;
    PhysicalPosition position;  // outer position; the simulated frame has no border
    PhysicalSize inner_size;
    std::optional<PhysicalSize> min_inner_size;
    std::string current_url;  // what the top frame shows; empty before the first allowed load
    std::vector<std::string> evaluated_scripts;
    std::vector<std::string> loads;  // every load_url the view carried out
    double scale_factor = 1.0;       // of the monitor under the window's centre
    std::string activation_token;    // the last launcher token the window came forward with
    // How many requests the log held when the window first came on screen; nothing while it
    // never has.
    std::optional<std::size_t> first_shown_after;
  };
  // The live window with that label, or null.
  [[nodiscard]] const WindowState* window(std::string_view label) const;

  struct TrayState {
    platform::TraySpec spec;
    std::vector<platform::MenuItemSpec> items;  // the tray menu, with the current check marks
  };
  [[nodiscard]] const TrayState* tray(std::string_view id) const;
  [[nodiscard]] std::vector<Shortcut> registered_shortcuts() const;  // granted ones
  // Every registration asked for, granted or not, with its description.
  [[nodiscard]] std::vector<platform::ShortcutSpec> shortcut_requests() const;
  [[nodiscard]] std::vector<std::string> opened_uris() const;
  // The web session the shell handed over, with its download rules; nothing before.
  [[nodiscard]] const std::optional<platform::WebSession>& web_session() const;
  [[nodiscard]] std::optional<int> exit_code() const;  // the code of the last quit()

 private:
  std::unique_ptr<detail::DesktopState> state_;
};

// Canonical text of a key combination in this desktop's log, for example "Alt+Space" or
// "Control+Shift+Q".
std::string shortcut_text(const Shortcut& shortcut);

}  // namespace shell::sim
