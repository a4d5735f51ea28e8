#include "dbus/application_service.hpp"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/owned.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kApplicationInterface = "org.freedesktop.Application";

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

Result<std::unique_ptr<ApplicationService>> ApplicationService::offer(std::string_view identifier,
                                                                      Activated activated) {
  const std::string name(identifier);
  if (g_dbus_is_name(name.c_str()) == FALSE || g_dbus_is_unique_name(name.c_str()) != FALSE) {
    return make_error("the identifier " + name + " cannot name the application on the session bus");
  }
  GError* failure = nullptr;
  OwnedObject<GDBusConnection> connection(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure));
  if (!connection) {
    return make_error(ErrorKind::unavailable,
                      "launchers cannot reach the application without a session bus: " +
                          take_error_message(failure, "none was found"));
  }
  auto service = std::make_unique<ApplicationService>(std::move(connection), std::move(activated));

  static const GDBusInterfaceVTable kVtable{&ApplicationService::on_method_call, nullptr, nullptr, {}};
  const std::string path = object_path_for(identifier);
  service->object_ = ExportedObject(
      service->connection_.get(), g_dbus_connection_register_object(service->connection_.get(), path.c_str(),
                                                                    application_interface_info(), &kVtable,
                                                                    service.get(), nullptr, &failure));
  if (!service->object_.held()) {
    return make_error("the application could not be offered to launchers: " +
                      take_error_message(failure, "unknown error"));
  }
  // Launchers may call as soon as the name is ours, so the object is served before it is.
  // The name is asked for before this returns: the caller serves later launches only once it
  // holds the name, since a copy the bus started for a request leaves when they are served.
  const OwnedVariant reply(g_dbus_connection_call_sync(
      service->connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name.c_str(), 0U), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, &failure));
  if (!reply) {
    return make_error(ErrorKind::unavailable,
                      "the application's name could not be asked for on the session bus: " +
                          take_error_message(failure, "unknown error"));
  }
  // Owned, or queued behind another owner, who may give it up later: released either way.
  service->name_ = name;
  return service;
}

ApplicationService::ApplicationService(OwnedObject<GDBusConnection> connection, Activated activated)
    : connection_(std::move(connection)), activated_(std::move(activated)) {}

// The name goes first, and the object after it with its owner: a launcher that finds the
// name finds the object behind it.
ApplicationService::~ApplicationService() {
  if (!name_.empty()) {
    g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", name_.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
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
