/*
 * Implements the shell's native window on a GTK toplevel that holds a web view. create() starts
 * the page load, builds the window and applies the spec; a visible window is then presented from
 * an idle callback. Calls from the shell come in physical pixels and are converted to GTK's
 * logical ones, while GTK's signals are converted back and passed on as window events. Minimized,
 * maximized and fullscreen are known only from the state GTK last reported, so a request shows in
 * the queries after the desktop has carried it out.
 */
#include "window/gtk_window.hpp"

#include <cmath>
#include <utility>

#include <gdk/gdkx.h>
// Xlib names a macro after the shell's status type.
#undef Status

#include "downloads/download_panel.hpp"
#include "downloads/download_question.hpp"
#include "platform/active_window.hpp"
#include "platform/signals.hpp"
#include "platform/x11_startup.hpp"
#include "process/exception_wall.hpp"
#include "window/window_icon.hpp"

namespace shell::gtk {
namespace {

// The parameter is a double so that the division keeps its fraction: 1001 physical pixels at scale
// 2 are 500.5, which rounds to 501.
int to_logical(double physical, int scale) {
  return static_cast<int>(std::lround(physical / scale));
}

int logical_dimension(double logical) {
  return static_cast<int>(std::lround(logical));
}

}  // namespace

Result<std::unique_ptr<platform::NativeWindow>> GtkNativeWindow::create(
    const platform::WindowSpec& spec, platform::WindowEvents& events, WebKitWebContext* context,
    std::shared_ptr<PendingActivation> activation, std::shared_ptr<SessionBus> bus) {
  std::unique_ptr<WebView> web_view =
      SHELL_TRY(WebView::create(spec, events, context, activation, std::move(bus)));
  // The page loads before the window is built and presented: the load starts the web
  // process, which then comes up while GTK realizes and maps the window, instead of after.
  // Nothing the window adds to the view reacts to the load before the loop runs again. The
  // initial address is put to the navigation hook like every other.
  web_view->load(spec.url);
  auto window = std::make_unique<GtkNativeWindow>(std::move(web_view), spec, events, std::move(activation));
  window->apply(spec);
  return std::unique_ptr<platform::NativeWindow>(std::move(window));
}

GtkNativeWindow::GtkNativeWindow(std::unique_ptr<WebView> web_view, const platform::WindowSpec& spec,
                                 platform::WindowEvents& events,
                                 std::shared_ptr<PendingActivation> activation)
    : window_(sink_object(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      web_view_(std::move(web_view)),
      events_(events),
      activation_(std::move(activation)) {
  // Comes first because the downloads panel and the question attach to its overlay. Its close
  // callback holds this window, and the destructor drops the chrome before the window goes.
  chrome_ = std::make_unique<WindowChrome>(window_.get(), WEBKIT_WEB_VIEW(web_view_->widget()), spec, events_,
                                           [this] { request_close(); });
  // The downloads panel floats over the page too.
  DownloadPanel::attach(chrome_->overlay(), WEBKIT_WEB_VIEW(web_view_->widget()), spec.texts);
  maximizer_ = std::make_unique<MaximizeAfterResize>(window_.get());
  // The minimum size is passed in logical pixels as the spec gives it; without one, a default
  // PhysicalSize is passed.
  keeper_ = std::make_unique<KeepOnWorkArea>(
      window_.get(),
      spec.min_inner_size
          ? PhysicalSize{static_cast<std::uint32_t>(logical_dimension(spec.min_inner_size->width)),
                         static_cast<std::uint32_t>(logical_dimension(spec.min_inner_size->height))}
          : PhysicalSize{});
  DownloadQuestion::attach(chrome_->overlay(), WEBKIT_WEB_VIEW(web_view_->widget()), spec.texts);
  window_signals_.connect("delete-event", &GtkNativeWindow::on_delete, this);
  window_signals_.connect("configure-event", &GtkNativeWindow::on_configure, this);
  window_signals_.connect("window-state-event", &GtkNativeWindow::on_window_state, this);
  window_signals_.connect("notify::is-active", &GtkNativeWindow::on_active_changed, this);
  // Wayland does not tell a window where it is on the screen. Off X11, positions are therefore
  // only remembered and moves are not reported.
  knows_its_place_ = GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window_.get()))) != FALSE;
}

GtkNativeWindow::~GtkNativeWindow() {
  // First: destroying the window below reports its last changes, which must not reach this.
  window_signals_.disconnect();
  // These helpers were given the raw window pointer, so they go while the window still exists. The
  // web view's owner is released after it.
  chrome_.reset();
  maximizer_.reset();
  keeper_.reset();
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
  web_view_.reset();
}

// The spec's sizes are logical already, so they are only rounded and not divided by the scale as
// in set_inner_size().
void GtkNativeWindow::apply(const platform::WindowSpec& spec) {
  gtk_window_set_title(window_.get(), spec.title.c_str());
  gtk_window_set_default_size(window_.get(), logical_dimension(spec.inner_size.width),
                              logical_dimension(spec.inner_size.height));
  if (spec.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = logical_dimension(spec.min_inner_size->width);
    geometry.min_height = logical_dimension(spec.min_inner_size->height);
    gtk_window_set_geometry_hints(window_.get(), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window_.get(), spec.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window_.get(), spec.decorated ? TRUE : FALSE);
  set_window_icon(window_.get(), spec.icon_name, spec.icon);
  // Presenting waits for the main loop, so create() returns first. Until then first_present_ marks
  // the window as about to appear, which show(), hide() and is_visible() take into account.
  if (spec.visible) {
    first_present_ =
        attach_source(g_idle_source_new(), G_PRIORITY_HIGH_IDLE, &GtkNativeWindow::on_first_present, this);
  }
}

gboolean GtkNativeWindow::on_first_present(gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  gtk_window_present(window->window_.get());
  // Clears the mark, so that is_visible() goes by the widget from now on.
  window->first_present_.reset();
  return G_SOURCE_REMOVE;
}

int GtkNativeWindow::scale() const {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window_.get()));
}

// A launcher's token lets the desktop bring the window forward where it refuses focus to a
// window that merely asks for it. On X11 it is the startup notification id, which goes on
// the leader window and carries the launch time; on Wayland GTK spends it as the XDG
// activation token when the window is presented. GTK also ends the launch's notification.
void GtkNativeWindow::spend_activation_token() {
  // An empty token leaves the window's startup id alone. Callers spend the token before they
  // present the window, as GTK uses it while presenting.
  const std::string token = activation_->take();
  if (!token.empty()) {
    set_x11_startup_id(window_.get(), token.c_str());
    gtk_window_set_startup_id(window_.get(), token.c_str());
  }
}

Status GtkNativeWindow::show() {
  // Replaces a first presentation still waiting, which would otherwise present the window a second
  // time.
  first_present_.reset();
  spend_activation_token();
  gtk_window_present(window_.get());
  chrome_->window_shown();
  return {};
}

Status GtkNativeWindow::hide() {
  // Without this, a presentation still waiting would bring the window up after it was hidden.
  first_present_.reset();
  gtk_widget_hide(GTK_WIDGET(window_.get()));
  return {};
}

Status GtkNativeWindow::unminimize() {
  gtk_window_deiconify(window_.get());
  return {};
}

Status GtkNativeWindow::minimize() {
  gtk_window_iconify(window_.get());
  return {};
}

Status GtkNativeWindow::set_focus() {
  // A hidden or minimized window is not brought up by a focus request.
  if (gtk_widget_get_visible(GTK_WIDGET(window_.get())) == FALSE ||
      (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    return {};
  }
  spend_activation_token();
  // The time of the event being handled lets the window manager see that the request follows from
  // user input; outside an event it is GDK_CURRENT_TIME.
  gtk_window_present_with_time(window_.get(), gtk_get_current_event_time());
  return {};
}

Status GtkNativeWindow::maximize() {
  maximizer_->maximize();
  return {};
}

Status GtkNativeWindow::unmaximize() {
  // maximize() goes through the maximizer, so it is told first; GTK is asked afterwards.
  maximizer_->cancel();
  gtk_window_unmaximize(window_.get());
  return {};
}

Status GtkNativeWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen) {
    gtk_window_fullscreen(window_.get());
  } else {
    gtk_window_unfullscreen(window_.get());
  }
  return {};
}

Status GtkNativeWindow::set_decorations(bool decorated) {
  gtk_window_set_decorated(window_.get(), decorated ? TRUE : FALSE);
  return {};
}

Status GtkNativeWindow::set_position(PhysicalPosition position) {
  if (!knows_its_place_) {
    // Kept so that outer_position() can give back what was asked for, although the window is not
    // moved.
    asked_position_ = position;
    return {};
  }
  // At scale 2, a physical x of 300 becomes 150 for GTK.
  gtk_window_move(window_.get(), to_logical(position.x, scale()), to_logical(position.y, scale()));
  keeper_->requested();
  return {};
}

Status GtkNativeWindow::set_inner_size(PhysicalSize size) {
  // GTK accepts only sizes above zero, so an empty one is refused here with an error.
  if (size.width == 0 || size.height == 0) {
    return make_error("a window cannot be resized to nothing");
  }
  const int width = to_logical(size.width, scale());
  const int height = to_logical(size.height, scale());
  gtk_window_resize(window_.get(), width, height);
  // The maximizer is told the size in the logical pixels given to GTK, not in the caller's
  // physical ones.
  maximizer_->resized(width, height);
  keeper_->requested();
  return {};
}

Result<bool> GtkNativeWindow::is_visible() {
  // A window waiting for its first presentation counts as visible, although its widget is not
  // shown yet.
  return is_pending(first_present_) || gtk_widget_get_visible(GTK_WIDGET(window_.get())) != FALSE;
}

Result<bool> GtkNativeWindow::is_focused() {
  if (gtk_widget_get_visible(GTK_WIDGET(window_.get())) == FALSE ||
      (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    return false;
  }
  // The window manager's answer is preferred; GTK's own view of the active window serves where
  // there is none.
  return is_active_for_window_manager(window_.get()).value_or(gtk_window_is_active(window_.get()) != FALSE);
}

Result<bool> GtkNativeWindow::is_minimized() {
  return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Result<bool> GtkNativeWindow::is_maximized() {
  // Reads the last reported state, so it can still be false just after maximize() returns.
  return (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

Result<bool> GtkNativeWindow::is_fullscreen() {
  return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

Result<bool> GtkNativeWindow::is_decorated() {
  return gtk_window_get_decorated(window_.get()) != FALSE;
}

Result<bool> GtkNativeWindow::is_resizable() {
  return gtk_window_get_resizable(window_.get()) != FALSE;
}

// GTK counts in whole logical pixels, so a size may not come back exactly: 1001 asked at scale 2
// is set as 501 and read as 1002.
Result<PhysicalSize> GtkNativeWindow::inner_size() {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_.get(), &width, &height);
  const int factor = scale();
  return PhysicalSize{static_cast<std::uint32_t>(width * factor),
                      static_cast<std::uint32_t>(height * factor)};
}

Result<PhysicalPosition> GtkNativeWindow::outer_position() {
  if (!knows_its_place_) {
    // Before a first set_position(), this is a default PhysicalPosition.
    return asked_position_.value_or(PhysicalPosition{});
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_.get(), &x, &y);
  const int factor = scale();
  return PhysicalPosition{x * factor, y * factor};
}

Result<double> GtkNativeWindow::scale_factor() {
  return static_cast<double>(scale());
}

Status GtkNativeWindow::load_url(std::string_view url) {
  // The chrome hears only of loads the web view accepted. A declined one still returns success to
  // the caller.
  if (web_view_->load(url)) chrome_->navigation_requested();
  return {};
}

Status GtkNativeWindow::evaluate_script(std::string_view script) {
  web_view_->evaluate(script);
  return {};
}

gboolean GtkNativeWindow::on_delete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->request_close();
  // TRUE keeps GTK from destroying the window, which this object still owns; request_close()
  // decides what happens to it.
  return TRUE;
}

// Shared by the window manager's close request and the chrome's close callback, so both ask the
// shell first.
void GtkNativeWindow::request_close() {
  const bool keep = call_guarded("the close handler", true, [&] { return events_.prevent_close(); });
  if (!keep) {
    // The shell owns the window's lifetime: an allowed close takes it off screen, and the
    // widgets go when the shell drops the window.
    gtk_widget_hide(GTK_WIDGET(window_.get()));
  }
}

gboolean GtkNativeWindow::on_configure(GtkWidget* /*widget*/, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  const int factor = window->scale();
  int x = 0;
  int y = 0;
  // Asks GTK for the position instead of using the event's, so that moves are reported in the same
  // terms as outer_position().
  gtk_window_get_position(window->window_.get(), &x, &y);
  const PhysicalPosition position{x * factor, y * factor};
  const PhysicalSize size{static_cast<std::uint32_t>(event->width * factor),
                          static_cast<std::uint32_t>(event->height * factor)};
  // One configure event can mean a move, a resize, both or neither, so each part is compared with
  // the value last reported. The new value is stored before the handler runs, so a configure event
  // arriving during the handler is compared with it.
  if (window->knows_its_place_ && position != window->last_position_) {
    window->last_position_ = position;
    call_guarded("the move handler", [&] { window->events_.moved(position); });
  }
  if (size != window->last_size_) {
    window->last_size_ = size;
    call_guarded("the resize handler", [&] { window->events_.resized(size); });
  }
  // FALSE lets GTK carry on with its own handling of the event.
  return FALSE;
}

gboolean GtkNativeWindow::on_window_state(GtkWidget* /*widget*/, GdkEventWindowState* event, gpointer self) {
  // The event carries the complete state, so the old mask is replaced and not merged.
  static_cast<GtkNativeWindow*>(self)->state_ = event->new_window_state;
  return FALSE;
}

void GtkNativeWindow::on_active_changed(GObject* /*object*/, GParamSpec* /*property*/, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  // The signal only says that the property changed, so the current value is read; gaining and
  // losing focus both come through here.
  const bool focused = gtk_window_is_active(window->window_.get()) != FALSE;
  call_guarded("the focus handler", [&] { window->events_.focus_changed(focused); });
}

}  // namespace shell::gtk
