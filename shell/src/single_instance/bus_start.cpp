#include "bus_start.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "posix/descriptor.hpp"
#include "posix/files.hpp"
#endif

namespace shell::single_instance {

namespace {

constexpr int kHexBase = 16;

// D-Bus addresses escape every byte outside a small set as "%" and two hexadecimal digits.
std::optional<std::string> unescaped(std::string_view value) {
  std::string text;
  for (std::size_t index = 0; index < value.size(); ++index) {
    if (value[index] != '%') {
      text += value[index];
      continue;
    }
    if (value.size() - index < 3) return std::nullopt;
    unsigned byte = 0;
    const std::string_view digits = value.substr(index + 1, 2);
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), byte, kHexBase);
    if (failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    text += static_cast<char>(byte);
    index += 2;
  }
  return text;
}

// The text up to the first `separator`, which `rest` then starts after.
std::string_view take_until(std::string_view& rest, char separator) {
  const std::size_t end = rest.find(separator);
  const std::string_view taken = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return taken;
}

}  // namespace

std::optional<BusSocket> local_socket_of(std::string_view bus_address) {
  constexpr std::string_view kTransport = "unix:";
  while (!bus_address.empty()) {
    std::string_view entry = take_until(bus_address, ';');
    if (!entry.starts_with(kTransport)) continue;
    entry.remove_prefix(kTransport.size());
    while (!entry.empty()) {
      const std::string_view pair = take_until(entry, ',');
      for (const auto& [key, abstract] :
           {std::pair{std::string_view("path="), false}, std::pair{std::string_view("abstract="), true}}) {
        if (!pair.starts_with(key)) continue;
        std::optional<std::string> name = unescaped(pair.substr(key.size()));
        if (!name || name->empty()) return std::nullopt;
        return BusSocket{std::move(*name), abstract};
      }
    }
  }
  return std::nullopt;
}

#ifdef __linux__

namespace {

// The process that serves the bus socket, as the kernel recorded it when it listened.
std::optional<pid_t> server_of(const BusSocket& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = socket.abstract ? 1 : 0;  // an abstract name follows a zero byte
  if (socket.name.size() + offset >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(&address.sun_path[offset], socket.name.data(), socket.name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socket.name.size());
  // Non-blocking, so a bus whose backlog is full answers at once instead of holding the launch.
  const posix::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return std::nullopt;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes a generic address
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return std::nullopt;
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials)) {
    return std::nullopt;
  }
  // Zero when the server lives in a process namespace this one cannot see.
  if (credentials.pid <= 0) return std::nullopt;
  return credentials.pid;
}

std::string proc_entry(pid_t pid, const char* entry) {
  return "/proc/" + std::to_string(pid) + "/" + entry;
}

std::optional<pid_t> parent_of(pid_t pid) {
  constexpr std::size_t kStatBytes = 4096;
  const Result<std::string> stat = posix::read_regular_file(proc_entry(pid, "stat"), kStatBytes);
  if (!stat) return std::nullopt;
  // "PID (NAME) STATE PPID ...": the name may hold anything, the last ")" ends it.
  const std::size_t name_end = stat->rfind(')');
  if (name_end == std::string::npos || stat->size() < name_end + 4) return std::nullopt;
  const std::string_view fields = std::string_view(*stat).substr(name_end + 4);
  pid_t parent = 0;
  const auto [end, failure] = std::from_chars(fields.data(), fields.data() + fields.size(), parent);
  if (failure != std::errc() || end == fields.data()) return std::nullopt;
  return parent;
}

// The daemon's watcher is a fork of it that never ran another program.
bool runs_the_same_program(pid_t one, pid_t other) {
  struct stat first {};
  struct stat second {};
  return ::stat(proc_entry(one, "exe").c_str(), &first) == 0 &&
         ::stat(proc_entry(other, "exe").c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool started_by(pid_t bus) {
  const pid_t parent = ::getppid();
  if (parent == bus) return true;
  return parent_of(parent) == bus && runs_the_same_program(parent, bus);
}

}  // namespace

bool started_for_a_bus_request(std::size_t argument_count) {
  if (argument_count > 1) return false;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read while the process has one thread
  const char* bus = std::getenv(kBusStarterVariable);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read while the process has one thread
  const char* address = std::getenv(kBusStarterAddressVariable);
  if (bus == nullptr || std::string_view(bus) != "session" || address == nullptr) return false;
  const std::optional<BusSocket> socket = local_socket_of(address);
  if (!socket) return false;
  const std::optional<pid_t> server = server_of(*socket);
  return server && started_by(*server);
}

#else

// Only Linux desktops start applications from a bus's service files.
bool started_for_a_bus_request(std::size_t /*argument_count*/) {
  return false;
}

#endif

}  // namespace shell::single_instance
