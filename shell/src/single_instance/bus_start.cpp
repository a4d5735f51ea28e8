#include "bus_start.hpp"

#include <cstdlib>
#include <string_view>

namespace shell::single_instance {

bool started_for_a_bus_request(std::size_t argument_count) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read while the process has one thread
  const char* bus = std::getenv(kBusStarterVariable);
  return bus != nullptr && std::string_view(bus) == "session" && argument_count <= 1;
}

}  // namespace shell::single_instance
