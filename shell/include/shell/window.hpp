#pragma once

// Windows with their web views, as the application sees them: a handle found by label,
// a builder, and the events the window-event handler receives.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/geometry.hpp"
#include "shell/navigation.hpp"
#include "shell/result.hpp"
#include "shell/window_texts.hpp"
#include "url/url.hpp"

namespace shell {

class AppHandle;
namespace detail {
class Core;
struct WindowEntry;
}  // namespace detail

// A handle to one window and its web view (they share the label). Handles are cheap to
// copy; the window outlives them. Requests made off the main thread are queued to the
// event loop in order and report success at once; questions asked off the main thread
// report an error.
class Window {
 public:
  [[nodiscard]] const std::string& label() const;

  Status show() const;
  Status hide() const;
  Status unminimize() const;
  Status minimize() const;
  Status set_focus() const;
  Status maximize() const;
  Status unmaximize() const;
  Status set_fullscreen(bool fullscreen) const;
  Status set_decorations(bool decorated) const;
  Status set_position(PhysicalPosition position) const;
  Status set_inner_size(PhysicalSize size) const;

  [[nodiscard]] Result<bool> is_visible() const;
  [[nodiscard]] Result<bool> is_focused() const;
  [[nodiscard]] Result<bool> is_minimized() const;
  [[nodiscard]] Result<bool> is_maximized() const;
  [[nodiscard]] Result<bool> is_fullscreen() const;
  [[nodiscard]] Result<bool> is_decorated() const;
  [[nodiscard]] Result<bool> is_resizable() const;
  [[nodiscard]] Result<PhysicalSize> inner_size() const;
  [[nodiscard]] Result<PhysicalPosition> outer_position() const;
  [[nodiscard]] Result<double> scale_factor() const;

  // The web view: navigate (through the navigation hook) and run a script in the top frame.
  Status load_url(std::string_view url) const;
  Status evaluate_script(std::string_view script) const;

 private:
  friend class detail::Core;
  explicit Window(std::shared_ptr<detail::WindowEntry> entry);
  std::shared_ptr<detail::WindowEntry> entry_;
};

// What the window-event handler receives. A close request can be prevented.
class WindowEvent {
 public:
  enum class Kind : std::uint8_t {
    close_requested,
    moved,
    resized,
    focused,
    unfocused,
    notification_clicked
  };

  static WindowEvent close_requested() { return WindowEvent(Kind::close_requested); }
  // The user clicked one of the desktop notifications that the window's page showed.
  static WindowEvent notification_clicked() { return WindowEvent(Kind::notification_clicked); }
  static WindowEvent moved(PhysicalPosition position);
  static WindowEvent resized(PhysicalSize size);
  static WindowEvent focus(bool focused) { return WindowEvent(focused ? Kind::focused : Kind::unfocused); }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] PhysicalPosition position() const { return position_; }
  [[nodiscard]] PhysicalSize size() const { return size_; }

  void prevent_close() { close_prevented_ = true; }
  [[nodiscard]] bool close_prevented() const { return close_prevented_; }

 private:
  explicit WindowEvent(Kind kind) : kind_(kind) {}
  Kind kind_;
  PhysicalPosition position_;
  PhysicalSize size_;
  bool close_prevented_ = false;
};

// Decides each navigation of a window's top frame before the web view shows it: true lets
// it proceed. See NavigationRequest for the question asked while the frame is not known.
using NavigationHook = std::function<bool(const NavigationRequest& request)>;

class WindowBuilder {
 public:
  // A window whose web view loads `external_url` as a remote page.
  WindowBuilder(const AppHandle& app, std::string label, url::Url external_url);

  WindowBuilder& title(std::string title);
  WindowBuilder& initialization_script_for_top_frame(std::string script);
  WindowBuilder& on_navigation(NavigationHook hook);
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& min_inner_size(double width, double height);
  WindowBuilder& visible(bool visible);
  // What the window's own furniture says; without it that furniture shows no words.
  WindowBuilder& texts(WindowTexts texts);
  // Lets pages of the external address's origin, and only those, show desktop notifications
  // under the application's name and icon; a click on one reaches the window-event handler.
  WindowBuilder& desktop_notifications(bool allowed);

  Result<Window> build();

 private:
  const AppHandle& app_;
  std::string label_;
  url::Url url_;
  std::string title_;
  std::vector<std::string> top_frame_scripts_;
  NavigationHook navigation_hook_;
  LogicalSize inner_size_{800, 600};
  std::optional<LogicalSize> min_inner_size_;
  bool visible_ = true;
  WindowTexts texts_;
  bool notifications_ = false;
};

}  // namespace shell
