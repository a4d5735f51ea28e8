#pragma once

// One running instance per user. The first process listens on a local socket; a later one
// hands its working folder and arguments over and exits with status 0 before any toolkit
// is loaded. Only processes of the same user talk to each other, and a path that holds
// anything but this user's socket is left alone: the process then starts without the guard.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facility.hpp"

namespace shell {

// Called in the running instance, on the main thread, for each later launch whose arguments
// hold no link of the application's URL schemes; a launch that does is a link event instead.
using SecondLaunchCallback = std::function<void(const AppHandle& app, std::vector<std::string> arguments,
                                                std::string working_directory)>;

class SingleInstance final : public Facility {
 public:
  explicit SingleInstance(SecondLaunchCallback callback);
  SingleInstance(SingleInstance&& other) noexcept;
  ~SingleInstance() override;

  static constexpr std::string_view kName = "single-instance";
  [[nodiscard]] std::string_view name() const override { return kName; }
  // Hands off and ends the process, or claims the socket; connections that arrive before
  // start() wait in the socket's queue. A copy that the session bus started for a launcher's
  // request hands over nothing, since the request reaches the instance itself, and ends
  // once the instance has read its empty message.
  Status assemble(const AssemblyContext& context) override;
  // Offers the application to the desktop's launchers under its identifier; their requests
  // are handed over as later launches, with the links they open as the launch's arguments.
  // Then starts the listening thread, which hands each later launch to the main thread as
  // one task: the deep-link facility's link event or the callback.
  void start(const AppHandle& app) override;
  // Stops listening and removes the socket file while it is still this process's.
  void exiting(const AppHandle& app) override;

  // The socket's file name, the identifier with "." and "-" made "_" + "_si.sock", in the
  // session's runtime folder (XDG_RUNTIME_DIR) when only this user can write there, in /tmp
  // otherwise.
  static std::string socket_path(std::string_view identifier);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace shell
