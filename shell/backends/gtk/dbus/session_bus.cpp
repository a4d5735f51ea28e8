/*
 * Turns GIO's C callbacks and numeric ids into C++ handlers and owning registrations. A handler
 * for signals or name changes is moved to the heap by bind, travels through GIO as a gpointer and
 * is called from a plain function inside call_guarded. The id GIO returns goes into a
 * BusRegistration with the function that gives back that kind of id. Asynchronous calls differ:
 * their Reply is used once and freed by on_reply. connection() must have succeeded first, since
 * the other SessionBus methods use connection_ unchecked.
 */
#include "dbus/session_bus.hpp"

#include <string_view>
#include <utility>

#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

// What a handler needs in GIO's callback: the handler, and what to call it in a report.
template <class Handler>
struct Bound {
  const char* what;
  Handler handler;

  // GIO passes back an untyped pointer, so the Bound type named at registration must be the one
  // bind created; a mismatch would delete the wrong type.
  static void release(gpointer bound) {
    delete static_cast<Bound*>(bound);  // NOLINT(cppcoreguidelines-owning-memory)
  }
};

using BoundSignal = Bound<SessionBus::Signal>;
using BoundNameChange = Bound<SessionBus::NameChange>;

// Handed to GIO, which frees it through Bound::release once the id is given back.
template <class Handler>
gpointer bind(const char* what, Handler handler) {
  return new Bound<Handler>{what, std::move(handler)};  // NOLINT(cppcoreguidelines-owning-memory)
}

void on_signal(GDBusConnection* /*connection*/, const char* /*sender*/, const char* path,
               const char* /*interface*/, const char* member, GVariant* parameters, gpointer data) {
  const auto* bound = static_cast<const BoundSignal*>(data);
  call_guarded(bound->what, [&] { bound->handler(member, path, parameters); });
}

void on_name_present(GDBusConnection* /*connection*/, const char* /*name*/, gpointer data) {
  const auto* bound = static_cast<const BoundNameChange*>(data);
  call_guarded(bound->what, [&] { bound->handler(true); });
}

void on_name_absent(GDBusConnection* /*connection*/, const char* /*name*/, gpointer data) {
  const auto* bound = static_cast<const BoundNameChange*>(data);
  call_guarded(bound->what, [&] { bound->handler(false); });
}

// A watch reports the new owner as an extra argument that owning a name does not have, hence this
// adapter; the owner is dropped.
void on_name_appeared(GDBusConnection* connection, const char* name, const char* /*owner*/, gpointer data) {
  on_name_present(connection, name, data);
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  // Owned before anything else, so the Reply is freed on the cancelled path too: GIO runs this
  // callback for a cancelled call as well.
  const std::unique_ptr<SessionBus::Reply> reply(static_cast<SessionBus::Reply*>(data));
  GError* failure = nullptr;
  const OwnedVariant value(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure));
  const OwnedError error(failure);
  // A cancelled call belongs to an endpoint that is gone or has started over.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE) return;
  call_guarded("an answer on the session bus", [&] { (*reply)(value.get(), error.get()); });
}

// "org.freedesktop.DBus.Properties.Get" as its interface and its member.
std::pair<std::string, std::string> split_method(std::string_view method) {
  // Splits at the last dot, since interface names contain dots themselves. Without a dot, rfind
  // gives npos and npos + 1 wraps to 0, so both parts are the whole string.
  const auto dot = method.rfind('.');
  return {std::string(method.substr(0, dot)), std::string(method.substr(dot + 1))};
}

}  // namespace

BusRegistration::BusRegistration(GDBusConnection* connection, guint id, Release release)
    : connection_(share_object(connection)), id_(id), release_(release) {}

BusRegistration::~BusRegistration() {
  reset();
}

// The source is left with id 0, so its destructor gives nothing back and the id is released once.
BusRegistration::BusRegistration(BusRegistration&& other) noexcept
    : connection_(std::move(other.connection_)),
      id_(std::exchange(other.id_, 0)),
      release_(std::exchange(other.release_, nullptr)) {}

BusRegistration& BusRegistration::operator=(BusRegistration&& other) noexcept {
  // Without this check, assigning a registration to itself would give back the id it is meant to
  // keep.
  if (this != &other) {
    reset();
    connection_ = std::move(other.connection_);
    id_ = std::exchange(other.id_, 0);
    release_ = std::exchange(other.release_, nullptr);
  }
  return *this;
}

void BusRegistration::reset() {
  // The id is zeroed before release_ runs, so a repeated reset does nothing. The connection is
  // dropped only afterwards, because release_ is handed it. A default registration has id 0, so
  // its null release_ is not called.
  if (id_ != 0) release_(connection_.get(), std::exchange(id_, 0));
  connection_.reset();
}

Result<GDBusConnection*> SessionBus::connection() {
  if (!connection_) {
    GError* failure = nullptr;
    connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure));
    if (!connection_) {
      return make_error(ErrorKind::unavailable, take_error_message(failure, "none was found"));
    }
  }
  return connection_.get();
}

BusRegistration SessionBus::subscribe(const SignalMatch& match, const char* what, Signal signal) {
  // The null after the path is the filter on a signal's first argument, so signals match whatever
  // they carry.
  const guint id = g_dbus_connection_signal_subscribe(
      connection_.get(), match.sender, match.interface, match.member, match.path, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &on_signal, bind(what, std::move(signal)), &BoundSignal::release);
  return {connection_.get(), id, &g_dbus_connection_signal_unsubscribe};
}

Result<BusRegistration> SessionBus::export_object(const std::string& path, GDBusInterfaceInfo* interface,
                                                  const GDBusInterfaceVTable& vtable, gpointer user_data) {
  GError* failure = nullptr;
  // No free function is given for user_data: it stays the caller's and must outlive the
  // registration. An id of 0 means failure, as when the path already has this interface exported.
  const guint id = g_dbus_connection_register_object(connection_.get(), path.c_str(), interface, &vtable,
                                                     user_data, nullptr, &failure);
  if (id == 0) return make_error(take_error_message(failure, "unknown error"));
  return BusRegistration(connection_.get(), id, [](GDBusConnection* connection, guint object) {
    g_dbus_connection_unregister_object(connection, object);
  });
}

// The handler may hear false without a true before it, because GIO also reports the name as lost
// when it could not be obtained.
BusRegistration SessionBus::own_name(const std::string& name, const char* what, NameChange held) {
  const guint id = g_bus_own_name_on_connection(connection_.get(), name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                                &on_name_present, &on_name_absent,
                                                bind(what, std::move(held)), &BoundNameChange::release);
  return {connection_.get(), id,
          [](GDBusConnection* /*connection*/, guint owner) { g_bus_unown_name(owner); }};
}

BusRegistration SessionBus::watch_name(const std::string& name, const char* what, NameChange owned) {
  // GIO reports the initial state as well, so the handler hears true or false even if the name's
  // owner never changes.
  const guint id = g_bus_watch_name_on_connection(
      connection_.get(), name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, &on_name_appeared, &on_name_absent,
      bind(what, std::move(owned)), &BoundNameChange::release);
  return {connection_.get(), id,
          [](GDBusConnection* /*connection*/, guint watch) { g_bus_unwatch_name(watch); }};
}

void SessionBus::call(const MethodCall& call, GCancellable* cancellable, Reply reply) {
  const auto [interface, member] = split_method(call.method);
  // on_reply frees what it is given.
  auto* waiting = reply ? new Reply(std::move(reply)) : nullptr;  // NOLINT(cppcoreguidelines-owning-memory)
  // With an empty reply both the callback and its data are null, and GIO marks the message as
  // expecting no answer.
  g_dbus_connection_call(connection_.get(), call.destination, call.path, interface.c_str(), member.c_str(),
                         call.parameters, call.reply_type, call.flags, call.timeout_ms, cancellable,
                         waiting != nullptr ? &on_reply : nullptr, waiting);
}

Result<OwnedVariant> SessionBus::call_and_wait(const MethodCall& call) {
  const auto [interface, member] = split_method(call.method);
  GError* failure = nullptr;
  // No cancellable is passed, so a peer that never answers blocks the caller until timeout_ms runs
  // out.
  OwnedVariant reply(g_dbus_connection_call_sync(
      connection_.get(), call.destination, call.path, interface.c_str(), member.c_str(), call.parameters,
      call.reply_type, call.flags, call.timeout_ms, nullptr, &failure));
  if (!reply) return make_error(ErrorKind::unavailable, take_error_message(failure, "unknown error"));
  return reply;
}

}  // namespace shell::gtk
