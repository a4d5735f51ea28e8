#include "dbus/kde_shortcuts.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "keys/shortcut_spelling.hpp"
#include "platform/text_pattern.hpp"
#include "platform/x11_startup.hpp"
#include "process/exception_wall.hpp"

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
    if (g_ascii_strncasecmp(rest.data(), "KDE", 3) == 0 && (rest.size() == 3 || colon == 3)) return true;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return false;
}

KdeShortcuts::KdeShortcuts(std::shared_ptr<SessionBus> bus, std::string component, Fired fired)
    : bus_(std::move(bus)),
      cancellable_(g_cancellable_new()),
      component_(std::move(component)),
      fired_(std::move(fired)) {
  // Listen before asking: the user may press the keys as soon as the service has them.
  const auto subscribe = [this](const char* member, ShortcutState state) {
    return bus_->subscribe(SignalMatch{kServiceName, kComponentInterface, member, nullptr},
                           "the shortcut handler",
                           [this, state](const char* /*member*/, const char* /*path*/, GVariant* parameters) {
                             deliver(parameters, state);
                           });
  };
  pressed_subscription_ = subscribe("globalShortcutPressed", ShortcutState::pressed);
  released_subscription_ = subscribe("globalShortcutReleased", ShortcutState::released);
}

// The calls still on their way are cancelled first, and the subscriptions go after.
KdeShortcuts::~KdeShortcuts() {
  g_cancellable_cancel(cancellable_.get());
}

void KdeShortcuts::bind(const platform::ShortcutSpec& spec, Done done) {
  const std::int32_t code = qt_key_code(spec.shortcut);
  std::string action = portal_trigger(spec.shortcut);
  auto shared_done = std::make_shared<Done>(std::move(done));
  call("doRegister", g_variant_new("(@as)", action_id(component_, action, spec.description)), nullptr,
       [this, spec, action, code, shared_done](GVariant* /*reply*/, const GError* error) {
         if (error != nullptr) {
           (*shared_done)(std::nullopt);  // no such service on this session
           return;
         }
         bound_.push_back(Bound{action, spec.shortcut});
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
                bool any = false;
                for (gsize index = 0; index < g_variant_n_children(given.get()); ++index) {
                  const OwnedVariant key(g_variant_get_child_value(given.get(), index));
                  any = any || g_variant_get_int32(key.get()) != 0;
                }
                (*shared_done)(
                    any ? Status{}
                        : Status{make_error(filled(spec.texts.service_taken,
                                                   {{"key", key_label(spec.shortcut, spec.texts.keys)},
                                                    {"name", spec.description}}))});
              });
       });
}

void KdeShortcuts::call(const char* method, GVariant* parameters, const GVariantType* reply_type,
                        SessionBus::Reply reply) {
  // A session without the service answers at once instead of starting one.
  bus_->call(MethodCall{kServiceName, kServicePath, std::string(kServiceInterface) + "." + method, parameters,
                        reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START},
             cancellable_.get(), std::move(reply));
}

void KdeShortcuts::deliver(GVariant* parameters, ShortcutState state) const {
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssx)")) == FALSE) return;
  const char* component = nullptr;
  const char* action = nullptr;
  g_variant_get(parameters, "(&s&sx)", &component, &action, nullptr);
  if (state == ShortcutState::pressed) {
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr) {
      note_x11_user_input(display, x11_time_now(display));
    }
  }
  for (const Bound& bound : bound_) {
    if (component_ == component && bound.action == action) {
      call_guarded("the shortcut handler", [&] { fired_(bound.shortcut, state); });
      return;
    }
  }
}

}  // namespace shell::gtk
