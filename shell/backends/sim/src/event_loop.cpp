/*
 * Runs posted tasks and scripted steps on one thread, draining the tasks before each step. The
 * mutex guards the task queue, the quit code and the counters of foreign posts; the steps have no
 * lock because only the loop thread touches them. Tasks are taken out under the lock but run
 * outside it, so they may post or quit.
 */
#include "event_loop.hpp"

#include <utility>

#include "process/exception_wall.hpp"

namespace shell::sim::detail {

EventLoop::EventLoop() : loop_thread_(std::this_thread::get_id()) {}

void EventLoop::post(std::function<void()> task) {
  const bool foreign = !is_loop_thread();
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (foreign) ++foreign_posts_;
  }
  // Only foreign posts notify: the loop thread cannot be asleep in a wait while it posts.
  if (foreign) foreign_posted_.notify_all();
}

bool EventLoop::is_loop_thread() const {
  return loop_thread_.load() == std::this_thread::get_id();
}

void EventLoop::add_step(std::function<void()> step) {
  steps_.push_back(std::move(step));
}

std::optional<std::function<void()>> EventLoop::next_task() {
  const std::lock_guard lock(mutex_);
  if (tasks_.empty()) return std::nullopt;
  std::function<void()> task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

bool EventLoop::quitting() const {
  const std::lock_guard lock(mutex_);
  return quit_code_.has_value();
}

void EventLoop::add_wait(std::function<bool()> effect, std::chrono::milliseconds timeout) {
  add_step([this, effect = std::move(effect), timeout] {
    // The timeout starts when the step runs, not when it is added. The effect is tested before
    // each task, so tasks left once it holds stay queued for run. A timeout just ends the step and
    // the script goes on.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!quitting() && !effect()) {
      if (auto task = next_task()) {
        call_guarded("a posted task", *task);
        continue;
      }
      std::unique_lock lock(mutex_);
      if (!foreign_posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return;
    }
  });
}

int EventLoop::run(const std::function<void()>& started, int script_ended) {
  loop_thread_.store(std::this_thread::get_id());
  {
    const std::lock_guard lock(mutex_);
    // Cleared before started is called, so a quit made from started still counts.
    quit_code_.reset();
  }
  started();
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (quit_code_) return *quit_code_;
    }
    if (auto task = next_task()) {
      call_guarded("a posted task", *task);
      continue;
    }
    if (steps_.empty()) return script_ended;
    // Popped before it runs, so that a step may append further steps.
    std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    step();
  }
}

void EventLoop::quit(int code) {
  const std::lock_guard lock(mutex_);
  quit_code_ = code;
}

bool EventLoop::wait_for_foreign_posts(std::chrono::milliseconds timeout, std::size_t count) {
  std::unique_lock lock(mutex_);
  // Only counts posts and runs none of them. With 5 posted, 2 claimed and a count of 2, it
  // succeeds and raises the claim to 4, leaving one for the next wait.
  const bool arrived = foreign_posted_.wait_for(
      lock, timeout, [&] { return foreign_posts_ - foreign_posts_waited_for_ >= count; });
  // A wait that timed out still claims what did arrive, so the next wait counts afresh.
  foreign_posts_waited_for_ = arrived ? foreign_posts_waited_for_ + count : foreign_posts_;
  return arrived;
}

}  // namespace shell::sim::detail
