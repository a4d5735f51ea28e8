/*
 * Sends desktop notifications over the session bus and brings the matching window forward when one
 * is acted on. Each Notify call is asynchronous: on_sent receives the id the server gave and files
 * the window under it in windows_, where on_signal looks it up when an action comes back. The
 * entry goes when the server says the notification closed. Without a session bus the object stays
 * inert.
 */
#include "desktop_notifier.hpp"

#include <memory>
#include <utility>

#include "guarded.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAction = "default";
constexpr const char* kActionLabel = "Afficher";

// What a Notify call needs back when its answer comes.
struct Sent {
  // A plain pointer, valid only while the call has not been cancelled.
  DesktopNotifier* notifier;
  OwnedObject<GtkWindow> window;
};

}  // namespace

DesktopNotifier::DesktopNotifier(std::string application_name)
    : application_name_(std::move(application_name)),
      bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)),
      cancellable_(g_cancellable_new()) {
  if (bus_) {
    subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), nullptr, kInterface, nullptr, kPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &DesktopNotifier::on_signal, this, nullptr);
  }
}

DesktopNotifier::~DesktopNotifier() {
  // Makes calls still under way finish with an error, so that on_sent never follows its pointer to
  // this object.
  g_cancellable_cancel(cancellable_.get());
  if (bus_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopNotifier::notify(const std::string& title, const std::string& body, GtkWindow* window) {
  if (!bus_) return;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // The action list alternates key and label, so these two strings make one action.
  g_variant_builder_add(&actions, "s", kAction);
  g_variant_builder_add(&actions, "s", kActionLabel);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("transfer"));
  // The 0 replaces no earlier notification, and -1 leaves the display time to the server. Both
  // builders are used up here, and the call below takes over the floating result.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", application_name_.c_str(), 0U, "", title.c_str(),
                                       body.c_str(), &actions, &hints, -1);

  // The answer always comes, cancelled or not, and on_sent takes this back.
  auto sent = std::make_unique<Sent>(Sent{this, share_object(window)});
  // Naming the reply type turns an answer of any other shape into an error, so on_sent can unpack
  // the id unchecked.
  g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &DesktopNotifier::on_sent,
                         sent.release());
}

void DesktopNotifier::on_sent(GObject* connection, GAsyncResult* result, gpointer sent) {
  // Taken back before anything else, so it is freed on the failure path too.
  const std::unique_ptr<Sent> answer(static_cast<Sent*>(sent));
  // A cancelled call means the notifier is gone; any other error, that no server answered.
  const OwnedVariant value(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr));
  if (value) {
    guint32 id = 0;
    g_variant_get(value.get(), "(u)", &id);
    answer->notifier->remember(id, std::move(answer->window));
  }
}

void DesktopNotifier::remember(guint32 id, OwnedObject<GtkWindow> window) {
  // A server may hand out an id again; the newer window then replaces the older one.
  windows_.insert_or_assign(id, std::move(window));
}

void DesktopNotifier::forget(guint32 id) {
  windows_.erase(id);
}

void DesktopNotifier::on_signal(GDBusConnection* /*connection*/, const char* /*sender*/, const char* /*path*/,
                                const char* /*interface*/, const char* signal, GVariant* parameters,
                                gpointer self) {
  auto* notifier = static_cast<DesktopNotifier*>(self);
  call_guarded("a notification's answer", [&] {
    const std::string name = signal;
    guint32 id = 0;
    if (name == "ActionInvoked") {
      const char* action = nullptr;
      // The & borrows the string from parameters, so there is nothing to free. The action's name
      // is not compared, as notify offers just one.
      g_variant_get(parameters, "(u&s)", &id, &action);
      const auto found = notifier->windows_.find(id);
      // Servers may broadcast answers to other programs' notifications; an id not in the map is
      // ignored. The entry stays until the closing signal.
      if (found != notifier->windows_.end()) gtk_window_present(found->second.get());
    } else if (name == "NotificationClosed") {
      guint32 reason = 0;
      // The reason is unused, but the format must cover the whole tuple.
      g_variant_get(parameters, "(uu)", &id, &reason);
      notifier->forget(id);
    }
  });
}

}  // namespace shell::gtk
