#pragma once

// Whole writes and bounded reads on descriptors, retried when a signal interrupts them;
// every failure carries the errno of the call that failed.

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::posix {

// Writes every byte of `bytes` to a file or pipe.
Status write_all(int fd, std::string_view bytes);

// Sends every byte of `bytes` on a stream socket, without a SIGPIPE when the peer has gone
// (EPIPE instead).
Status send_all(int fd, std::string_view bytes);

// Appends to `received` what `fd` has to give without waiting: true once the other side has
// finished, false when a non-blocking descriptor has nothing more for now. More than `limit`
// bytes in `received` is an error (EMSGSIZE).
Result<bool> read_available(int fd, std::string& received, std::size_t limit);

// Everything a blocking descriptor or a file gives until its end, at most `limit` bytes.
Result<std::string> read_bounded(int fd, std::size_t limit);

}  // namespace shell::posix
