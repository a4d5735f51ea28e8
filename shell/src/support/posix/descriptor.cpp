#include "descriptor.hpp"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace shell::posix {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int Descriptor::release() {
  return std::exchange(fd_, -1);
}

Status Descriptor::close() {
  // The descriptor is gone whatever close says, EINTR included, so it is never retried.
  if (::close(release()) != 0) return system_error("cannot close a file", errno);
  return {};
}

}  // namespace shell::posix
