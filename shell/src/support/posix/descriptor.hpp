#pragma once

// The one owner of a POSIX descriptor in the shell: closes it when it goes away, and lets
// the writers that care see the error a close can still report.

#include "shell/result.hpp"

namespace shell::posix {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release();
  // Closes now: a file system may report a failed write only here, and a writer that keeps
  // a file must not miss it.
  Status close();

 private:
  int fd_ = -1;
};

}  // namespace shell::posix
