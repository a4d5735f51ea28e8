#include "shell/single_instance.hpp"

#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>

#include "guard.hpp"
#include "listener.hpp"
#include "protocol.hpp"
#include "shell/app.hpp"
#include "shell/deep_links.hpp"

namespace shell {

struct SingleInstance::State {
  SecondLaunchCallback callback;
  // Claimed in assemble, served from start on.
  std::optional<single_instance::PublishedSocket> socket;
  std::unique_ptr<single_instance::Listener> listener;
};

SingleInstance::SingleInstance(SecondLaunchCallback callback)
    : state_(std::make_unique<State>(State{std::move(callback), std::nullopt, nullptr})) {}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept = default;

SingleInstance::~SingleInstance() = default;

std::string SingleInstance::socket_path(std::string_view identifier) {
  return single_instance::socket_path_for(identifier);
}

Status SingleInstance::assemble(const AssemblyContext& context) {
  const std::string message =
      single_instance::encode_message(context.launch.working_directory, context.launch.arguments);
  single_instance::GuardOutcome outcome =
      single_instance::Guard::acquire(socket_path(context.config.identifier), message);
  switch (outcome.kind) {
    case single_instance::GuardOutcome::Kind::handed_off:
      // The running instance has the message; this process must not get any further.
      (void)std::fflush(nullptr);
      ::_exit(0);
    case single_instance::GuardOutcome::Kind::listening:
      state_->socket = std::move(outcome.socket);
      break;
    case single_instance::GuardOutcome::Kind::inactive:
      break;
  }
  return {};
}

void SingleInstance::start(const AppHandle& app) {
  if (!state_->socket) return;
  auto handler = [callback = state_->callback, app](single_instance::HandOff hand_off) {
    if (callback) callback(app, hand_off.arguments, hand_off.working_directory);
    app.post([app, arguments = std::move(hand_off.arguments)] {
      if (auto* links = app.facility<DeepLinks>()) links->deliver(arguments);
    });
  };
  auto listener = single_instance::Listener::start(std::move(*state_->socket), std::move(handler));
  state_->socket.reset();
  // A listener that cannot start takes the socket file with it, so later launches start on
  // their own instead of queueing behind nobody.
  if (listener) state_->listener = std::move(*listener);
}

void SingleInstance::exiting(const AppHandle& /*app*/) {
  state_->listener.reset();
  state_->socket.reset();
}

}  // namespace shell
