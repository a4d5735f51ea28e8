#pragma once

// A top-level GTK window holding one web view. GDK measures in logical pixels; this class
// converts to and from the physical pixels of the platform seam with the window's scale.

#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "dbus/session_bus.hpp"
#include "page/web_view.hpp"
#include "platform/owned.hpp"
#include "platform/pending_activation.hpp"
#include "platform/signals.hpp"
#include "platform/sources.hpp"
#include "shell/platform.hpp"
#include "window/keep_on_work_area.hpp"
#include "window/maximize_after_resize.hpp"
#include "window/window_chrome.hpp"

namespace shell::gtk {

class GtkNativeWindow final : public platform::NativeWindow {
 public:
  // A null context is WebKit's default one.
  static Result<std::unique_ptr<platform::NativeWindow>> create(const platform::WindowSpec& spec,
                                                                platform::WindowEvents& events,
                                                                WebKitWebContext* context,
                                                                std::shared_ptr<PendingActivation> activation,
                                                                std::shared_ptr<SessionBus> bus);

  GtkNativeWindow(std::unique_ptr<WebView> web_view, const platform::WindowSpec& spec,
                  platform::WindowEvents& events, std::shared_ptr<PendingActivation> activation);
  ~GtkNativeWindow() override;
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status minimize() override;
  Status set_focus() override;
  Status maximize() override;
  Status unmaximize() override;
  Status set_fullscreen(bool fullscreen) override;
  Status set_decorations(bool decorated) override;
  Status set_position(PhysicalPosition position) override;
  Status set_inner_size(PhysicalSize size) override;

  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<bool> is_minimized() override;
  Result<bool> is_maximized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_decorated() override;
  Result<bool> is_resizable() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override;

  Status load_url(std::string_view url) override;
  Status evaluate_script(std::string_view script) override;

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static void on_active_changed(GObject* object, GParamSpec* property, gpointer self);
  static gboolean on_first_present(gpointer self);

  void apply(const platform::WindowSpec& spec);
  void spend_activation_token();
  // As the close button does it.
  void request_close();
  [[nodiscard]] int scale() const;

  OwnedObject<GtkWindow> window_;  // let go of last, after the destructor has destroyed it
  SignalHandlers window_signals_{window_.get()};
  std::unique_ptr<WebView> web_view_;
  platform::WindowEvents& events_;
  std::shared_ptr<PendingActivation> activation_;
  std::unique_ptr<WindowChrome> chrome_;
  std::unique_ptr<MaximizeAfterResize> maximizer_;
  std::unique_ptr<KeepOnWorkArea> keeper_;
  GdkWindowState state_ = static_cast<GdkWindowState>(0);
  PhysicalPosition last_position_{};
  PhysicalSize last_size_{};
  // Only on X11 does a window learn or choose its place. Elsewhere (Wayland) the compositor
  // places it, and the window answers with the place it was last asked for, so that a place
  // remembered in an X11 session survives a session of another kind.
  bool knows_its_place_ = true;
  std::optional<PhysicalPosition> asked_position_;
  // A window made visible is presented once the loop runs again, after whoever made it has
  // set it up: a size or place restored right after creation then comes with the first map
  // instead of moving a window already on screen. Until then it counts as visible.
  OwnedSource first_present_;
};

}  // namespace shell::gtk
