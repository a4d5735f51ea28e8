#pragma once

// Work that other threads hand to the main loop, run there in the order it was posted.

#include <deque>
#include <functional>
#include <mutex>

#include <glib.h>

#include "platform/sources.hpp"

namespace shell::gtk {

class PostedTasks {
 public:
  PostedTasks() = default;
  ~PostedTasks();
  PostedTasks(const PostedTasks&) = delete;
  PostedTasks& operator=(const PostedTasks&) = delete;

  // From any thread.
  void post(std::function<void()> task);

 private:
  static gboolean drain(gpointer self);
  void run_batch();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  OwnedSource drain_source_;                 // guarded by mutex_
};

}  // namespace shell::gtk
