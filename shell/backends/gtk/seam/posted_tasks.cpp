#include "seam/posted_tasks.hpp"

#include <utility>

#include "process/exception_wall.hpp"

namespace shell::gtk {

PostedTasks::~PostedTasks() {
  // Under the lock, as another thread may still be posting.
  const std::scoped_lock lock(mutex_);
  drain_source_.reset();
}

void PostedTasks::post(std::function<void()> task) {
  const std::scoped_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  // One wake-up per batch: later posts join the queue the pending wake-up will drain.
  if (!drain_source_) {
    drain_source_ = attach_source(g_idle_source_new(), G_PRIORITY_DEFAULT, &PostedTasks::drain, this);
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
    drain_source_.reset();
  }
  for (auto& task : batch) {
    call_guarded("a posted task", task);
  }
}

}  // namespace shell::gtk
