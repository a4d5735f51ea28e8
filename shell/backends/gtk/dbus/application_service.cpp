#include "dbus/application_service.hpp"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/owned.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kApplicationInterface = "org.freedesktop.Application";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kRequestName = "org.freedesktop.DBus.RequestName";
constexpr const char* kReleaseName = "org.freedesktop.DBus.ReleaseName";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg name="platform_data" type="a{sv}" direction="in"/></method>
    <method name="Open">
      <arg name="uris" type="as" direction="in"/>
      <arg name="platform_data" type="a{sv}" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg name="action_name" type="s" direction="in"/>
      <arg name="parameter" type="av" direction="in"/>
      <arg name="platform_data" type="a{sv}" direction="in"/>
    </method>
  </interface>
</node>)xml";

GDBusInterfaceInfo* application_interface_info() {
  static GDBusNodeInfo* const kNode = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return g_dbus_node_info_lookup_interface(kNode, kApplicationInterface);
}

// Wayland launchers pass an XDG activation token, X11 ones the startup notification id;
// a launcher that knows both passes both, and the activation token is the newer protocol.
std::string activation_token(GVariant* platform_data) {
  for (const char* key : {"activation-token", "desktop-startup-id"}) {
    const char* token = nullptr;
    if (g_variant_lookup(platform_data, key, "&s", &token) != FALSE && token != nullptr && *token != '\0') {
      return token;
    }
  }
  return {};
}

// A launcher opens a handful of links at a time, the way a second launch passes them; a call
// with more is cut to its last ones, since each link is handled in turn and the last one
// opened is what the window ends up showing. Only what is kept is copied out of the message.
constexpr std::size_t kMostUris = 64;
constexpr std::size_t kMostUriBytes = std::size_t{1} << 20U;

std::vector<std::string> uri_list(GVariant* uris) {
  const std::size_t count = g_variant_n_children(uris);
  std::size_t first = count;
  std::size_t bytes = 0;
  while (first > 0 && count - first < kMostUris) {
    gsize length = 0;
    const OwnedVariant uri(g_variant_get_child_value(uris, first - 1));
    static_cast<void>(g_variant_get_string(uri.get(), &length));
    if (bytes + length > kMostUriBytes) break;
    bytes += length;
    --first;
  }
  std::vector<std::string> list;
  list.reserve(count - first);
  for (std::size_t index = first; index < count; ++index) {
    gsize length = 0;
    const OwnedVariant uri(g_variant_get_child_value(uris, index));
    const char* text = g_variant_get_string(uri.get(), &length);
    list.emplace_back(text, length);
  }
  return list;
}

}  // namespace

std::string ApplicationService::object_path_for(std::string_view identifier) {
  std::string path = "/";
  for (const char c : identifier) {
    path += c == '.' ? '/' : c == '-' ? '_' : c;
  }
  return path;
}

Result<std::unique_ptr<ApplicationService>> ApplicationService::offer(std::shared_ptr<SessionBus> bus,
                                                                      std::string_view identifier,
                                                                      Activated activated) {
  const std::string name(identifier);
  if (g_dbus_is_name(name.c_str()) == FALSE || g_dbus_is_unique_name(name.c_str()) != FALSE) {
    return make_error("the identifier " + name + " cannot name the application on the session bus");
  }
  if (auto connected = bus->connection(); !connected) {
    return make_error(
        ErrorKind::unavailable,
        "launchers cannot reach the application without a session bus: " + connected.error().description);
  }
  auto service = std::make_unique<ApplicationService>(std::move(bus), std::move(activated));

  static const GDBusInterfaceVTable kVtable{&ApplicationService::on_method_call, nullptr, nullptr, {}};
  auto object = service->bus_->export_object(object_path_for(identifier), application_interface_info(),
                                             kVtable, service.get());
  if (!object) {
    return make_error("the application could not be offered to launchers: " + object.error().description);
  }
  service->object_ = std::move(object.value());
  // Launchers may call as soon as the name is ours, so the object is served before it is.
  // The name is asked for before this returns: the caller serves later launches only once it
  // holds the name, since a copy the bus started for a request leaves when they are served.
  auto reply = service->bus_->call_and_wait(MethodCall{
      kBusName, kBusPath, kRequestName, g_variant_new("(su)", name.c_str(), 0U), G_VARIANT_TYPE("(u)")});
  if (!reply) {
    return make_error(
        ErrorKind::unavailable,
        "the application's name could not be asked for on the session bus: " + reply.error().description);
  }
  // Owned, or queued behind another owner, who may give it up later: released either way.
  service->name_ = name;
  return service;
}

ApplicationService::ApplicationService(std::shared_ptr<SessionBus> bus, Activated activated)
    : bus_(std::move(bus)), activated_(std::move(activated)) {}

// The name goes first, and the object after it with its owner: a launcher that finds the
// name finds the object behind it.
ApplicationService::~ApplicationService() {
  if (!name_.empty()) {
    bus_->call(MethodCall{kBusName, kBusPath, kReleaseName, g_variant_new("(s)", name_.c_str())}, nullptr,
               {});
  }
}

void ApplicationService::on_method_call(GDBusConnection* /*connection*/, const char* /*sender*/,
                                        const char* /*object_path*/, const char* /*interface_name*/,
                                        const char* method_name, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer self) {
  auto* service = static_cast<ApplicationService*>(self);
  const std::string_view method = method_name;
  platform::ActivationRequest request;
  if (method == "Activate") {
    const OwnedVariant platform_data(g_variant_get_child_value(parameters, 0));
    request.activation_token = activation_token(platform_data.get());
  } else if (method == "Open") {
    const OwnedVariant uris(g_variant_get_child_value(parameters, 0));
    const OwnedVariant platform_data(g_variant_get_child_value(parameters, 1));
    request.uris = uri_list(uris.get());
    request.activation_token = activation_token(platform_data.get());
  } else {
    // The application has no actions of its own to offer.
    const char* action = nullptr;
    g_variant_get_child(parameters, 0, "&s", &action);
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED,
                                          "this application has no action %s", action);
    return;
  }
  // The launcher is answered first: it waits for nothing the request does.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  service->activated_(std::move(request));
}

}  // namespace shell::gtk
