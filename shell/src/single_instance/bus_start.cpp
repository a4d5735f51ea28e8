#include "bus_start.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#ifdef __linux__
#include <array>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

#include "posix/descriptor.hpp"
#include "posix/files.hpp"
#include "posix/io.hpp"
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

// The listening socket at the bus's address, by the inode the kernel lists it under; "@"
// stands before an abstract name there.
std::optional<ino_t> listening_socket(const BusSocket& socket) {
  constexpr std::size_t kListingBytes = std::size_t{16} << 20U;
  constexpr std::string_view kListening = "00010000";  // accepts connections
  const Result<posix::Descriptor> listing = posix::open_file("/proc/net/unix", O_RDONLY);
  if (!listing) return std::nullopt;
  const Result<std::string> text = posix::read_bounded(listing->get(), kListingBytes);
  if (!text) return std::nullopt;
  const std::string wanted = (socket.abstract ? "@" : "") + socket.name;
  std::string_view rest = *text;
  take_until(rest, '\n');  // the column names
  while (!rest.empty()) {
    // "Num: RefCount Protocol Flags Type St Inode Path", the path running to the line's end
    std::string_view line = take_until(rest, '\n');
    std::array<std::string_view, 7> fields{};
    for (std::string_view& field : fields) {
      line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));  // numbers padded on the left
      field = take_until(line, ' ');
    }
    if (fields[3] != kListening || line != wanted) continue;
    ino_t inode = 0;
    const auto [end, failure] = std::from_chars(fields[6].data(), fields[6].data() + fields[6].size(), inode);
    if (failure == std::errc() && end == fields[6].data() + fields[6].size()) return inode;
  }
  return std::nullopt;
}

// The daemon and the watcher it forks for each program it starts hold its listening socket;
// the daemon closes it in every program it runs, and so in everything those start.
bool holds(pid_t process, ino_t socket) {
  const std::string target = "socket:[" + std::to_string(socket) + "]";
  std::error_code failure;
  std::filesystem::directory_iterator entry("/proc/" + std::to_string(process) + "/fd", failure);
  for (; !failure && entry != std::filesystem::directory_iterator(); entry.increment(failure)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry->path(), unreadable).native() == target && !unreadable)
      return true;
  }
  return false;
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
  const std::optional<ino_t> listening = listening_socket(*socket);
  return listening && holds(::getppid(), *listening);
}

#else

// Only Linux desktops start applications from a bus's service files.
bool started_for_a_bus_request(std::size_t /*argument_count*/) {
  return false;
}

#endif

}  // namespace shell::single_instance
