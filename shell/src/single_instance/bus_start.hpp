#pragma once

// The session bus starts the application from its service file, without arguments, for a
// launcher's request that finds no owner of the application's name, and marks the process
// with DBUS_STARTER_BUS_TYPE and DBUS_STARTER_ADDRESS. Such a copy hands nothing over: the
// request itself waits at the bus for the running instance. The mark alone proves nothing,
// since every program a bus-started service runs inherits it; what does is the process's
// parent: the bus daemon itself, or the helper the daemon forks to watch what it starts,
// both of which hold the bus's listening socket.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shell::single_instance {

inline constexpr const char* kBusStarterVariable = "DBUS_STARTER_BUS_TYPE";
inline constexpr const char* kBusStarterAddressVariable = "DBUS_STARTER_ADDRESS";

// A local socket a bus address names: a file path, or a name in the abstract namespace.
struct BusSocket {
  std::string name;  // unescaped
  bool abstract = false;
  friend bool operator==(const BusSocket&, const BusSocket&) = default;
};

// The first local socket among the `;`-separated entries of a D-Bus address, its value
// unescaped; nothing when no entry names one or an escape is broken.
std::optional<BusSocket> local_socket_of(std::string_view bus_address);

// Whether this process, launched with `argument_count` arguments (its program included), is
// such a copy. Reads the mark and leaves it; asks the kernel whether the parent holds the
// socket listening at the mark's address, and says nothing to the bus.
bool started_for_a_bus_request(std::size_t argument_count);

}  // namespace shell::single_instance
