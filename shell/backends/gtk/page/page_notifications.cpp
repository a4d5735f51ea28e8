#include "page/page_notifications.hpp"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "dbus/notice_text.hpp"
#include "platform/signals.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

using GrantedOrigins = std::set<std::string>;
constexpr const char* kGrantedKey = "shell-notification-origins";
constexpr const char* kGrantedAnswer =
    "(function(){const N=window.Notification;if(!N||N.permission!==\"granted\")return;"
    "const ask=N.requestPermission;Object.defineProperty(N,\"requestPermission\",{configurable:true,"
    "writable:true,value:function requestPermission(callback){if(N.permission!==\"granted\")"
    "return ask.call(N,callback);if(typeof callback===\"function\")queueMicrotask(()=>callback(\"granted\"));"
    "return Promise.resolve(\"granted\");}});})();";

bool is_granted(WebKitWebContext* context, WebKitSecurityOrigin* origin) {
  const auto* origins = static_cast<const GrantedOrigins*>(g_object_get_data(G_OBJECT(context), kGrantedKey));
  const OwnedText text(origin != nullptr ? webkit_security_origin_to_string(origin) : nullptr);
  return origins != nullptr && text && origins->contains(text.get());
}

void supply_grants(WebKitWebContext* context) {
  const auto* origins = static_cast<const GrantedOrigins*>(g_object_get_data(G_OBJECT(context), kGrantedKey));
  if (origins == nullptr) return;
  std::vector<OwnedSecurityOrigin> owned;
  GList* cells = nullptr;
  for (const std::string& origin : *origins) {
    owned.emplace_back(webkit_security_origin_new_for_uri(origin.c_str()));
    cells = g_list_prepend(cells, owned.back().get());
  }
  const OwnedList list(cells);
  webkit_web_context_initialize_notification_permissions(context, list.get(), nullptr);
}

// WebKit asks again for each web process it starts.
void on_initialize_permissions(WebKitWebContext* context, gpointer /*data*/) {
  call_guarded("the notification grants", [&] { supply_grants(context); });
}

}  // namespace

void PageNotifications::grant_origin(WebKitWebContext* context, const std::string& uri) {
  const OwnedSecurityOrigin origin(webkit_security_origin_new_for_uri(uri.c_str()));
  const OwnedText text(origin ? webkit_security_origin_to_string(origin.get()) : nullptr);
  if (!text) return;  // an opaque origin is no page's own: nothing to grant
  auto* origins = static_cast<GrantedOrigins*>(g_object_get_data(G_OBJECT(context), kGrantedKey));
  if (origins == nullptr) {
    origins = new GrantedOrigins();  // NOLINT(cppcoreguidelines-owning-memory): the context frees it
    g_object_set_data_full(G_OBJECT(context), kGrantedKey, origins,
                           [](gpointer set) { delete static_cast<GrantedOrigins*>(set); });
    connect_signal(context, "initialize-notification-permissions", &on_initialize_permissions, nullptr);
  }
  if (origins->insert(text.get()).second) supply_grants(context);
}

OwnedUserScript PageNotifications::granted_answer_script() {
  return OwnedUserScript(webkit_user_script_new(kGrantedAnswer, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                nullptr));
}

PageNotifications::PageNotifications(WebKitWebView* view, platform::WindowEvents& events,
                                     const platform::WindowSpec& spec,
                                     std::shared_ptr<PendingActivation> activation,
                                     std::shared_ptr<SessionBus> bus)
    : view_(view),
      events_(events),
      activation_(std::move(activation)),
      icon_(spec.icon_name),
      notifier_(std::move(bus), spec.sender_name, spec.texts.notice_action) {
  view_signals_.connect("permission-request", &PageNotifications::on_permission_request, this);
  view_signals_.connect("show-notification", &PageNotifications::on_show_notification, this);
  view_signals_.connect("query-permission-state", &PageNotifications::on_query_permission_state, this);
}

PageNotifications::~PageNotifications() {
  for (const auto& [page_id, shown] : shown_)
    notifier_.withdraw(shown.notice);
}

// The granted origin does not ask (see granted_answer_script), so every request comes from
// elsewhere or is for something else: geolocation, camera and microphone, clipboard reading,
// device lists, pointer lock, media keys, codec installation, storage access. A hosted
// application has no use for them worth a prompt that the user could not place, in a window
// without an address bar to say who asks.
gboolean PageNotifications::on_permission_request(WebKitWebView* /*view*/, WebKitPermissionRequest* request,
                                                  gpointer /*self*/) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// What a page reads of its permissions says what asking would bring: it has no reason to ask
// for what is refused, and a granted origin is not told that it would be asked. WebKit names
// the top document's origin here, so a foreign frame in a granted page reads "granted" too,
// though it can neither ask nor show anything.
gboolean PageNotifications::on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query,
                                                      gpointer /*self*/) {
  const std::string_view name = webkit_permission_state_query_get_name(query);
  if (name == "notifications") {
    const bool granted = is_granted(webkit_web_view_get_context(view),
                                    webkit_permission_state_query_get_security_origin(query));
    webkit_permission_state_query_finish(
        query, granted ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
  }
  if (name == "geolocation") {
    webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
  }
  return FALSE;  // not one that a request decides: WebKit answers
}

gboolean PageNotifications::on_show_notification(WebKitWebView* /*view*/, WebKitNotification* notification,
                                                 gpointer self) {
  call_guarded("a page's notification", [&] { static_cast<PageNotifications*>(self)->show(notification); });
  return TRUE;  // shown here, or not at all: never by WebKit's own means
}

void PageNotifications::show(WebKitNotification* notification) {
  const guint64 page_id = webkit_notification_get_id(notification);
  if (const auto again = shown_.find(page_id); again != shown_.end()) {
    notifier_.withdraw(again->second.notice);
    shown_.erase(again);
  }
  // The page's texts are plain text: the notifier escapes them where the server reads markup.
  const Notice notice{.title = bounded_text(webkit_notification_get_title(notification), kNoticeTitleLimit),
                      .body = bounded_text(webkit_notification_get_body(notification), kNoticeBodyLimit),
                      .icon = icon_,
                      .category = ""};
  const DesktopNotifier::NoticeId notice_id = notifier_.notify(
      notice, [this, page_id](const std::string& token) { clicked(page_id, token); },
      [this, page_id] { closed_on_desktop(page_id); });
  Shown shown{share_object(notification), SignalHandlers(notification), notice_id};
  shown.signals.connect("closed", &PageNotifications::on_page_closed, this);
  shown_.insert_or_assign(page_id, std::move(shown));
}

void PageNotifications::clicked(guint64 page_id, const std::string& activation_token) {
  const auto found = shown_.find(page_id);
  if (found == shown_.end()) return;
  // Held: bringing the window forward may run anything, a page that closes it included.
  const OwnedObject<WebKitNotification> notification = share_object(found->second.notification.get());
  activation_->keep(activation_token);
  call_guarded("a notification's click", [&] { events_.notification_clicked(); });
  // A click that brought nothing forward leaves no token for an unrelated request.
  static_cast<void>(activation_->take());
  webkit_notification_clicked(notification.get());
}

// The server took it away (the user dismissed it, or it expired): the page hears the close.
void PageNotifications::closed_on_desktop(guint64 page_id) {
  const auto found = shown_.find(page_id);
  if (found == shown_.end()) return;
  const OwnedObject<WebKitNotification> notification = std::move(found->second.notification);
  // Its handlers go with the entry, before the close that they would hear.
  shown_.erase(found);
  webkit_notification_close(notification.get());
}

// The page closed it, or replaced it by another of the same tag.
void PageNotifications::on_page_closed(WebKitNotification* notification, gpointer self) {
  auto* notifications = static_cast<PageNotifications*>(self);
  call_guarded("a page's notification closing", [&] {
    const auto found = notifications->shown_.find(webkit_notification_get_id(notification));
    if (found == notifications->shown_.end()) return;
    notifications->notifier_.withdraw(found->second.notice);
    notifications->shown_.erase(found);
  });
}

}  // namespace shell::gtk
