/*
 * Publishes a tray icon on the session bus as a StatusNotifierItem, with its menu served beside it
 * through dbusmenu. create() connects, builds the item and has export_object() register the
 * object, ask for a bus name and watch for the tray's watcher. The rest runs from main loop
 * callbacks: once the name is owned and a watcher has been seen, the item announces itself, and
 * hosts then read its properties. The callbacks get the item as a raw pointer, so the destructor
 * withdraws them before it lets go of what they use.
 */
#include "status_notifier.hpp"

#include <cstring>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace shell::gtk {
namespace {

// Has to equal the interface name in the XML below, since item_interface_info() looks the
// interface up by it.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Each type declared here must match the value on_get_property() builds for that name. The
// properties are read-only, which is why the vtable needs no setter.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed on first use and kept for the life of the process, because the interface info returned is
// borrowed from the node.
GDBusInterfaceInfo* item_interface_info() {
  static GDBusNodeInfo* const kNode = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return g_dbus_node_info_lookup_interface(kNode, kItemInterface);
}

// The item protocol wants ARGB32 pixels in network byte order: A, R, G, B per pixel.
GVariant* icon_pixmaps(const Image* icon) {
  // The result is an array of at most one picture. It stays empty, but correctly typed, for a null
  // icon, one without pixels, or a buffer shorter than its dimensions claim.
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  // The width is widened first so that the product is computed as size_t. A 32 by 32 icon gives
  // 1024 pixels and so needs 4096 bytes.
  const std::size_t pixel_count = icon != nullptr ? std::size_t{icon->width} * icon->height : 0;
  if (pixel_count != 0 && icon->rgba.size() >= pixel_count * 4) {
    std::string argb(pixel_count * 4, '\0');
    // Alpha moves from the end of each pixel to its front: the RGBA bytes 10 20 30 FF become FF 10
    // 20 30. Writing byte by byte gives network order on machines of either endianness.
    for (std::size_t pixel = 0; pixel < pixel_count; ++pixel) {
      const std::size_t at = pixel * 4;
      argb[at] = static_cast<char>(icon->rgba[at + 3]);
      argb[at + 1] = static_cast<char>(icon->rgba[at]);
      argb[at + 2] = static_cast<char>(icon->rgba[at + 1]);
      argb[at + 3] = static_cast<char>(icon->rgba[at + 2]);
    }
    // GLib copies the bytes, so argb may go at the end of the block. The new variant is floating
    // and the builder takes it over through "@ay".
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&pixmaps, "(ii@ay)", static_cast<gint32>(icon->width),
                          static_cast<gint32>(icon->height), bytes);
  }
  // Sinking the floating reference gives the caller one of its own, which the destructor drops
  // through pixmaps_.
  return g_variant_ref_sink(g_variant_builder_end(&pixmaps));
}

// An empty array has no element to take its type from, so the type is passed. The result is
// floating, for whoever receives it to consume.
GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(const StatusNotifierSpec& spec) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (connection == nullptr) {
    std::string description = "the tray needs a desktop session bus: ";
    description += error != nullptr ? error->message : "none was found";
    g_clear_error(&error);
    return make_error(std::move(description));
  }
  // Counts items from 1 across the process; the constructor derives names and paths from it. It is
  // a plain static without a lock, so items are to be created on one thread.
  static unsigned serial = 0;
  auto item = std::make_unique<StatusNotifierItem>(connection, spec, ++serial);
  g_object_unref(connection);  // the item holds its own reference
  // On failure the unique_ptr destroys the item here; the destructor copes with a half exported
  // one because the ids not obtained are still 0.
  if (Status exported = item->export_object(); !exported) {
    return exported.error();
  }
  return item;
}

// The serial keeps several items of one process apart. With process id 4321, serial 2 gives the
// name org.kde.StatusNotifierItem-4321-2 and the paths /StatusNotifierItem/2 and /MenuBar/2. The
// pixels are converted here, so the icon in the spec is not needed afterwards.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, const StatusNotifierSpec& spec,
                                       unsigned serial)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      id_(spec.id),
      tooltip_(spec.tooltip),
      menu_is_primary_(spec.menu_is_primary),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(serial)),
      // Hosts look for the first item at the conventional path; further ones name theirs.
      object_path_(serial == 1 ? "/StatusNotifierItem" : "/StatusNotifierItem/" + std::to_string(serial)),
      menu_path_(serial == 1 ? "/MenuBar" : "/MenuBar/" + std::to_string(serial)),
      pixmaps_(icon_pixmaps(spec.icon)),
      menu_server_(dbusmenu_server_new(menu_path_.c_str())) {
  if (spec.menu_root != nullptr) {
    dbusmenu_server_set_root(menu_server_, spec.menu_root);
  }
}

// An id of 0 means that step never happened. The watch, the name and the object go first, as their
// callbacks hold this item; the connection goes last, since unregistering the object still needs
// it.
StatusNotifierItem::~StatusNotifierItem() {
  if (watcher_watch_ != 0) {
    g_bus_unwatch_name(watcher_watch_);
  }
  if (name_owner_ != 0) {
    g_bus_unown_name(name_owner_);
  }
  if (object_registration_ != 0) {
    g_dbus_connection_unregister_object(connection_, object_registration_);
  }
  g_object_unref(menu_server_);
  g_variant_unref(pixmaps_);
  g_object_unref(connection_);
}

// The object is registered before the name is requested, so whoever sees the name finds the object
// behind it. Only a failed registration is returned as an error; the name and the watcher are
// reported later, from the main loop.
Status StatusNotifierItem::export_object() {
  static const GDBusInterfaceVTable kVtable{
      &StatusNotifierItem::on_method_call, &StatusNotifierItem::on_get_property, nullptr, {}};
  GError* error = nullptr;
  object_registration_ = g_dbus_connection_register_object(
      connection_, object_path_.c_str(), item_interface_info(), &kVtable, this, nullptr, &error);
  if (object_registration_ == 0) {
    std::string description = "the tray icon could not be published: ";
    description += error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return make_error(std::move(description));
  }
  name_owner_ = g_bus_own_name_on_connection(connection_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                             &StatusNotifierItem::on_name_acquired, nullptr, this, nullptr);
  // The watch also reports a watcher that was already running when it began, so both cases arrive
  // at on_watcher_appeared().
  watcher_watch_ =
      g_bus_watch_name_on_connection(connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     &StatusNotifierItem::on_watcher_appeared, nullptr, this, nullptr);
  return {};
}

void StatusNotifierItem::on_name_acquired(GDBusConnection* /*connection*/, const char* /*name*/,
                                          gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->name_acquired_ = true;
  item->register_with_watcher();
}

// A watcher that appears later (the panel restarting) learns about the item again.
void StatusNotifierItem::on_watcher_appeared(GDBusConnection* /*connection*/, const char* /*name*/,
                                             const char* /*owner*/, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // Stays set when the watcher leaves; its return calls this function again, and that is what
  // repeats the registration.
  item->watcher_present_ = true;
  item->register_with_watcher();
}

void StatusNotifierItem::register_with_watcher() {
  // The name and the watcher may turn up in either order. The first callback stops here and the
  // second one gets through.
  if (!name_acquired_ || !watcher_present_) {
    return;
  }
  // The first item sends its bus name and is found at the conventional path. A later one sends its
  // path, and the watcher takes the bus name from the sender of the call.
  const std::string& service = object_path_ == "/StatusNotifierItem" ? bus_name_ : object_path_;
  // Sent without a callback, so nothing waits for the reply and a refusal goes unnoticed.
  g_dbus_connection_call(connection_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", service.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

void StatusNotifierItem::on_method_call(GDBusConnection* /*connection*/, const char* /*sender*/,
                                        const char* /*object_path*/, const char* /*interface_name*/,
                                        const char* /*method_name*/, GVariant* /*parameters*/,
                                        GDBusMethodInvocation* invocation, gpointer /*self*/) {
  // Clicks only open the menu, which the host draws from the exported menu itself.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// GDBus takes over the value returned: it consumes a floating one and drops one reference of any
// other.
GVariant* StatusNotifierItem::on_get_property(GDBusConnection* /*connection*/, const char* /*sender*/,
                                              const char* /*object_path*/, const char* /*interface_name*/,
                                              const char* property_name, GError** /*error*/, gpointer self) {
  const auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string_view property = property_name;
  if (property == "Category") {
    return g_variant_new_string("ApplicationStatus");
  }
  if (property == "Id") {
    return g_variant_new_string(item->id_.c_str());
  }
  if (property == "Title") {
    return g_variant_new_string(item->tooltip_.c_str());
  }
  if (property == "Status") {
    return g_variant_new_string("Active");
  }
  if (property == "WindowId") {
    return g_variant_new_int32(0);
  }
  if (property == "IconPixmap") {
    // The extra reference is the one GDBus drops; without it the first read would use up the
    // item's own.
    return g_variant_ref(item->pixmaps_);
  }
  if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") {
    // These need an array; the empty string at the end would have the wrong type.
    return empty_pixmaps();
  }
  if (property == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), item->tooltip_.c_str(), "");
  }
  if (property == "ItemIsMenu") {
    return g_variant_new_boolean(item->menu_is_primary_ ? TRUE : FALSE);
  }
  if (property == "Menu") {
    // Must be the path the menu server was created with, or the host finds no menu.
    return g_variant_new_object_path(item->menu_path_.c_str());
  }
  // Reached by the remaining properties, all declared as strings. A new property of another type
  // needs its own branch above.
  return g_variant_new_string("");  // the icon and movie names: the pixels are the icon
}

}  // namespace shell::gtk
