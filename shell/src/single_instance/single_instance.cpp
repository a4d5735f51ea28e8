#include "shell/single_instance.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bus_start.hpp"
#include "instance_guard.hpp"
#include "listener.hpp"
#include "protocol.hpp"
#include "shell/app.hpp"
#include "shell/deep_links.hpp"
#include "socket_place.hpp"

namespace shell {

struct SingleInstance::State {
  SecondLaunchCallback callback;
  // Claimed in assemble, served from start on.
  std::optional<single_instance::PublishedSocket> socket;
  std::unique_ptr<single_instance::Listener> listener;
  std::string program;  // this process's program path, which stands first in a hand-off
  // The application as launcher requests reach it; let go at exit, since the platform,
  // which holds the requests' handler, outlives the application.
  std::shared_ptr<std::optional<AppHandle>> launcher_app;
};

SingleInstance::SingleInstance(SecondLaunchCallback callback)
    : state_(std::make_unique<State>(State{std::move(callback), std::nullopt, nullptr, {}, nullptr})) {}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept = default;

SingleInstance::~SingleInstance() = default;

std::string SingleInstance::socket_path(std::string_view identifier) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read while the process has one thread
  return single_instance::instance_socket_path(identifier, std::getenv("XDG_RUNTIME_DIR"));
}

namespace {

// The session bus gives a service it starts 25 s to take its name.
constexpr std::chrono::milliseconds kBusRequestWait{20000};

// Programs this process starts must not pass for a copy the bus started, so the mark goes
// once read.
bool started_for_a_bus_request(const LaunchContext& launch) {
  const bool started = single_instance::started_for_a_bus_request(launch.arguments.size());
  ::unsetenv(single_instance::kBusStarterVariable);  // NOLINT(concurrency-mt-unsafe): while the process has
                                                     // one thread
  return started;
}

}  // namespace

Status SingleInstance::assemble(const AssemblyContext& context) {
  // A copy started for a bus request while an instance runs finds that instance still
  // starting, before it has taken the name. The request, with its links and activation
  // token, waits at the bus for the name's owner, so the copy hands over nothing: it sends an
  // empty message, which the instance reads only once it holds the name (see start), and
  // leaves after that: a bus may fail a request when the process it started ends first.
  const bool for_the_bus = started_for_a_bus_request(context.launch);
  const std::string message = for_the_bus ? std::string()
                                          : single_instance::encode_message(context.launch.working_directory,
                                                                            context.launch.arguments);
  single_instance::GuardOutcome outcome = single_instance::Guard::acquire(
      socket_path(context.config.identifier), message,
      for_the_bus ? std::optional<std::chrono::milliseconds>(kBusRequestWait) : std::nullopt);
  switch (outcome.kind) {
    case single_instance::GuardOutcome::Kind::handed_off:
      // The running instance has the message; this process must not get any further.
      (void)std::fflush(nullptr);
      ::_exit(0);
    case single_instance::GuardOutcome::Kind::listening:
      state_->socket = std::move(outcome.socket);
      if (!context.launch.arguments.empty()) state_->program = context.launch.arguments.front();
      break;
    case single_instance::GuardOutcome::Kind::inactive:
      if (outcome.notice) (void)std::fprintf(stderr, "%s\n", outcome.notice->c_str());
      break;
  }
  return {};
}

namespace {

// On the main thread, once per later launch. Links of the application's schemes make the
// launch a link event, and the link handling alone decides what comes forward; any other
// launch reaches the application's callback.
void hand_over(const AppHandle& app, const SecondLaunchCallback& callback,
               single_instance::HandOff hand_off) {
  // Without the deep-link facility no scheme is claimed, and every launch is a plain one.
  if (auto* links = app.find_facility<DeepLinks>(); links != nullptr && hand_off.arguments.size() > 1) {
    // The program path is never a link, as at the first launch.
    const std::vector<std::string> urls(hand_off.arguments.begin() + 1, hand_off.arguments.end());
    if (links->deliver(urls)) return;
  }
  if (callback) callback(app, std::move(hand_off.arguments), std::move(hand_off.working_directory));
}

// Launchers that start the application through the desktop's activation service reach the
// running instance there, with its links and the launch's activation token, instead of
// through a second process; the socket's message stays what every copy of the application
// speaks. A request is handed over as a later launch with its links for arguments.
void offer_to_launchers(const std::shared_ptr<std::optional<AppHandle>>& holder,
                        const SecondLaunchCallback& callback, const std::string& program) {
  const AppHandle& app = **holder;
  auto activated = [holder, callback, program](platform::ActivationRequest request) {
    if (!holder->has_value()) return;
    single_instance::HandOff hand_off;
    hand_off.arguments.reserve(request.uris.size() + 1);
    hand_off.arguments.push_back(program);
    for (std::string& uri : request.uris)
      hand_off.arguments.push_back(std::move(uri));
    hand_over(**holder, callback, std::move(hand_off));
  };
  // Without the service, launchers start a second process, which the socket serves.
  static_cast<void>(app.platform().offer_activation(app.config().identifier, std::move(activated)));
}

}  // namespace

void SingleInstance::start(const AppHandle& app) {
  if (!state_->socket) return;
  // The name first, the socket after: a copy that the bus started for a request leaves once
  // the socket has read it, and the bus must have the name's owner by then.
  state_->launcher_app = std::make_shared<std::optional<AppHandle>>(app);
  offer_to_launchers(state_->launcher_app, state_->callback, state_->program);
  // The listener's thread posts straight to the platform, which outlives this facility, and
  // never takes hold of the application: so it can never be the one that ends it.
  platform::Platform& platform = app.platform();
  auto handler = [&platform, callback = state_->callback, app](single_instance::HandOff hand_off) {
    // What the handling throws stops at the wall around every posted task.
    platform.post([app, callback, hand_off = std::move(hand_off)]() mutable {
      hand_over(app, callback, std::move(hand_off));
    });
  };
  auto listener = single_instance::Listener::start(std::move(*state_->socket), std::move(handler));
  state_->socket.reset();
  // A listener that cannot start takes the socket file with it, so later launches start on
  // their own instead of queueing behind nobody.
  if (listener) state_->listener = std::move(*listener);
}

void SingleInstance::exiting(const AppHandle& /*app*/) {
  if (state_->launcher_app) state_->launcher_app->reset();
  state_->listener.reset();
  state_->socket.reset();
}

}  // namespace shell
