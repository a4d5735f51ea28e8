#pragma once

// The running instance's side: a thread of its own that accepts later launches, reads each
// message within a size and a time bound, and hands the decoded ones to a handler.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

#include "local_socket.hpp"
#include "protocol.hpp"
#include "shell/result.hpp"

namespace shell::single_instance {

class Listener {
 public:
  // Called on the listener's thread, once per message that decodes.
  using Handler = std::function<void(HandOff hand_off)>;

  struct Limits {
    std::size_t max_message_bytes = largest_message_bytes();
    // A client that has not closed its side by then is dropped, whatever it sent.
    std::chrono::milliseconds read_timeout{2000};
    // Clients read at the same time; later ones wait in the socket's backlog.
    std::size_t max_clients = 64;
  };

  // Starts serving `socket`; messages that were queued on it before are served too.
  static Result<std::unique_ptr<Listener>> start(PublishedSocket socket, Handler handler, Limits limits);
  static Result<std::unique_ptr<Listener>> start(PublishedSocket socket, Handler handler) {
    return start(std::move(socket), std::move(handler), Limits{});
  }

  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // Removes the socket file if still ours, then stops the thread and closes every connection.
  ~Listener();

 private:
  Listener(PublishedSocket socket, Descriptor wake_read, Descriptor wake_write, Handler handler,
           Limits limits);
  void serve();

  PublishedSocket socket_;
  Descriptor wake_read_;
  Descriptor wake_write_;
  Handler handler_;
  Limits limits_;
  std::thread thread_;
};

}  // namespace shell::single_instance
