#pragma once

// The simulated event loop: a FIFO of posted tasks that any thread may feed, and a script
// of steps that run one at a time whenever the queue is empty. No timers, no real time:
// the only wait is the explicit one for tasks from other threads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace shell::sim::detail {

class EventLoop {
 public:
  EventLoop();

  // Any thread.
  void post(std::function<void()> task);
  [[nodiscard]] bool is_loop_thread() const;

  // Loop thread.
  void add_step(std::function<void()> step);
  // Calls `started`, then runs tasks and steps until quit() or until both run out, which
  // returns `script_ended`.
  int run(const std::function<void()>& started, int script_ended);
  void quit(int code);
  bool wait_for_foreign_posts(std::chrono::milliseconds timeout, std::size_t count);
  // A step that runs tasks, waiting for those of other threads, until `effect` holds, the
  // loop quits or `timeout` passes.
  void add_wait(std::function<bool()> effect, std::chrono::milliseconds timeout);

 private:
  std::optional<std::function<void()>> next_task();
  [[nodiscard]] bool quitting() const;

  mutable std::mutex mutex_;
  std::condition_variable foreign_posted_;
  std::deque<std::function<void()>> tasks_;
  std::size_t foreign_posts_ = 0;             // posted from other threads...
  std::size_t foreign_posts_waited_for_ = 0;  // ...and already claimed by a wait
  std::optional<int> quit_code_;

  // The thread that created the desktop until a loop runs, then the loop's.
  std::atomic<std::thread::id> loop_thread_;
  std::deque<std::function<void()>> steps_;
};

}  // namespace shell::sim::detail
