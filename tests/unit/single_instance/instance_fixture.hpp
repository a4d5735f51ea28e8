#pragma once

// What the socket tests share: a socket path of their own per test, a handler that
// collects what the listener delivers, and a count of this process's open descriptors.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listener.hpp"
#include "protocol.hpp"

namespace shell::single_instance::testing {

// Collects hand-offs from the listener's thread for the test's thread to wait on.
class Inbox {
 public:
  Listener::Handler handler();
  // Waits until `count` hand-offs have arrived (or a generous limit passed) and returns all.
  std::vector<HandOff> wait_for(std::size_t count);
  // Everything so far, waiting a short while for stragglers that should not exist.
  std::vector<HandOff> settle();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<HandOff> received_;
};

std::size_t open_descriptor_count();

class InstanceSocketTest : public ::testing::Test {
 protected:
  InstanceSocketTest();
  ~InstanceSocketTest() override;

  // Claims the path and starts serving it into inbox_.
  std::unique_ptr<Listener> serve(Listener::Limits limits = {});

  const std::string path_;
  Inbox inbox_;
};

}  // namespace shell::single_instance::testing
