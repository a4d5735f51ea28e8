#pragma once

// One running instance per user. The first process listens on a local socket; a later one
// hands its working folder and arguments over and exits with status 0 before any toolkit
// is loaded.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facility.hpp"

namespace shell {

// Called in the running instance, on the guard's listening thread, for each later launch.
using SecondLaunchCallback =
    std::function<void(const AppHandle& app, std::vector<std::string> arguments, std::string working_directory)>;

class SingleInstance final : public Facility {
 public:
  explicit SingleInstance(SecondLaunchCallback callback);
  SingleInstance(SingleInstance&&) noexcept;
  ~SingleInstance() override;

  [[nodiscard]] std::string_view name() const override { return "single-instance"; }
  Status assemble(const AssemblyContext& context) override;
  void start(const AppHandle& app) override;

  // "/tmp/" + the identifier with "." and "-" made "_" + "_si.sock".
  static std::string socket_path(std::string_view identifier);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace shell
