#include "shell/launch_at_login.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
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

// The session that runs the entry at login looks programs up in the same PATH as the
// sessions the user starts programs from; without one, in the usual folders.
std::string_view search_path() {
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
  return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

// An autostart entry holds a few short lines; a larger file is not one of ours.
constexpr std::size_t kMaxEntryBytes = std::size_t{64} * 1024;

}  // namespace

struct LaunchAtLogin::State {
  Mechanism mechanism;
  std::vector<std::string> arguments;
  std::string item_name;
  std::string executable_path;
  std::string icon_name;
  std::string command;

  // The program as the login item names it: the installed command where PATH leads it here.
  [[nodiscard]] std::string program() const {
    if (!command.empty() && command.find('/') == std::string::npos &&
        login_item::resolved_program(command, search_path()) == executable_path) {
      return command;
    }
    return executable_path;
  }

  [[nodiscard]] Status write(login_item::SessionChoice choice) const;
  void repair_stale_entry() const;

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
                                           {},
                                           std::move(settings.command)})) {}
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
  if (state_->mechanism == Mechanism::xdg_autostart) state_->repair_stale_entry();
  return {};
}

// A session logs a failed start at every login for an entry whose program is gone, as
// after the package was removed and installed again elsewhere, or a copy was moved. The
// repair is silent, as every other operation on the login item is.
void LaunchAtLogin::State::repair_stale_entry() const {
  const Result<LoginItemFile> file = this->file();
  if (!file) return;
  const Result<std::string> text = posix::read_regular_file(file->path(), kMaxEntryBytes);
  if (!text) return;
  const std::optional<login_item::AutostartEntry> entry = login_item::read_xdg_autostart(*text);
  if (!entry || login_item::resolved_program(entry->program, search_path())) return;
  static_cast<void>(write(entry->choice));
}

Result<bool> LaunchAtLogin::is_enabled() const {
  const LoginItemFile file = SHELL_TRY(state_->file());
  struct stat found {};
  if (lstat(file.path().c_str(), &found) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return system_error("cannot look for " + file.path(), errno);
}

Status LaunchAtLogin::enable() const {
  return state_->write({});
}

Status LaunchAtLogin::State::write(login_item::SessionChoice choice) const {
  SHELL_TRY(check_executable(executable_path));
  std::vector<std::string> program_arguments{mechanism == Mechanism::launch_agent ? executable_path
                                                                                  : program()};
  program_arguments.insert(program_arguments.end(), arguments.begin(), arguments.end());
  for (const std::string& argument : program_arguments) {
    if (!login_item::is_plain_text(argument))
      return make_error("a program argument cannot be written in the login item");
  }
  const LoginItemFile item = SHELL_TRY(file());
  SHELL_TRY(posix::ensure_folder(item.folder, item.parents));
  const std::string text =
      mechanism == Mechanism::launch_agent
          ? login_item::launch_agent_text(item_name, program_arguments)
          : login_item::xdg_autostart_text(item_name, icon_name, program_arguments, choice);
  return posix::replace_file(item.path(), text, 0666);
}

Status LaunchAtLogin::disable() const {
  const LoginItemFile file = SHELL_TRY(state_->file());
  if (unlink(file.path().c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return {};
  return system_error("cannot remove " + file.path(), errno);
}

}  // namespace shell
