// Stands in for the desktop's notification server in tests: owns
// org.freedesktop.Notifications on the session bus, prints each notification as
// "notify ID APP|TITLE|BODY|ACTIONS" once it holds the name ("ready"), and on the standard
// input line "invoke ID ACTION" emits ActionInvoked as a server does when the user clicks.

#include <cstdio>
#include <sstream>
#include <string>

#include <gio/gio.h>

namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)xml";

GDBusConnection* bus = nullptr;
guint32 last_id = 0;

void on_method_call(GDBusConnection* /*connection*/, const char* /*sender*/, const char* /*path*/,
                    const char* /*interface*/, const char* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer /*data*/) {
  const std::string name = method;
  if (name == "Notify") {
    const char* application = nullptr;
    guint32 replaces = 0;
    const char* icon = nullptr;
    const char* title = nullptr;
    const char* body = nullptr;
    GVariantIter* actions = nullptr;
    GVariantIter* hints = nullptr;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &application, &replaces, &icon, &title, &body, &actions,
                  &hints, &timeout);
    std::string listed;
    const char* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action) != FALSE) {
      listed += listed.empty() ? action : std::string(",") + action;
    }
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    const guint32 id = ++last_id;
    std::printf("notify %u %s|%s|%s|%s\n", id, application, title, body, listed.c_str());
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "GetCapabilities") {
    const char* capabilities[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "tests", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

void on_bus_acquired(GDBusConnection* connection, const char* /*name*/, gpointer /*data*/) {
  static const GDBusInterfaceVTable kVtable{&on_method_call, nullptr, nullptr, {}};
  static GDBusNodeInfo* const kNode = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  bus = connection;
  g_dbus_connection_register_object(connection, kPath, kNode->interfaces[0], &kVtable, nullptr, nullptr,
                                    nullptr);
}

void on_name_acquired(GDBusConnection* /*connection*/, const char* /*name*/, gpointer /*data*/) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection* /*connection*/, const char* /*name*/, gpointer loop) {
  std::fprintf(stderr, "fake-notifications: the name is taken\n");
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

gboolean on_input(GIOChannel* channel, GIOCondition /*condition*/, gpointer loop) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }
  std::istringstream words(line);
  g_free(line);
  std::string command;
  guint32 id = 0;
  std::string action;
  words >> command >> id >> action;
  if (command == "invoke" && bus != nullptr) {
    g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "ActionInvoked",
                                  g_variant_new("(us)", id, action.c_str()), nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    std::printf("invoked %u\n", id);
    std::fflush(stdout);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                 &on_bus_acquired, &on_name_acquired, &on_name_lost, loop, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &on_input, loop);
  g_main_loop_run(loop);
  return 1;
}
