#pragma once

// The few local-socket operations the guard needs, each checking what the kernel says
// about the other side, since the socket lives in a folder every user can write to.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

#include "posix/descriptor.hpp"
#include "shell/result.hpp"

namespace shell::single_instance {

using posix::Descriptor;

// Which file a path named when we looked: lets the running instance remove its socket file
// only while the path still leads to the socket it published.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identity_of(const std::string& path);

// Whether a socket can be published at `path`: it and the temporary name beside it fit a
// socket address.
bool can_publish_at(const std::string& path);

// Removes the file at `path` when it is still `identity`.
void remove_if_same(const std::string& path, FileIdentity identity);

// The user of the process at the other end, as the kernel recorded it.
std::optional<uid_t> peer_uid(int fd);

// A connect that gives up after `timeout`, which also bounds every later send on the
// socket; a path too long for a socket address fails with ENAMETOOLONG. A send to a peer
// that has gone fails with EPIPE instead of raising SIGPIPE.
Result<Descriptor> connect_to(const std::string& path, std::chrono::milliseconds timeout);

// True when `path` is a socket owned by this process's user and nothing else.
bool is_own_socket(const std::string& path);

// A listening socket together with the file that makes it reachable. The file goes away
// with the object, but only while the path still leads to this socket.
class PublishedSocket {
 public:
  PublishedSocket(Descriptor fd, std::string path, FileIdentity identity)
      : fd_(std::move(fd)), path_(std::move(path)), identity_(identity) {}
  PublishedSocket(PublishedSocket&&) noexcept = default;
  PublishedSocket& operator=(PublishedSocket&&) noexcept = default;
  PublishedSocket(const PublishedSocket&) = delete;
  PublishedSocket& operator=(const PublishedSocket&) = delete;
  ~PublishedSocket();

  [[nodiscard]] int fd() const { return fd_.get(); }
  [[nodiscard]] const std::string& path() const { return path_; }
  // Removes the file now, while the path still leads to this socket, so no later launch
  // connects to it any more; the socket keeps listening until the object goes.
  void unpublish() const { remove_if_same(path_, identity_); }

 private:
  Descriptor fd_;
  std::string path_;
  FileIdentity identity_;
};

// Binds a listening socket only this user can open, then makes it appear at `path` in one
// step (a hard link from a temporary name), so a connecting process never finds a bound
// socket there that does not accept yet. Fails with EEXIST when the path is taken.
Result<PublishedSocket> publish_listener(const std::string& path);

}  // namespace shell::single_instance
