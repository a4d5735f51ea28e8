// Stands in for the desktop's tray host in tests: owns the status notifier watcher name on
// the session bus, accepts item registrations and prints each one as
// "registered SENDER SERVICE" once it holds the name ("ready").
//
// With "--refuse N" it answers the first N registrations with an error, printing "refused
// SERVICE" for each, as a watcher does that owns its name before it serves its object. A
// line "host" on standard input forgets the items and announces a new host, as a watcher
// does when a panel starts after it.

#include <cstdio>
#include <cstdlib>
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
long refusals_left = 0;
GDBusConnection* bus = nullptr;

void on_method_call(GDBusConnection* /*connection*/, const char* sender, const char* /*path*/,
                    const char* /*interface*/, const char* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer /*data*/) {
  const char* service = nullptr;
  g_variant_get(parameters, "(&s)", &service);
  if (std::string(method) == "RegisterStatusNotifierItem" && refusals_left > 0) {
    --refusals_left;
    std::printf("refused %s\n", service);
    std::fflush(stdout);
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "not yet");
    return;
  }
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

// Standard input ending only ends the commands: the watcher serves on.
gboolean on_input(GIOChannel* input, GIOCondition /*condition*/, gpointer /*data*/) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    return G_SOURCE_REMOVE;
  }
  if (std::string(line) == "host\n" && bus != nullptr) {
    registered_items.clear();
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierHostRegistered", nullptr, nullptr);
    std::printf("host announced\n");
    std::fflush(stdout);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

void on_bus_acquired(GDBusConnection* connection, const char* /*name*/, gpointer /*loop*/) {
  bus = connection;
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

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--refuse") {
    refusals_left = std::strtol(argv[2], nullptr, 10);
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &on_input, nullptr);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                 &on_bus_acquired, &on_name_acquired, &on_name_lost, loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
