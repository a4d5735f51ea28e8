#pragma once

// What a web view's pages may ask of the desktop: desktop notifications, for the origin of
// the window's own address alone, and nothing else. The grant is made by origin before the
// web process starts, and the granted origin's own requests are answered in the page: WebKit
// names no origin in the request the view receives, so whatever reaches the view is another
// origin (a foreign frame, a page the view was led to) or another permission, and is refused. Shown
// notifications go to the desktop's notification service; a click comes back to the page as its
// notification's click event and to the window's events.

#include <map>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include "dbus/desktop_notifier.hpp"
#include "dbus/session_bus.hpp"
#include "platform/owned.hpp"
#include "platform/pending_activation.hpp"
#include "platform/signals.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class PageNotifications {
 public:
  // Lets the origin of `uri` show notifications in the web views of `context`: in each web
  // process started from now on, so before the view that needs it loads anything.
  static void grant_origin(WebKitWebContext* context, const std::string& uri);
  // For every frame, in the page's world: where the origin already has leave, asking again
  // answers "granted" in the page, as a browser does, instead of reaching the view, which
  // could not tell that request from a foreign frame's.
  static OwnedUserScript granted_answer_script();

  PageNotifications(WebKitWebView* view, platform::WindowEvents& events, const platform::WindowSpec& spec,
                    std::shared_ptr<PendingActivation> activation, std::shared_ptr<SessionBus> bus);
  ~PageNotifications();
  PageNotifications(const PageNotifications&) = delete;
  PageNotifications& operator=(const PageNotifications&) = delete;

 private:
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static gboolean on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query,
                                            gpointer self);
  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer self);
  static void on_page_closed(WebKitNotification* notification, gpointer self);
  void show(WebKitNotification* notification);
  void clicked(guint64 page_id, const std::string& activation_token);
  void closed_on_desktop(guint64 page_id);

  WebKitWebView* view_;  // the owner's
  platform::WindowEvents& events_;
  std::shared_ptr<PendingActivation> activation_;  // the window's, which spends the token
  std::string icon_;
  DesktopNotifier notifier_;
  struct Shown {
    OwnedObject<WebKitNotification> notification;
    SignalHandlers signals;
    DesktopNotifier::NoticeId notice = 0;
  };
  std::map<guint64, Shown> shown_;  // by the page's notification id, while on the desktop
  SignalHandlers view_signals_{view_};
};

}  // namespace shell::gtk
