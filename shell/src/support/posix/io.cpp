/*
 * Moves whole byte strings through descriptors. Both writers hand a single system call to one
 * shared loop, which repeats it on the bytes still left; the bounded reader builds on the reader
 * that can stop early and turns that early stop into an error. No state is kept between calls, and
 * the descriptor stays open for the caller.
 */
#include "io.hpp"

#include <array>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace shell::posix {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

// `put` makes one attempt and must leave errno as the system call set it. A short count is normal:
// when 4 of 10 bytes go out, the next turn offers the other 6.
template <class Put>
Status put_all(std::string_view bytes, const char* what, Put put) {
  while (!bytes.empty()) {
    const ssize_t put_count = put(bytes);
    if (put_count < 0) {
      if (errno == EINTR) continue;
      return system_error(what, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put_count));
  }
  return {};
}

}  // namespace

Status write_all(int fd, std::string_view bytes) {
  return put_all(bytes, "cannot write",
                 [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

Status send_all(int fd, std::string_view bytes) {
#ifdef MSG_NOSIGNAL
  constexpr int kFlags = MSG_NOSIGNAL;
#else
  constexpr int kFlags = 0;  // the socket carries SO_NOSIGPIPE instead
#endif
  return put_all(bytes, "cannot send",
                 [fd](std::string_view rest) { return ::send(fd, rest.data(), rest.size(), kFlags); });
}

Result<bool> read_available(int fd, std::string& received, std::size_t limit) {
  std::array<char, kChunkBytes> chunk{};
  while (true) {
    const ssize_t count = ::read(fd, chunk.data(), chunk.size());
    if (count > 0) {
      received.append(chunk.data(), static_cast<std::size_t>(count));
      // Checked after the append, so on this error `received` already holds the excess. Bytes the
      // caller had in it beforehand count towards the limit too.
      if (received.size() > limit) return system_error("more to read than expected", EMSGSIZE);
      continue;
    }
    if (count == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    return system_error("cannot read", errno);
  }
}

Result<std::string> read_bounded(int fd, std::size_t limit) {
  std::string received;
  // Only a non-blocking descriptor stops before its end, and waiting for it is not this
  // function's job.
  if (!SHELL_TRY(read_available(fd, received, limit))) return system_error("cannot read to the end", EAGAIN);
  return received;
}

}  // namespace shell::posix
