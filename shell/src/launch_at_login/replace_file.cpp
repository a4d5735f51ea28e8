#include "replace_file.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace shell::login_item {
namespace {

// Temporary files are named ".NAME.PID-SERIAL.tmp": hidden, and with an extension that no
// reader of launch agents or autostart entries picks up.
std::string temporary_prefix(const std::string& file_name) {
  return "." + file_name + ".";
}
constexpr std::string_view kTemporarySuffix = ".tmp";

std::string temporary_name(const std::string& file_name) {
  static std::atomic<unsigned> serial{0};
  return temporary_prefix(file_name) + std::to_string(getpid()) + "-" + std::to_string(serial++) +
         std::string(kTemporarySuffix);
}

bool process_is_gone(std::string_view pid_text) {
  char* end = nullptr;
  const std::string digits(pid_text);
  const long pid = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || pid <= 0) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A writer killed between creating its temporary file and renaming it leaves that file
// behind; the next write removes those of writers that no longer run.
void remove_abandoned_temporaries(const std::string& folder, const std::string& file_name) {
  const std::string prefix = temporary_prefix(file_name);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) continue;
    const std::string_view middle =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - kTemporarySuffix.size());
    const std::size_t dash = middle.find('-');
    if (dash != std::string_view::npos && process_is_gone(middle.substr(0, dash))) {
      unlink(entry.path().c_str());
    }
  }
}

Status write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(descriptor, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_error("cannot write the file", errno);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status fill_and_close(int descriptor, std::string_view text) {
  Status filled = write_all(descriptor, text);
  if (filled && fsync(descriptor) != 0) filled = system_error("cannot flush the file to disk", errno);
  if (close(descriptor) != 0 && filled) filled = system_error("cannot close the file", errno);
  return filled;
}

// The rename itself reaches the disk only with its folder; some file systems cannot flush a
// folder, and the new file is in place either way, so this is done on a best-effort basis.
void flush_folder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

Status replace_file(const std::string& folder, const std::string& file_name, std::string_view text) {
  remove_abandoned_temporaries(folder, file_name);
  std::string temporary;
  int descriptor = -1;
  while (descriptor < 0) {
    temporary = folder + "/" + temporary_name(file_name);
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return system_error("cannot create a file in " + folder, errno);
  }
  Status written = fill_and_close(descriptor, text);
  const std::string target = folder + "/" + file_name;
  if (written && rename(temporary.c_str(), target.c_str()) != 0) {
    written = system_error("cannot put the file in place at " + target, errno);
  }
  if (!written) {
    unlink(temporary.c_str());
    return written;
  }
  flush_folder(folder);
  return {};
}

}  // namespace shell::login_item
