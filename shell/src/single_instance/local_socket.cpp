/*
 * Publishes, finds and removes the Unix socket through which a later launch reaches the running
 * instance. publish_listener builds the socket under a random temporary name and links it to its
 * final path only once it listens. The file's device and inode travel in the PublishedSocket, so
 * that removal can tell this socket from another file at the same path. On the launching side
 * connect_to reaches such a path, while peer_uid and is_own_socket tell callers which user stands
 * behind a connection or a file.
 */
#include "local_socket.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell::single_instance {

namespace {

// Fills a socket address; false when the path does not fit.
bool make_address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // Equality fails too, since the terminating zero needs a byte: with a 108-byte sun_path, 107
  // characters is the longest path that fits.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

Result<Descriptor> make_stream_socket() {
#ifdef SOCK_CLOEXEC
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
#else
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  if (fd.valid()) ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
#endif
  if (!fd.valid()) return system_error("cannot create a socket", errno);
  return fd;
}

// Splits into whole seconds and the rest in microseconds: 2500 ms gives 2 s and 500000 us. A zero
// timeout would mean no limit at all to SO_SNDTIMEO.
timeval to_timeval(std::chrono::milliseconds timeout) {
  timeval value{};
  value.tv_sec = static_cast<decltype(value.tv_sec)>(timeout.count() / 1000);
  value.tv_usec = static_cast<decltype(value.tv_usec)>((timeout.count() % 1000) * 1000);
  return value;
}

std::string temporary_name(const std::string& path) {
  std::random_device entropy;
  const std::uint64_t suffix = (std::uint64_t{entropy()} << 32U) | entropy();
  char text[24];
  (void)std::snprintf(text, sizeof(text), ".%016llx", static_cast<unsigned long long>(suffix));
  return path + text;
}

}  // namespace

bool can_publish_at(const std::string& path) {
  sockaddr_un address{};
  // The temporary name adds a dot and 16 hexadecimal digits, so when it fits, the 17 characters
  // shorter path does too.
  return make_address(temporary_name(path), address);
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

void remove_if_same(const std::string& path, FileIdentity identity) {
  // A file that cannot be inspected yields nullopt, which equals no identity, so nothing is
  // unlinked.
  if (identity_of(path) == identity) ::unlink(path.c_str());
}

PublishedSocket::~PublishedSocket() {
  if (fd_.valid()) unpublish();
}

// A failed lookup gives nullopt, which compares unequal to every uid, so the listener refuses that
// client.
std::optional<uid_t> peer_uid(int fd) {
#ifdef __APPLE__
  uid_t uid = 0;
  gid_t gid = 0;
  if (::getpeereid(fd, &uid, &gid) != 0) return std::nullopt;
  return uid;
#else
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof(credentials)) {
    return std::nullopt;
  }
  return credentials.uid;
#endif
}

Result<Descriptor> connect_to(const std::string& path, std::chrono::milliseconds timeout) {
  sockaddr_un address{};
  if (!make_address(path, address)) return system_error("cannot connect to " + path, ENAMETOOLONG);
  Descriptor fd = SHELL_TRY(make_stream_socket());
  // Set before connecting, so that the limit covers the connect as well as later sends.
  const timeval limit = to_timeval(timeout);
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) != 0) {
    return system_error("cannot bound the time of sending", errno);
  }
#ifdef __APPLE__
  const int on = 1;
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof(on)) != 0) {
    return system_error("cannot turn off SIGPIPE", errno);
  }
#endif
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes a generic address
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return system_error("cannot connect to " + path, errno);
  }
  return fd;
}

bool is_own_socket(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid();
}

Result<PublishedSocket> publish_listener(const std::string& path) {
  const std::string temporary = temporary_name(path);
  sockaddr_un address{};
  if (!make_address(temporary, address)) return system_error("cannot listen at " + path, ENAMETOOLONG);
  Descriptor fd = SHELL_TRY(make_stream_socket());

  // The umask keeps the file private from the moment it exists; the chmod and the check
  // below cover a file system that ignores it.
  const mode_t previous_mask = ::umask(077);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes a generic address
  const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  // Saved before another call can overwrite errno; the process-wide mask is then restored whether
  // or not the bind worked.
  const int bind_error = errno;
  ::umask(previous_mask);
  if (bound != 0) return system_error("cannot bind a socket beside " + path, bind_error);

  // Callers pass errno as an argument, so its value is taken before unlink can change it.
  const auto fail = [&temporary](const char* what, int error) {
    ::unlink(temporary.c_str());
    return system_error(what, error);
  };
  if (::chmod(temporary.c_str(), S_IRUSR | S_IWUSR) != 0)
    return fail("cannot make the socket private", errno);
  struct stat status {};
  if (::lstat(temporary.c_str(), &status) != 0) return fail("cannot inspect the socket", errno);
  if (!S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 0777U) != 0600U) {
    return fail("the socket is not private", EPERM);
  }
  if (::listen(fd.get(), SOMAXCONN) != 0) return fail("cannot listen", errno);
  // link refuses a name that is taken, where rename would replace another instance's socket.
  if (::link(temporary.c_str(), path.c_str()) != 0) return fail("cannot publish the socket", errno);
  ::unlink(temporary.c_str());
  // Both names lead to one inode, so the identity read through the temporary name also matches the
  // file at the final path.
  return PublishedSocket(std::move(fd), path, FileIdentity{status.st_dev, status.st_ino});
}

}  // namespace shell::single_instance
