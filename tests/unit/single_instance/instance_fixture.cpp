#include "instance_fixture.hpp"

#include <atomic>
#include <filesystem>
#include <unistd.h>

#include "guard.hpp"

namespace shell::single_instance::testing {

namespace {

constexpr std::chrono::seconds kPatience{10};

std::string unique_identifier() {
  static std::atomic<int> counter{0};
  return "uxa-si-test." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

}  // namespace

Listener::Handler Inbox::handler() {
  return [this](HandOff hand_off) {
    const std::lock_guard lock(mutex_);
    received_.push_back(std::move(hand_off));
    arrived_.notify_all();
  };
}

std::vector<HandOff> Inbox::wait_for(std::size_t count) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, kPatience, [&] { return received_.size() >= count; });
  return received_;
}

std::vector<HandOff> Inbox::settle() {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, std::chrono::milliseconds(200), [] { return false; });
  return received_;
}

std::size_t open_descriptor_count() {
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

InstanceSocketTest::InstanceSocketTest() : path_(socket_path_for(unique_identifier())) {}

InstanceSocketTest::~InstanceSocketTest() {
  ::unlink(path_.c_str());
}

std::unique_ptr<Listener> InstanceSocketTest::serve(Listener::Limits limits) {
  GuardOutcome outcome = Guard::acquire(path_, "");
  EXPECT_EQ(outcome.kind, GuardOutcome::Kind::listening);
  if (!outcome.socket) return nullptr;
  auto listener = Listener::start(std::move(*outcome.socket), inbox_.handler(), limits);
  EXPECT_TRUE(listener.has_value());
  return listener ? std::move(*listener) : nullptr;
}

}  // namespace shell::single_instance::testing
