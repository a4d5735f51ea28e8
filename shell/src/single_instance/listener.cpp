#include "listener.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "posix/io.hpp"
#include "process/exception_wall.hpp"

namespace shell::single_instance {

namespace {

using Clock = std::chrono::steady_clock;

// How long accepting pauses when the process is out of descriptors, so the still-pending
// connection does not turn the loop into a busy wait.
constexpr std::chrono::milliseconds kAcceptBackoff{100};

// How long a stopping listener waits for the ends of messages it has begun to read.
constexpr std::chrono::milliseconds kLastReadBound{100};

struct Client {
  Descriptor fd;
  std::string received;
  Clock::time_point deadline;
  bool finished = false;
};

bool set_flags(int fd, int status_flags) {
  const int current = ::fcntl(fd, F_GETFL);
  return current >= 0 && ::fcntl(fd, F_SETFL, current | status_flags) == 0 &&
         ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

Descriptor accept_nonblocking(int listening_fd) {
#ifdef __linux__
  return Descriptor(::accept4(listening_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
#else
  Descriptor fd(::accept(listening_fd, nullptr, nullptr));
  if (fd.valid() && !set_flags(fd.get(), O_NONBLOCK)) return Descriptor();
  return fd;
#endif
}

int poll_timeout(const std::vector<Client>& clients, std::optional<Clock::time_point> accept_resume,
                 Clock::time_point now) {
  std::optional<Clock::time_point> earliest = accept_resume;
  for (const Client& client : clients) {
    if (!earliest || client.deadline < *earliest) earliest = client.deadline;
  }
  if (!earliest) return -1;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*earliest - now).count();
  return static_cast<int>(std::clamp<decltype(wait)>(wait, 0, 60'000));
}

}  // namespace

Result<std::unique_ptr<Listener>> Listener::start(PublishedSocket socket, Handler handler, Limits limits) {
  if (!set_flags(socket.fd(), O_NONBLOCK)) return system_error("cannot configure the instance socket", errno);
  std::array<int, 2> wake{-1, -1};
  if (::pipe(wake.data()) != 0) return system_error("cannot create the listener's wake-up pipe", errno);
  Descriptor wake_read(wake[0]);
  Descriptor wake_write(wake[1]);
  if (!set_flags(wake_read.get(), O_NONBLOCK) || !set_flags(wake_write.get(), O_NONBLOCK)) {
    return system_error("cannot configure the listener's wake-up pipe", errno);
  }
  std::unique_ptr<Listener> listener(new Listener(std::move(socket), std::move(wake_read),
                                                  std::move(wake_write), std::move(handler), limits));
  try {
    listener->thread_ = std::thread([raw = listener.get()] { raw->serve(); });
  } catch (const std::system_error& error) {
    return make_error(std::string("cannot start the listener's thread: ") + error.what());
  }
  return listener;
}

Listener::Listener(PublishedSocket socket, Descriptor wake_read, Descriptor wake_write, Handler handler,
                   Limits limits)
    : socket_(std::move(socket)),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)),
      handler_(std::move(handler)),
      limits_(limits) {}

Listener::~Listener() {
  // Later launches first stop finding this instance, so none queues behind a thread that
  // no longer reads; one that connected already is reset when the socket closes, and tries
  // again.
  socket_.unpublish();
  if (thread_.joinable()) {
    const char stop = 1;
    while (::write(wake_write_.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
}

void Listener::serve() {
  std::vector<Client> clients;
  std::vector<pollfd> watched;
  std::optional<Clock::time_point> accept_resume;

  const auto read_from = [&](Client& client) {
    const Result<bool> ended =
        posix::read_available(client.fd.get(), client.received, limits_.max_message_bytes);
    // A failed read or a message over the bound ends the client unheard.
    if (ended && !*ended) return;
    client.finished = true;
    if (!ended) return;
    std::optional<HandOff> hand_off = decode_message(client.received);
    if (!hand_off || !handler_) return;
    // The handler is the application's: whatever it throws must not end this thread.
    call_guarded("the hand-off handler", [&] { handler_(std::move(*hand_off)); });
  };

  const auto accept_pending = [&](Clock::time_point now) {
    while (clients.size() < limits_.max_clients) {
      Descriptor fd = accept_nonblocking(socket_.fd());
      if (!fd.valid()) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          accept_resume = now + kAcceptBackoff;
        }
        return;
      }
      // Only launches of this user may reach the application.
      if (peer_uid(fd.get()) != ::geteuid()) continue;
      clients.push_back(Client{std::move(fd), {}, now + limits_.read_timeout});
    }
  };

  // A client whose first bytes are read can no longer be refused: its launch sees only the
  // close, which it takes for the message's receipt, so such a message is read to its end.
  // The others are closed unread, which tells their launches that nobody took them.
  const auto finish_begun = [&] {
    const Clock::time_point until = Clock::now() + kLastReadBound;
    for (Client& client : clients) {
      while (!client.received.empty() && !client.finished) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        pollfd readable{client.fd.get(), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
        read_from(client);
      }
    }
  };

  while (true) {
    Clock::time_point now = Clock::now();
    std::erase_if(clients, [now](const Client& client) { return client.deadline <= now; });
    if (accept_resume && *accept_resume <= now) accept_resume.reset();

    watched.clear();
    watched.push_back(pollfd{wake_read_.get(), POLLIN, 0});
    const bool accepting = clients.size() < limits_.max_clients && !accept_resume;
    // poll skips a negative descriptor, which keeps the indexes of the clients fixed.
    watched.push_back(pollfd{accepting ? socket_.fd() : -1, POLLIN, 0});
    for (const Client& client : clients)
      watched.push_back(pollfd{client.fd.get(), POLLIN, 0});

    const int ready = ::poll(watched.data(), watched.size(), poll_timeout(clients, accept_resume, now));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[0].revents != 0) {
      finish_begun();
      return;
    }

    for (std::size_t index = 0; index < clients.size(); ++index) {
      if (watched[index + 2].revents != 0) read_from(clients[index]);
    }
    std::erase_if(clients, [](const Client& client) { return client.finished; });
    if ((watched[1].revents & POLLIN) != 0) accept_pending(Clock::now());
  }
}

}  // namespace shell::single_instance
