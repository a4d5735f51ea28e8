/*
 * Binds global shortcuts through KDE's shortcut service on D-Bus and turns its pressed and
 * released signals into calls of fired_. bind() registers an action, then sets its keys twice, and
 * reports no value when the service fails, success when the action ends up with a key, and an
 * error when it gets none. Method replies come back through on_reply(), signals through
 * on_signal(), which finds the shortcut in bound_ by its action name.
 */
#include "kde_shortcuts.hpp"

#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "guarded.hpp"
#include "shortcut_names.hpp"
#include "x11_startup.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kServiceName = "org.kde.kglobalaccel";
constexpr const char* kServicePath = "/kglobalaccel";
constexpr const char* kServiceInterface = "org.kde.KGlobalAccel";
constexpr const char* kComponentInterface = "org.kde.kglobalaccel.Component";

// How setShortcut takes the keys: as the action's default, or as the keys it has now, which
// the service answers with what the action ends up with: the user's own choice where one was
// saved, nothing where another action holds the keys.
constexpr std::uint32_t kSetPresent = 2;
constexpr std::uint32_t kIsDefault = 8;

// Builds the four strings that identify an action: component, action, then a readable name for
// each. The component name stands in when GLib knows no application name, since a std::string
// can't be built from null. The variant returned is floating, and the "@as" in the caller's format
// takes it over.
GVariant* action_id(const std::string& component, const std::string& action, const std::string& description) {
  const std::string friendly = g_get_application_name() != nullptr ? g_get_application_name() : component;
  const std::array<const char*, 4> parts{component.c_str(), action.c_str(), friendly.c_str(),
                                         description.c_str()};
  return g_variant_new_strv(parts.data(), static_cast<gssize>(parts.size()));
}

GVariant* keys(std::int32_t code) {
  GVariant* only = g_variant_new_int32(code);
  return g_variant_new_array(G_VARIANT_TYPE_INT32, &only, 1);
}

}  // namespace

bool kde_session() {
  const char* desktops = g_getenv("XDG_CURRENT_DESKTOP");
  std::string_view rest = desktops != nullptr ? desktops : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    // Compares whole entries of the colon-separated list, ignoring case. With "ubuntu:KDE" the
    // first entry fails, rest becomes "KDE" with size 3, and it matches; "KDEX" fails because its
    // size is 4 and no colon stands at 3. Reading from data() is bounded by the terminator of the
    // environment string.
    if (g_ascii_strncasecmp(rest.data(), "KDE", 3) == 0 && (rest.size() == 3 || colon == 3)) return true;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return false;
}

KdeShortcuts::KdeShortcuts(OwnedObject<GDBusConnection> connection, std::string component, Fired fired)
    : connection_(std::move(connection)),
      cancellable_(g_cancellable_new()),
      component_(std::move(component)),
      fired_(std::move(fired)) {
  // Listen before asking: the user may press the keys as soon as the service has them.
  for (auto [signal, subscription] : {std::pair{"globalShortcutPressed", &pressed_subscription_},
                                      std::pair{"globalShortcutReleased", &released_subscription_}}) {
    *subscription = g_dbus_connection_signal_subscribe(
        connection_.get(), kServiceName, kComponentInterface, signal, nullptr, component_.c_str(),
        G_DBUS_SIGNAL_FLAGS_NONE, &KdeShortcuts::on_signal, this, nullptr);
  }
}

// Cancelling makes outstanding calls finish as cancelled, and on_reply() then drops their
// handlers, which captured this object. A bind() still waiting at that point never has its done
// called.
KdeShortcuts::~KdeShortcuts() {
  g_cancellable_cancel(cancellable_.get());
  g_dbus_connection_signal_unsubscribe(connection_.get(), pressed_subscription_);
  g_dbus_connection_signal_unsubscribe(connection_.get(), released_subscription_);
}

void KdeShortcuts::bind(const platform::ShortcutSpec& spec, Done done) {
  const std::int32_t code = qt_key_code(spec.shortcut);
  std::string action = portal_trigger(spec.shortcut);
  // Shared because both the registration handler and the handler nested in it may need it, and
  // std::function requires copyable captures. Only one of them calls it.
  auto shared_done = std::make_shared<Done>(std::move(done));
  call("doRegister", g_variant_new("(@as)", action_id(component_, action, spec.description)), nullptr,
       [this, spec, action, code, shared_done](GVariant* /*reply*/, const GError* error) {
         if (error != nullptr) {
           (*shared_done)(std::nullopt);  // no such service on this session
           return;
         }
         // Recorded before the keys are requested, so that a press arriving right after the
         // service grants them finds its entry.
         bound_.push_back(Bound{action, spec.shortcut});
         // Sets the default first; messages on one connection keep their order, so the service
         // sees this before the next call. Its outcome is ignored because the second reply
         // decides.
         call("setShortcut",
              g_variant_new("(@as@aiu)", action_id(component_, action, spec.description), keys(code),
                            kIsDefault),
              nullptr, [](GVariant* /*reply*/, const GError* /*error*/) {});
         call("setShortcut",
              g_variant_new("(@as@aiu)", action_id(component_, action, spec.description), keys(code),
                            kSetPresent),
              G_VARIANT_TYPE("(ai)"), [spec, shared_done](GVariant* reply, const GError* set_error) {
                if (set_error != nullptr) {
                  (*shared_done)(std::nullopt);  // a service that fails is no better than none
                  return;
                }
                // No key comes back as a single zero.
                const OwnedVariant given(g_variant_get_child_value(reply, 0));
                // Any nonzero code counts as success, even if it differs from the one requested,
                // because the user may have saved another key. A reply of [0] or an empty list
                // leaves this false and reports the combination as taken.
                bool any = false;
                for (gsize index = 0; index < g_variant_n_children(given.get()); ++index) {
                  const OwnedVariant key(g_variant_get_child_value(given.get(), index));
                  any = any || g_variant_get_int32(key.get()) != 0;
                }
                (*shared_done)(any ? Status{} : Status{make_error(spec.taken)});
              });
       });
}

void KdeShortcuts::call(const char* method, GVariant* parameters, const GVariantType* reply_type,
                        std::function<void(GVariant* reply, const GError* error)> reply) {
  using Reply = std::function<void(GVariant*, const GError*)>;
  // GDBus runs on_reply() once for each call, on failure and cancellation too, and the handler is
  // freed there.
  auto* pending = new Reply(std::move(reply));  // NOLINT(cppcoreguidelines-owning-memory): owned by the call
  // A session without the service answers at once instead of starting one.
  g_dbus_connection_call(connection_.get(), kServiceName, kServicePath, kServiceInterface, method, parameters,
                         reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_.get(),
                         &KdeShortcuts::on_reply, pending);
}

void KdeShortcuts::on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  using Reply = std::function<void(GVariant*, const GError*)>;
  const std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
  GError* raw_error = nullptr;
  const OwnedVariant value(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  const OwnedError error(raw_error);
  // A cancelled call belongs to a client that is gone.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) == FALSE) {
    call_guarded("a shortcut service reply", [&] { (*reply)(value.get(), error.get()); });
  }
}

void KdeShortcuts::on_signal(GDBusConnection* /*connection*/, const char* /*sender*/, const char* /*path*/,
                             const char* /*interface_name*/, const char* signal, GVariant* parameters,
                             gpointer self) {
  const auto* service = static_cast<const KdeShortcuts*>(self);
  // Reading a variant with a format that doesn't fit its type is a programming error in GLib, so a
  // signal of another shape is dropped first.
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssx)")) == FALSE) return;
  const char* component = nullptr;
  const char* action = nullptr;
  // The "&s" strings point into parameters and are valid only while it is; the 64-bit number is
  // skipped.
  g_variant_get(parameters, "(&s&sx)", &component, &action, nullptr);
  const ShortcutState state =
      std::string_view(signal) == "globalShortcutPressed" ? ShortcutState::pressed : ShortcutState::released;
  // Done before the handler runs, so that a window it brings forward can rely on the time of this
  // press. A release doesn't count as new input here.
  if (state == ShortcutState::pressed) {
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr) {
      note_x11_user_input(display, x11_time_now(display));
    }
  }
  // Stops at the first match, so a shortcut bound twice, which has two entries here, still fires
  // once per signal.
  for (const Bound& bound : service->bound_) {
    if (service->component_ == component && bound.action == action) {
      call_guarded("the shortcut handler", [&] { service->fired_(bound.shortcut, state); });
      return;
    }
  }
}

}  // namespace shell::gtk
