#include "shell/launch_at_login.hpp"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "launch_agent.hpp"
#include "plain_text.hpp"
#include "posix/files.hpp"
#include "shell/app.hpp"
#include "xdg_autostart.hpp"

namespace shell {
namespace {

using login_item::LoginItemFile;

LaunchAtLogin::Mechanism platform_mechanism(LaunchAtLogin::Mechanism chosen) {
  if (chosen != LaunchAtLogin::Mechanism::native) return chosen;
#ifdef __APPLE__
  return LaunchAtLogin::Mechanism::launch_agent;
#else
  return LaunchAtLogin::Mechanism::xdg_autostart;
#endif
}

// The name becomes a file name and a label the system shows, so it is one line of text
// without folder separators.
Status check_name(std::string_view name) {
  if (name.empty()) return make_error("the login item has no name");
  const bool has_control = std::any_of(
      name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  if (has_control || name.find('/') != std::string_view::npos || !login_item::is_plain_text(name)) {
    return make_error("the login item's name cannot name a file");
  }
  return {};
}

Status check_executable(const std::string& path) {
  if (path.empty()) return make_error("the executable's path is unknown");
  if (path.front() != '/') return make_error("the executable's path is not absolute: " + path);
  struct stat found {};
  if (stat(path.c_str(), &found) != 0) return system_error("no executable at " + path, errno);
  return {};
}

}  // namespace

struct LaunchAtLogin::State {
  Mechanism mechanism;
  std::vector<std::string> arguments;
  std::string item_name;
  std::string executable_path;
  std::string icon_name;

  [[nodiscard]] Result<LoginItemFile> file() const {
    return mechanism == Mechanism::launch_agent ? login_item::launch_agent_file(item_name)
                                                : login_item::xdg_autostart_file(item_name);
  }
};

LaunchAtLogin::LaunchAtLogin(Settings settings)
    : state_(std::make_unique<State>(State{platform_mechanism(settings.mechanism),
                                           std::move(settings.arguments),
                                           std::move(settings.name),
                                           {},
                                           {}})) {}
// The base holds no state, and forbids copies, so it is made afresh.
LaunchAtLogin::LaunchAtLogin(LaunchAtLogin&& other) noexcept : state_(std::move(other.state_)) {}
LaunchAtLogin::~LaunchAtLogin() = default;

Status LaunchAtLogin::assemble(const AssemblyContext& context) {
  if (context.launch.executable_path.empty()) return make_error("the executable's path is unknown");
  if (state_->item_name.empty()) state_->item_name = context.config.product_name;
  SHELL_TRY(check_name(state_->item_name));
  state_->executable_path = context.launch.executable_path;
  // Writers killed in earlier runs between creating and renaming their file left it behind.
  if (const Result<LoginItemFile> file = state_->file()) posix::remove_stale_temporaries(file->path());
  // Installed icons are named after the application identifier, as its desktop entry is.
  state_->icon_name = context.config.identifier;
  return {};
}

Result<bool> LaunchAtLogin::is_enabled() const {
  const LoginItemFile file = SHELL_TRY(state_->file());
  struct stat found {};
  if (lstat(file.path().c_str(), &found) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return system_error("cannot look for " + file.path(), errno);
}

Status LaunchAtLogin::enable() const {
  SHELL_TRY(check_executable(state_->executable_path));
  std::vector<std::string> program_arguments{state_->executable_path};
  program_arguments.insert(program_arguments.end(), state_->arguments.begin(), state_->arguments.end());
  for (const std::string& argument : program_arguments) {
    if (!login_item::is_plain_text(argument))
      return make_error("a program argument cannot be written in the login item");
  }
  const LoginItemFile file = SHELL_TRY(state_->file());
  SHELL_TRY(posix::ensure_folder(file.folder, file.parents));
  const std::string text =
      state_->mechanism == Mechanism::launch_agent
          ? login_item::launch_agent_text(state_->item_name, program_arguments)
          : login_item::xdg_autostart_text(state_->item_name, state_->icon_name, program_arguments);
  return posix::replace_file(file.path(), text, 0666);
}

Status LaunchAtLogin::disable() const {
  const LoginItemFile file = SHELL_TRY(state_->file());
  if (unlink(file.path().c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return {};
  return system_error("cannot remove " + file.path(), errno);
}

}  // namespace shell
