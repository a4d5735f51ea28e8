#pragma once

// System-wide shortcuts through the desktop portal's GlobalShortcuts interface, which
// Wayland sessions (and desktops that keep Alt+Space for themselves) offer instead of key
// grabs. The desktop decides: it may ask the user, and the user may pick another trigger
// in its settings, now or later. Whatever the trigger, its presses come back under the
// shortcut the shell asked for.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/held_ids.hpp"
#include "platform/owned.hpp"
#include "shell/platform.hpp"
#include "shell/result.hpp"
#include "shell/shortcut.hpp"

namespace shell::gtk {

class PortalShortcuts {
 public:
  using Fired = std::function<void(const Shortcut&, ShortcutState)>;
  using Done = std::function<void(Status)>;

  // Fails when there is no session bus.
  static Result<std::unique_ptr<PortalShortcuts>> connect(Fired fired);

  PortalShortcuts(OwnedObject<GDBusConnection> connection, Fired fired);
  ~PortalShortcuts();
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // Whether the session's portal offers global shortcuts. Asked once, without blocking;
  // `answer` runs when that is known, at once if it already is.
  void when_known(std::function<void(bool offered)> answer);

  // Binds one shortcut in a portal session of its own. `done` gets an error when the
  // desktop refuses it or gives it no trigger at all.
  void bind(const platform::ShortcutSpec& spec, Done done);

 private:
  using Reply = std::function<void(GVariant* reply, const GError* error)>;
  using Answered = std::function<void(std::uint32_t code, GVariant* results)>;

  struct Request {
    Subscription subscription;
    Answered answered;
    std::function<void()> failed;
  };

  struct Bound {
    std::string session_handle;
    std::string id;
    Shortcut shortcut;
  };

  void call(const char* method, GVariant* parameters, const GVariantType* reply_type, Reply reply);
  // Calls a method that answers through a Request object's Response signal.
  void request(const char* method, const std::function<GVariant*(const std::string& token)>& parameters,
               Answered answered, std::function<void()> failed);
  void await_response(const std::string& path, Request request);
  void forget_request(const std::string& path);
  void bind_in_session(const std::string& session_handle, const platform::ShortcutSpec& spec, Done done);
  void deliver(GVariant* parameters, ShortcutState state) const;

  static void on_reply(GObject* source, GAsyncResult* result, gpointer data);
  static void on_response(GDBusConnection* connection, const char* sender, const char* path,
                          const char* interface_name, const char* signal, GVariant* parameters,
                          gpointer self);
  static void on_shortcut_signal(GDBusConnection* connection, const char* sender, const char* path,
                                 const char* interface_name, const char* signal, GVariant* parameters,
                                 gpointer self);

  OwnedObject<GDBusConnection> connection_;
  OwnedObject<GCancellable> cancellable_;
  Fired fired_;
  std::string request_prefix_;  // where the portal puts this connection's Request objects
  unsigned next_token_ = 0;
  Subscription activated_subscription_;
  Subscription deactivated_subscription_;
  enum class Offer : std::uint8_t { unknown, asking, offered, absent } offer_ = Offer::unknown;
  std::vector<std::function<void(bool)>> waiting_;
  std::map<std::string, Request> requests_;  // by Request object path
  std::vector<Bound> bound_;
};

}  // namespace shell::gtk
