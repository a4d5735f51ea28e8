#include "dbus/desktop_notifier.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "process/exception_wall.hpp"
namespace shell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAction = "default";

std::string notifications_method(const char* member) {
  return std::string(kInterface) + "." + member;
}

std::string escaped(const std::string& text) {
  const OwnedText escaped_text(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
  return escaped_text.get();
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::shared_ptr<SessionBus> bus, std::string application_name,
                                 std::string action_label)
    : application_name_(std::move(application_name)),
      action_label_(std::move(action_label)),
      cancellable_(g_cancellable_new()) {
  if (!bus->connection()) return;
  bus_ = std::move(bus);
  // From the service alone: any program on the bus may send these signals, and a click
  // brings a window forward and tells its page.
  subscription_ =
      bus_->subscribe(SignalMatch{kService, kInterface, nullptr, kPath}, "a notification's answer",
                      [this](const char* signal, const char* /*path*/, GVariant* parameters) {
                        on_signal(signal, parameters);
                      });
  // Whether bodies are read as markup decides whether they are escaped; no answer (no
  // server yet) leaves them escaped, the side on which nothing of the text is lost to tags.
  bus_->call(MethodCall{kService, kPath, notifications_method("GetCapabilities"), nullptr,
                        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START},
             cancellable_.get(), [this](GVariant* value, const GError* /*error*/) {
               if (value == nullptr) return;  // no server, which leaves the default
               GVariantIter* capabilities = nullptr;
               g_variant_get(value, "(as)", &capabilities);
               bool markup = false;
               const char* capability = nullptr;
               while (g_variant_iter_next(capabilities, "&s", &capability) != FALSE) {
                 if (std::string_view(capability) == "body-markup") markup = true;
               }
               g_variant_iter_free(capabilities);
               body_markup_ = markup;
             });
}

DesktopNotifier::~DesktopNotifier() {
  g_cancellable_cancel(cancellable_.get());
}

DesktopNotifier::NoticeId DesktopNotifier::notify(const Notice& notice, Clicked clicked,
                                                  std::function<void()> closed) {
  const NoticeId id = next_notice_++;
  if (!bus_) return id;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kAction);
  g_variant_builder_add(&actions, "s", action_label_.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!notice.category.empty()) {
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string(notice.category.c_str()));
  }
  const std::string body = body_markup_ ? escaped(notice.body) : notice.body;
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", application_name_.c_str(), 0U, notice.icon.c_str(),
                                       notice.title.c_str(), body.c_str(), &actions, &hints, -1);
  shown_.emplace(id, Shown{std::move(clicked), std::move(closed), std::nullopt});

  bus_->call(MethodCall{kService, kPath, notifications_method("Notify"), parameters, G_VARIANT_TYPE("(u)")},
             cancellable_.get(),
             [this, id](GVariant* reply, const GError* /*error*/) { answered(id, reply); });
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
  bus_->call(
      MethodCall{kService, kPath, notifications_method("CloseNotification"), g_variant_new("(u)", server_id)},
      nullptr, {});
}

// A call the notifier cancelled as it went is not answered at all.
void DesktopNotifier::answered(NoticeId notice, GVariant* reply) {
  if (reply != nullptr) {
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    numbered(notice, id);
  } else {
    shown_.erase(notice);  // no server answered: nothing will be clicked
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

void DesktopNotifier::on_signal(const char* signal, GVariant* parameters) {
  const std::string name = signal;
  guint32 id = 0;
  const bool id_and_text = g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")) != FALSE;
  if (name == "ActivationToken" && id_and_text) {
    // Sent just before the ActionInvoked of the same click.
    const char* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    const auto found = find_server_id(id);
    if (found != shown_.end()) found->second.activation_token = token;
  } else if (name == "ActionInvoked" && id_and_text) {
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    const auto found = find_server_id(id);
    if (found == shown_.end() || std::string_view(action) != kAction) return;
    // Copied: the callback may withdraw its own notice.
    const Clicked clicked = found->second.clicked;
    const std::string token = std::exchange(found->second.activation_token, {});
    if (clicked) clicked(token);
  } else if (name == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)")) != FALSE) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    const auto found = find_server_id(id);
    if (found == shown_.end()) return;
    const std::function<void()> closed = std::move(found->second.closed);
    shown_.erase(found);
    if (closed) closed();
  }
}

}  // namespace shell::gtk
