// Stands in for the desktop's notification server in tests: owns
// org.freedesktop.Notifications on the session bus and, once it holds the name ("ready"),
// prints each notification as "notify ID {JSON}" with the arguments of the call (app, icon,
// title, body, actions, hint names) and each withdrawal as "withdrawn ID". It reads bodies as
// markup, as most servers do. On the standard input, "invoke ID ACTION [TOKEN]" emits
// ActionInvoked as a server does when the user clicks, after ActivationToken when a token is
// given, and "dismiss ID" emits NotificationClosed as when
// the user dismisses it.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The input arguments of Notify, read in order, form the type (susssasa{sv}i) that on_method_call
// unpacks, so a change here needs the same change there. GDBus checks incoming calls against this
// description before the handler sees them.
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
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)xml";

// Null until on_bus_acquired sets it; commands read before then are dropped. Callbacks all run on
// the main loop's thread, so neither this nor the counter needs a lock.
GDBusConnection* bus = nullptr;
guint32 last_id = 0;

// A JSON string; bytes of UTF-8 text beyond ASCII go through as they are.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test for control
    // characters below and be escaped wrongly.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string listed(const std::vector<std::string>& items) {
  std::string out = "[";
  // A length above 1 means something follows the opening bracket, so the first item gets no comma;
  // an empty list gives [].
  for (const std::string& item : items)
    out += (out.size() > 1 ? "," : "") + quoted(item);
  return out + "]";
}

// Broadcasts to every listener, as no destination is named, and takes over the floating
// `parameters`. The flush blocks until the signal is written out, so on_input confirms a command
// only after that.
void emit_signal(const char* name, GVariant* parameters) {
  g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, name, parameters, nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

// Each branch must answer the invocation exactly once: the answer gives up the invocation, and a
// call without one leaves its caller waiting.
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
    // The & formats lend strings that belong to `parameters`, so they are not freed and last only
    // as long as it does. The two iterators are allocated here and must be freed.
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &application, &replaces, &icon, &title, &body, &actions,
                  &hints, &timeout);
    std::vector<std::string> action_list;
    const char* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action) != FALSE)
      action_list.emplace_back(action);
    g_variant_iter_free(actions);
    std::vector<std::string> hint_names;
    const char* hint = nullptr;
    GVariant* value = nullptr;
    // The key is borrowed, but each value arrives as a new reference that has to be released, even
    // though only the name is kept.
    while (g_variant_iter_next(hints, "{&sv}", &hint, &value) != FALSE) {
      hint_names.emplace_back(hint);
      g_variant_unref(value);
    }
    g_variant_iter_free(hints);
    const guint32 id = ++last_id;
    const std::string call = "{\"app\":" + quoted(application) + ",\"replaces\":" + std::to_string(replaces) +
                             ",\"icon\":" + quoted(icon) + ",\"title\":" + quoted(title) +
                             ",\"body\":" + quoted(body) + ",\"actions\":" + listed(action_list) +
                             ",\"hints\":" + listed(hint_names) + ",\"timeout\":" + std::to_string(timeout) +
                             "}";
    // Printed and flushed before the reply, so the line is out before the caller learns its ID.
    // Without the flush, output to a pipe would sit in the buffer while a test waits for it.
    std::printf("notify %u %s\n", id, call.c_str());
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "GetCapabilities") {
    const char* capabilities[] = {"actions", "body", "body-markup", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    std::printf("withdrawn %u\n", id);
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Sent after the reply. Reason 3 marks a close the program asked for, where "dismiss" in
    // on_input sends 2 for one by the user.
    emit_signal("NotificationClosed", g_variant_new("(uu)", id, 3U));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "tests", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// Runs before the name is requested, so the object is already served when a client can first find
// the name, and "ready" implies both.
void on_bus_acquired(GDBusConnection* connection, const char* /*name*/, gpointer /*data*/) {
  // The two null entries are the property handlers; the interface declares no properties.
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

// Also ends the run: quitting the loop lets main return 1.
void on_name_lost(GDBusConnection* /*connection*/, const char* /*name*/, gpointer loop) {
  std::fprintf(stderr, "fake-notifications: the name is taken\n");
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

// End of input or a read error stops the whole server, so a test can end it by closing its
// standard input.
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
  std::string token;
  // Missing words leave their variables at the initial 0 or empty. "invoke 3 default abc" emits
  // ActivationToken (3, "abc") and then ActionInvoked (3, "default"); without "abc" only the
  // second goes out. The ID is not compared with those handed out.
  words >> command >> id >> action >> token;
  if (command == "invoke" && bus != nullptr) {
    if (!token.empty()) emit_signal("ActivationToken", g_variant_new("(us)", id, token.c_str()));
    emit_signal("ActionInvoked", g_variant_new("(us)", id, action.c_str()));
    std::printf("invoked %u\n", id);
    std::fflush(stdout);
  } else if (command == "dismiss" && bus != nullptr) {
    emit_signal("NotificationClosed", g_variant_new("(uu)", id, 2U));
    std::printf("dismissed %u\n", id);
    std::fflush(stdout);
  }
  // Unknown commands are ignored and the watch stays in place.
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Without a replace flag, a notification server that already owns the name keeps it, and
  // on_name_lost runs instead of on_name_acquired.
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                 &on_bus_acquired, &on_name_acquired, &on_name_lost, loop, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  // The hang-up condition wakes on_input when the other end closes, even with no data left to
  // read.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &on_input, loop);
  g_main_loop_run(loop);
  // Reached once either on_input or on_name_lost quits the loop, so both endings give the same
  // exit status.
  return 1;
}
