// Stands in for the desktop's tray host in tests: owns the status notifier watcher name on
// the session bus, accepts item registrations and prints each one as
// "registered SENDER SERVICE" once it holds the name ("ready").

#include <cstdio>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace {

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

std::vector<std::string> registered_items;

void on_method_call(GDBusConnection* /*connection*/, const char* sender, const char* /*path*/,
                    const char* /*interface*/, const char* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer /*data*/) {
  const char* service = nullptr;
  g_variant_get(parameters, "(&s)", &service);
  if (std::string(method) == "RegisterStatusNotifierItem") {
    registered_items.emplace_back(service);
    std::printf("registered %s %s\n", sender, service);
    std::fflush(stdout);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get_property(GDBusConnection* /*connection*/, const char* /*sender*/, const char* /*path*/,
                          const char* /*interface*/, const char* property, GError** /*error*/,
                          gpointer /*data*/) {
  const std::string name = property;
  if (name == "IsStatusNotifierHostRegistered") {
    return g_variant_new_boolean(TRUE);
  }
  if (name == "ProtocolVersion") {
    return g_variant_new_int32(0);
  }
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  for (const std::string& item : registered_items) {
    g_variant_builder_add(&items, "s", item.c_str());
  }
  return g_variant_builder_end(&items);
}

void on_bus_acquired(GDBusConnection* connection, const char* /*name*/, gpointer /*loop*/) {
  static const GDBusInterfaceVTable kVtable{&on_method_call, &on_get_property, nullptr, {}};
  static GDBusNodeInfo* const kNode = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", kNode->interfaces[0], &kVtable,
                                    nullptr, nullptr, nullptr);
}

void on_name_acquired(GDBusConnection* /*connection*/, const char* /*name*/, gpointer /*data*/) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection* /*connection*/, const char* /*name*/, gpointer loop) {
  std::fprintf(stderr, "fake-watcher: the watcher name is taken\n");
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                 &on_bus_acquired, &on_name_acquired, &on_name_lost, loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
