/*
 * Lays the web view into an overlay in its window and turns keys, mouse buttons and the wheel into
 * window roles, which perform() carries out. Arrow keys come by a callback from the page's side,
 * other keys by the window's signal once the page has left them alone. Reloads and history moves
 * are settled with the two recovery objects first, so that a pending retry does not compete with
 * what the user asked for. The find bar is built on first use and kept.
 */
#include "window/window_chrome.hpp"

#include <utility>

#include "keys/key_press.hpp"
#include "page/context_menu.hpp"
#include "platform/overlay_layer.hpp"
#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "policies/zoom_levels.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

// The mouse's own back and forward buttons, as X numbers them.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

// The names after @ are colours looked up in the current GTK theme, so the boxes follow a light or
// a dark one.
constexpr const char* kStyle =
    ".shell-notice { background-color: @theme_base_color; padding: 24px; border-radius: 8px;"
    " border: 1px solid @borders; }"
    ".shell-find-bar { background-color: @theme_bg_color; padding: 6px; border-radius: 6px;"
    " border: 1px solid @borders; }";

// The provider is added to the screen, not to a window, so one serves every window of the process;
// the flag keeps later windows from stacking the same rules again. The screen holds its own
// reference, so the local owner may let go on return.
void add_style_once() {
  static bool added = false;
  if (added) return;
  added = true;
  const OwnedObject<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// The arrow-key callback holds `this`, as do the signal handlers, so the object has to stay where
// it was built. The two signal members are declared last and are therefore destroyed first, ahead
// of the find bar and the recovery objects that their handlers reach.
WindowChrome::WindowChrome(GtkWindow* window, WebKitWebView* view, const platform::WindowSpec& spec,
                           platform::WindowEvents& events, std::function<void()> close)
    : window_(window),
      view_(view),
      events_(events),
      close_(std::move(close)),
      overlay_(gtk_overlay_new()),
      texts_(spec.texts),
      load_recovery_(view, spec.url, spec.texts.unreachable_page),
      crash_recovery_(view, spec.texts),
      arrow_keys_(view, [this](const Shortcut& pressed) { key_left_to_the_window(pressed); }),
      print_dialog_(window, view, spec.texts, events),
      script_dialogs_(window, view, spec.texts, events) {
  add_style_once();
  show_only_working_context_items(view_);
  // The view is the overlay's main child, which sets its size; what is floated over it later takes
  // no room from the page.
  gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(view_));
  float_over(GTK_OVERLAY(overlay_), crash_recovery_.widget());
  gtk_container_add(GTK_CONTAINER(window_), overlay_);
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_show(overlay_);

  // After the window's own handling, which hands the key to the page first: WebKit passes a
  // key back up only when the page neither cancelled it nor used it.
  window_signals_.connect_after("key-press-event", &WindowChrome::on_key_press, this);
  // Unlike the key handler, these two run ahead of the view's own handling, so returning TRUE
  // keeps the event from the page.
  view_signals_.connect("button-press-event", &WindowChrome::on_button_press, this);
  view_signals_.connect("scroll-event", &WindowChrome::on_scroll, this);
}

void WindowChrome::window_shown() {
  load_recovery_.retry_now();
}

// Only a key with a role is consumed. A press that is no shortcut, an arrow key, or a shortcut
// without a role returns FALSE and goes on its way: Alt+Left, say, is passed over here whatever
// its role.
gboolean WindowChrome::on_key_press(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self) {
  const std::optional<Shortcut> pressed = shortcut_of(*event);
  // Arrow keys come from the page's world instead (ArrowKeys), so that no key counts twice.
  if (!pressed || pressed->key == Key::left || pressed->key == Key::right) return FALSE;
  const std::optional<WindowRole> role = window_role_for(*pressed);
  if (!role) return FALSE;
  auto* chrome = static_cast<WindowChrome*>(self);
  call_guarded("a window key", [&] { chrome->perform(*role); });
  return TRUE;
}

// The arrow keys' way in; it asks the same window_role_for() as on_key_press, so both ways agree
// on what a key means.
void WindowChrome::key_left_to_the_window(const Shortcut& pressed) {
  if (const std::optional<WindowRole> role = window_role_for(pressed)) perform(*role);
}

gboolean WindowChrome::on_button_press(GtkWidget* /*widget*/, GdkEventButton* event, gpointer self) {
  // GDK reports a double click as two plain presses and then a GDK_2BUTTON_PRESS; counting that
  // one too would go back three pages for two clicks.
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  auto* chrome = static_cast<WindowChrome*>(self);
  if (event->button == kBackButton) {
    chrome->perform(WindowRole::back);
    return TRUE;
  }
  if (event->button == kForwardButton) {
    chrome->perform(WindowRole::forward);
    return TRUE;
  }
  return FALSE;
}

// With Control held, each event moves the zoom one step by the sign of dy alone: a smooth delta of
// -0.2 and one of -3 both zoom in once. Sideways scrolling leaves dy at 0 and zooms nothing.
gboolean WindowChrome::on_scroll(GtkWidget* /*widget*/, GdkEventScroll* event, gpointer self) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  auto* chrome = static_cast<WindowChrome*>(self);
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) {
    dy = -1;
  } else if (event->direction == GDK_SCROLL_DOWN) {
    dy = 1;
  } else if (event->direction == GDK_SCROLL_SMOOTH) {
    double dx = 0;
    gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);  // NOLINT: GDK's event union
  }
  if (dy < 0) chrome->perform(WindowRole::zoom_in);
  if (dy > 0) chrome->perform(WindowRole::zoom_out);
  // Consumed even when dy is 0, so the page does not scroll while Control is held.
  return TRUE;
}

void WindowChrome::perform(WindowRole role) {
  switch (role) {
    case WindowRole::reload:
      reload(false);
      break;
    case WindowRole::reload_bypassing_cache:
      reload(true);
      break;
    case WindowRole::zoom_in:
      webkit_web_view_set_zoom_level(view_, zoom_in_from(webkit_web_view_get_zoom_level(view_)));
      break;
    case WindowRole::zoom_out:
      webkit_web_view_set_zoom_level(view_, zoom_out_from(webkit_web_view_get_zoom_level(view_)));
      break;
    case WindowRole::zoom_reset:
      webkit_web_view_set_zoom_level(view_, kDefaultZoom);
      break;
    case WindowRole::back:
      // Asked first, so that with no page to go back to a waiting retry is left as it is.
      if (webkit_web_view_can_go_back(view_) != FALSE) {
        load_recovery_.navigation_requested();
        webkit_web_view_go_back(view_);
      }
      break;
    case WindowRole::forward:
      if (webkit_web_view_can_go_forward(view_) != FALSE) {
        load_recovery_.navigation_requested();
        webkit_web_view_go_forward(view_);
      }
      break;
    case WindowRole::find:
      open_find_bar();
      break;
    case WindowRole::close:
      close_();
      break;
    case WindowRole::quit:
      events_.quit_requested();
      break;
    case WindowRole::toggle_fullscreen:
      toggle_fullscreen();
      break;
  }
}

// The user asking for the page again: after repeated crashes, after a failed load, or plainly.
void WindowChrome::reload(bool bypass_cache) {
  // The wait after crashes is asked about first and so wins if both are waiting; the plain reload
  // is left for a page that neither is looking after.
  if (crash_recovery_.waiting_for_user()) {
    crash_recovery_.reload_for_user(bypass_cache);
  } else if (load_recovery_.waiting()) {
    load_recovery_.retry_now();
  } else {
    load_recovery_.navigation_requested();
    if (bypass_cache) {
      webkit_web_view_reload_bypass_cache(view_);
    } else {
      webkit_web_view_reload(view_);
    }
  }
}

void WindowChrome::open_find_bar() {
  if (!find_bar_) {
    find_bar_.emplace(view_, texts_);
    float_over(GTK_OVERLAY(overlay_), find_bar_->widget());
    // Beneath the other furniture, where it was when every window had one from the start.
    gtk_overlay_reorder_overlay(GTK_OVERLAY(overlay_), find_bar_->widget(), 0);
  }
  find_bar_->open();
}

void WindowChrome::toggle_fullscreen() {
  // The state is read from GDK each time and not kept in a flag, so a change made by the window
  // manager counts as well. Before the window is realized there is no surface, which is taken as
  // not fullscreen.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  const bool fullscreen =
      surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (fullscreen) {
    gtk_window_unfullscreen(window_);
  } else {
    gtk_window_fullscreen(window_);
  }
}

}  // namespace shell::gtk
