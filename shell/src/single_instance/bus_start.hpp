#pragma once

// The session bus starts the application from its service file, without arguments, for a
// launcher's request that finds no owner of the application's name, and marks the process
// with DBUS_STARTER_BUS_TYPE. Such a copy hands nothing over: the request itself waits at
// the bus for the running instance.

#include <cstddef>

namespace shell::single_instance {

inline constexpr const char* kBusStarterVariable = "DBUS_STARTER_BUS_TYPE";

// Whether this process, launched with `argument_count` arguments (its program included), is
// such a copy. Reads the mark and leaves it.
bool started_for_a_bus_request(std::size_t argument_count);

}  // namespace shell::single_instance
