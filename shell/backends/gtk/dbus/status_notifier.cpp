#include "dbus/status_notifier.hpp"

#include <algorithm>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "dbus/tray_pixmaps.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// A watcher that refuses at first is asked again after these, doubling from the first to
// the longest, for as long as it holds the name.
constexpr guint kFirstRetryDelayMs = 250;
constexpr guint kLongestRetryDelayMs = 30000;
constexpr int kRegistrationTimeoutMs = 10000;

// A host hands over its token just before the click it stands for; one left over from an
// earlier click must not bring the window forward for a later, unrelated one.
constexpr gint64 kActivationTokenLifetimeUs = gint64{5} * G_USEC_PER_SEC;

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
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface_info() {
  static GDBusNodeInfo* const kNode = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return g_dbus_node_info_lookup_interface(kNode, kItemInterface);
}

GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(std::shared_ptr<SessionBus> bus,
                                                                       const StatusNotifierSpec& spec) {
  if (auto connected = bus->connection(); !connected) {
    return make_error("the tray needs a desktop session bus: " + connected.error().description);
  }
  static unsigned serial = 0;
  auto item = std::make_unique<StatusNotifierItem>(std::move(bus), spec, ++serial);
  SHELL_TRY(item->export_object());
  return item;
}

StatusNotifierItem::StatusNotifierItem(std::shared_ptr<SessionBus> bus, const StatusNotifierSpec& spec,
                                       unsigned serial)
    : bus_(std::move(bus)),
      id_(spec.id),
      tooltip_(spec.tooltip),
      icon_name_(spec.icon_name),
      menu_is_primary_(spec.menu_is_primary),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(serial)),
      // Hosts look for the first item at the conventional path; further ones name theirs.
      object_path_(serial == 1 ? "/StatusNotifierItem" : "/StatusNotifierItem/" + std::to_string(serial)),
      menu_path_(serial == 1 ? "/MenuBar" : "/MenuBar/" + std::to_string(serial)),
      pixmaps_(tray_pixmaps(spec.icon)),
      menu_server_(dbusmenu_server_new(menu_path_.c_str())) {
  if (spec.menu_root != nullptr) {
    dbusmenu_server_set_root(menu_server_.get(), spec.menu_root);
  }
}

// The registration awaiting its answer is cancelled first, and the bus's own ids go after.
StatusNotifierItem::~StatusNotifierItem() {
  cancel_registration();
}

Status StatusNotifierItem::export_object() {
  static const GDBusInterfaceVTable kVtable{
      &StatusNotifierItem::on_method_call, &StatusNotifierItem::on_get_property, nullptr, {}};
  auto object = bus_->export_object(object_path_, item_interface_info(), kVtable, this);
  if (!object) {
    return make_error("the tray icon could not be published: " + object.error().description);
  }
  object_ = std::move(object.value());
  name_owner_ = bus_->own_name(bus_name_, "the tray icon's name", [this](bool held) { name_held(held); });
  watcher_watch_ = bus_->watch_name(kWatcherName, "the tray's watcher",
                                    [this](bool present) { watcher_changed(present); });
  // A host that starts after its watcher may only show the items registered from then on.
  host_subscription_ = bus_->subscribe(
      SignalMatch{nullptr, kWatcherName, "StatusNotifierHostRegistered", kWatcherPath}, "a new tray host",
      [this](const char* /*member*/, const char* /*path*/, GVariant* /*parameters*/) { register_afresh(); });
  return {};
}

void StatusNotifierItem::name_held(bool held) {
  // Losing the name changes nothing the item can mend; a registration made under it stands.
  if (!held) return;
  name_acquired_ = true;
  register_afresh();
}

// Each new owner of the watcher name is a watcher that has not heard of the item yet.
void StatusNotifierItem::watcher_changed(bool present) {
  watcher_present_ = present;
  if (present) {
    register_afresh();
  } else {
    cancel_registration();
  }
}

void StatusNotifierItem::register_afresh() {
  retry_delay_ms_ = 0;
  register_with_watcher();
}

void StatusNotifierItem::register_with_watcher() {
  if (!name_acquired_ || !watcher_present_) {
    return;
  }
  cancel_registration();
  pending_call_.reset(g_cancellable_new());
  const std::string& service = object_path_ == "/StatusNotifierItem" ? bus_name_ : object_path_;
  bus_->call(MethodCall{kWatcherName, kWatcherPath, std::string(kWatcherName) + ".RegisterStatusNotifierItem",
                        g_variant_new("(s)", service.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                        kRegistrationTimeoutMs},
             pending_call_.get(), [this](GVariant* /*reply*/, const GError* error) { registered(error); });
}

// A cancelled registration is not answered: its item is gone or has started over.
void StatusNotifierItem::registered(const GError* error) {
  pending_call_.reset();
  if (error == nullptr) {
    retry_delay_ms_ = 0;
    return;
  }
  retry_delay_ms_ =
      retry_delay_ms_ == 0 ? kFirstRetryDelayMs : std::min(retry_delay_ms_ * 2, kLongestRetryDelayMs);
  retry_source_ = attach_source(g_timeout_source_new(retry_delay_ms_), G_PRIORITY_DEFAULT,
                                &StatusNotifierItem::on_retry, this);
}

gboolean StatusNotifierItem::on_retry(gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->register_with_watcher();
  return G_SOURCE_REMOVE;
}

void StatusNotifierItem::cancel_registration() {
  retry_source_.reset();
  if (pending_call_) {
    g_cancellable_cancel(pending_call_.get());
    pending_call_.reset();
  }
}

void StatusNotifierItem::on_method_call(GDBusConnection* /*connection*/, const char* /*sender*/,
                                        const char* /*object_path*/, const char* /*interface_name*/,
                                        const char* method_name, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer self) {
  // Clicks only open the menu, which the host draws from the exported menu itself. A host
  // on Wayland first gives the token that lets the click's window come forward.
  if (std::string_view(method_name) == "ProvideXdgActivationToken") {
    const char* token = nullptr;
    g_variant_get(parameters, "(&s)", &token);
    auto* item = static_cast<StatusNotifierItem*>(self);
    item->activation_token_ = token;
    item->activation_token_time_ = g_get_monotonic_time();
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

std::string StatusNotifierItem::take_activation_token() {
  std::string token = std::exchange(activation_token_, {});
  if (g_get_monotonic_time() - activation_token_time_ > kActivationTokenLifetimeUs) {
    return {};
  }
  return token;
}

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
  if (property == "IconName") {
    return g_variant_new_string(item->icon_name_.c_str());
  }
  if (property == "IconPixmap") {
    return g_variant_ref(item->pixmaps_.get());
  }
  if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") {
    return empty_pixmaps();
  }
  if (property == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), item->tooltip_.c_str(), "");
  }
  if (property == "ItemIsMenu") {
    return g_variant_new_boolean(item->menu_is_primary_ ? TRUE : FALSE);
  }
  if (property == "Menu") {
    return g_variant_new_object_path(item->menu_path_.c_str());
  }
  return g_variant_new_string("");  // the theme path and the other icons' names: none
}

}  // namespace shell::gtk
