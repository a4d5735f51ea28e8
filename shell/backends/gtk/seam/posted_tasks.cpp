#include "seam/posted_tasks.hpp"

#include <utility>

#include "process/exception_wall.hpp"

namespace shell::gtk {

PostedTasks::~PostedTasks() {
  const std::scoped_lock lock(mutex_);
  if (drain_source_ != 0) {
    g_source_remove(drain_source_);
  }
}

void PostedTasks::post(std::function<void()> task) {
  const std::scoped_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  // One wake-up per batch: later posts join the queue the pending wake-up will drain.
  if (drain_source_ == 0) {
    drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &PostedTasks::drain, this, nullptr);
  }
}

gboolean PostedTasks::drain(gpointer self) {
  static_cast<PostedTasks*>(self)->run_batch();
  return G_SOURCE_REMOVE;
}

void PostedTasks::run_batch() {
  std::deque<std::function<void()>> batch;
  {
    const std::scoped_lock lock(mutex_);
    batch.swap(tasks_);
    drain_source_ = 0;
  }
  for (auto& task : batch) {
    call_guarded("a posted task", task);
  }
}

}  // namespace shell::gtk
