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
#include "scratch_folder.hpp"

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

// A socket bound at `path` and closed again: the file an instance leaves when it crashes.
void leave_stale_socket(const std::string& path);

// A fresh folder whose name needs quoting and UTF-8; its mode is the user's alone.
class TemporaryFolder : public test_support::ScratchFolder {
 public:
  TemporaryFolder() : ScratchFolder("dossier de test \xC3\xA9 ") {}
};

// Starts a helper program as a later launch would be started, in `folder`, with this
// process's environment and `environment` ("NAME=value") on top; returns its exit status.
int launch_helper(const std::string& folder, std::vector<std::string> arguments,
                  const std::vector<std::string>& environment = {});

// A listening socket standing in for a session bus, as far as a launch can tell who serves
// it: by this process, or by a child of its own that does nothing else. Its address, in the
// bus's form, goes in DBUS_STARTER_ADDRESS.
class StandInBus {
 public:
  enum class Server : bool { this_process, another_process };
  enum class Name : bool { file, abstract };
  explicit StandInBus(Server server, Name name = Name::file);
  StandInBus(const StandInBus&) = delete;
  StandInBus& operator=(const StandInBus&) = delete;
  ~StandInBus();
  [[nodiscard]] std::string address() const {
    return (abstract_ ? "unix:abstract=" : "unix:path=") + path_ + ",guid=0123456789abcdef";
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  // This process's listening socket; -1 when another process serves.
  [[nodiscard]] int descriptor() const { return listening_; }

 private:
  std::string path_;
  bool abstract_ = false;
  int listening_ = -1;  // this process's socket, when it serves
  pid_t server_ = -1;   // the child that serves otherwise
};

class InstanceSocketTest : public ::testing::Test {
 protected:
  InstanceSocketTest();
  ~InstanceSocketTest() override;

  // Claims `path` and starts serving it into inbox_.
  std::unique_ptr<Listener> serve_at(const std::string& path, Listener::Limits limits = {});

  // Claims the path and starts serving it into inbox_.
  std::unique_ptr<Listener> serve(Listener::Limits limits = {});

  const std::string identifier_;  // of this test's application
  const std::string path_;        // its socket while no runtime folder is set
  Inbox inbox_;
};

}  // namespace shell::single_instance::testing
