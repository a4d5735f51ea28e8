#pragma once

// Desktop notifications over org.freedesktop.Notifications on the session bus. Each one
// carries one action, the click on the notification itself. Without a notification server
// nothing is shown and nothing fails.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "platform/held_ids.hpp"
#include "platform/owned.hpp"

namespace shell::gtk {

struct Notice {
  std::string title;     // plain text
  std::string body;      // plain text: escaped where the server reads markup in bodies
  std::string icon;      // a name in the desktop's icon theme; empty for none
  std::string category;  // the server's notion of the kind of event; empty for none
};

class DesktopNotifier {
 public:
  using NoticeId = std::uint64_t;

  explicit DesktopNotifier(std::string application_name);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // `clicked` runs each time the user clicks the notification, with the activation token the
  // server gave for the click (empty when it gave none); `closed` once, when the server lets
  // it go for any reason but withdraw().
  using Clicked = std::function<void(const std::string& activation_token)>;
  NoticeId notify(const Notice& notice, Clicked clicked, std::function<void()> closed = {});
  // Takes the notice off the desktop, even one whose server number is still on its way.
  void withdraw(NoticeId notice);

 private:
  struct Shown {
    Clicked clicked;
    std::function<void()> closed;
    std::optional<guint32> server_id;  // once Notify has answered
    std::string activation_token;      // the server's, for the click it announces
  };

  static void on_capabilities(GObject* connection, GAsyncResult* result, gpointer self);
  static void on_sent(GObject* connection, GAsyncResult* result, gpointer sent);
  static void on_signal(GDBusConnection* connection, const char* sender, const char* path,
                        const char* interface, const char* signal, GVariant* parameters, gpointer self);
  void numbered(NoticeId notice, guint32 server_id);
  void close_on_server(guint32 server_id);
  std::map<NoticeId, Shown>::iterator find_server_id(guint32 server_id);

  std::string application_name_;
  OwnedObject<GDBusConnection> bus_;
  Subscription subscription_;
  OwnedObject<GCancellable> cancellable_;  // ends the replies still on their way
  bool body_markup_ = true;                // until the server says otherwise, escape
  NoticeId next_notice_ = 1;
  std::map<NoticeId, Shown> shown_;  // until their notification closes
};

}  // namespace shell::gtk
