#include "dbus/desktop_notifier.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "platform/guarded.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAction = "default";
constexpr const char* kActionLabel = "Afficher";

// What a Notify call needs back when its answer comes.
struct Sent {
  DesktopNotifier* notifier;
  DesktopNotifier::NoticeId notice;
};

std::string escaped(const std::string& text) {
  const OwnedText escaped_text(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
  return escaped_text.get();
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::string application_name)
    : application_name_(std::move(application_name)),
      bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)),
      cancellable_(g_cancellable_new()) {
  if (!bus_) return;
  // From the service alone: any program on the bus may send these signals, and a click
  // brings a window forward and tells its page.
  subscription_ =
      Subscription(bus_.get(), g_dbus_connection_signal_subscribe(
                                   bus_.get(), kService, kInterface, nullptr, kPath, nullptr,
                                   G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotifier::on_signal, this, nullptr));
  // Whether bodies are read as markup decides whether they are escaped; no answer (no
  // server yet) leaves them escaped, the side on which nothing of the text is lost to tags.
  g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_.get(),
                         &DesktopNotifier::on_capabilities, this);
}

DesktopNotifier::~DesktopNotifier() {
  g_cancellable_cancel(cancellable_.get());
}

void DesktopNotifier::on_capabilities(GObject* connection, GAsyncResult* result, gpointer self) {
  const OwnedVariant value(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr));
  if (!value) return;  // cancelled, the notifier gone; or no server, which leaves the default
  GVariantIter* capabilities = nullptr;
  g_variant_get(value.get(), "(as)", &capabilities);
  bool markup = false;
  const char* capability = nullptr;
  while (g_variant_iter_next(capabilities, "&s", &capability) != FALSE) {
    if (std::string_view(capability) == "body-markup") markup = true;
  }
  g_variant_iter_free(capabilities);
  static_cast<DesktopNotifier*>(self)->body_markup_ = markup;
}

DesktopNotifier::NoticeId DesktopNotifier::notify(const Notice& notice, Clicked clicked,
                                                  std::function<void()> closed) {
  const NoticeId id = next_notice_++;
  if (!bus_) return id;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kAction);
  g_variant_builder_add(&actions, "s", kActionLabel);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!notice.category.empty()) {
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string(notice.category.c_str()));
  }
  const std::string body = body_markup_ ? escaped(notice.body) : notice.body;
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", application_name_.c_str(), 0U, notice.icon.c_str(),
                                       notice.title.c_str(), body.c_str(), &actions, &hints, -1);
  shown_.emplace(id, Shown{std::move(clicked), std::move(closed), std::nullopt});

  // The answer always comes, cancelled or not, and on_sent takes this back.
  auto sent = std::make_unique<Sent>(Sent{this, id});
  g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &DesktopNotifier::on_sent,
                         sent.release());
  return id;
}

void DesktopNotifier::withdraw(NoticeId notice) {
  const auto found = shown_.find(notice);
  if (found == shown_.end()) return;
  const std::optional<guint32> server_id = found->second.server_id;
  shown_.erase(found);
  // One still unnumbered is closed as its number arrives (see numbered).
  if (server_id) close_on_server(*server_id);
}

void DesktopNotifier::close_on_server(guint32 server_id) {
  g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

void DesktopNotifier::on_sent(GObject* connection, GAsyncResult* result, gpointer sent) {
  const std::unique_ptr<Sent> answer(static_cast<Sent*>(sent));
  GError* failure = nullptr;
  const OwnedVariant value(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &failure));
  const OwnedError error(failure);
  // A cancelled call means the notifier is gone, and with it what the answer was for.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE) return;
  if (value) {
    guint32 id = 0;
    g_variant_get(value.get(), "(u)", &id);
    answer->notifier->numbered(answer->notice, id);
  } else {
    answer->notifier->shown_.erase(answer->notice);  // no server answered: nothing will be clicked
  }
}

void DesktopNotifier::numbered(NoticeId notice, guint32 server_id) {
  const auto found = shown_.find(notice);
  if (found == shown_.end()) {
    close_on_server(server_id);  // withdrawn while Notify was on its way
    return;
  }
  found->second.server_id = server_id;
}

std::map<DesktopNotifier::NoticeId, DesktopNotifier::Shown>::iterator DesktopNotifier::find_server_id(
    guint32 server_id) {
  auto found = shown_.begin();
  while (found != shown_.end() && found->second.server_id != server_id)
    ++found;
  return found;
}

void DesktopNotifier::on_signal(GDBusConnection* /*connection*/, const char* /*sender*/, const char* /*path*/,
                                const char* /*interface*/, const char* signal, GVariant* parameters,
                                gpointer self) {
  auto* notifier = static_cast<DesktopNotifier*>(self);
  call_guarded("a notification's answer", [&] {
    const std::string name = signal;
    guint32 id = 0;
    const bool id_and_text = g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")) != FALSE;
    if (name == "ActivationToken" && id_and_text) {
      // Sent just before the ActionInvoked of the same click.
      const char* token = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &token);
      const auto found = notifier->find_server_id(id);
      if (found != notifier->shown_.end()) found->second.activation_token = token;
    } else if (name == "ActionInvoked" && id_and_text) {
      const char* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      const auto found = notifier->find_server_id(id);
      if (found == notifier->shown_.end() || std::string_view(action) != kAction) return;
      // Copied: the callback may withdraw its own notice.
      const Clicked clicked = found->second.clicked;
      const std::string token = std::exchange(found->second.activation_token, {});
      if (clicked) clicked(token);
    } else if (name == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)")) != FALSE) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      const auto found = notifier->find_server_id(id);
      if (found == notifier->shown_.end()) return;
      const std::function<void()> closed = std::move(found->second.closed);
      notifier->shown_.erase(found);
      if (closed) closed();
    }
  });
}

}  // namespace shell::gtk
