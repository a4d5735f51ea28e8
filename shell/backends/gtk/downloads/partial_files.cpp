#include "downloads/partial_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <glib.h>

#include "downloads/partial_file_names.hpp"

namespace shell::gtk {
namespace {

constexpr mode_t kNewFile = 0666;  // reduced by the file-creation mask, as any program's
constexpr int kAttempts = 100;
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string random_letters() {
  std::string letters;
  for (int i = 0; i < 6; ++i) {
    letters +=
        kLetters[static_cast<std::size_t>(g_random_int_range(0, static_cast<gint32>(kLetters.size())))];
  }
  return letters;
}

// An unnamed file in the folder, locked, then linked in under a free name: no other process
// ever sees it unlocked. Needs a file system with unnamed files and /proc.
int create_locked_then_named(const std::string& folder, const std::string& name, std::string& path) {
  const int file = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFile);
  if (file < 0) return -1;
  if (::flock(file, LOCK_EX) == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    for (int i = 0; i < kAttempts; ++i) {
      std::string candidate = folder + "/" + partial_file_name(name, random_letters());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        path = std::move(candidate);
        return file;
      }
      if (errno != EEXIST) break;
    }
  }
  const int error = errno;
  ::close(file);
  errno = error;
  return -1;
}

// Elsewhere the file is named first and locked at once; a cleaner in another process would
// have to look in between two calls to take it for abandoned.
int create_named_then_locked(const std::string& folder, const std::string& name, std::string& path) {
  std::string name_template = folder + "/" + partial_file_name(name, "XXXXXX");
  const int file = g_mkstemp_full(name_template.data(), O_RDWR | O_CLOEXEC, kNewFile);
  if (file < 0) return -1;
  if (::flock(file, LOCK_EX) != 0) {
    const int error = errno;
    ::unlink(name_template.c_str());
    ::close(file);
    errno = error;
    return -1;
  }
  path = std::move(name_template);
  return file;
}

bool is_own_regular_file(const struct stat& seen) {
  return S_ISREG(seen.st_mode) && seen.st_uid == ::geteuid();
}

// Removes `entry` of the folder when it is a regular file of the user's.
void remove_own_file(int folder, const std::string& entry) {
  struct stat seen {};
  if (::fstatat(folder, entry.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 && is_own_regular_file(seen)) {
    ::unlinkat(folder, entry.c_str(), 0);
  }
}

void remove_if_abandoned(int folder, const std::string& entry) {
  const int file = ::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return;
  struct stat seen {};
  struct stat now {};
  // Empty: WebKit puts the data in its place only as the download ends, just before the
  // running program renames it. Still the same file under that name once locked: it may
  // have been replaced meanwhile.
  if (::fstat(file, &seen) == 0 && is_own_regular_file(seen) && seen.st_size == 0 &&
      ::flock(file, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == seen.st_dev &&
      now.st_ino == seen.st_ino) {
    remove_own_file(folder, entry + std::string(kWebKitSuffix));
    ::unlinkat(folder, entry.c_str(), 0);
  }
  ::close(file);
}

}  // namespace

int create_partial_file(const std::string& folder, const std::string& name, std::string& path) {
  const int file = create_locked_then_named(folder, name, path);
  return file >= 0 ? file : create_named_then_locked(folder, name, path);
}

void remove_abandoned_partial_files(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;  // no folder, nothing left in it
  std::vector<std::string> partial;
  std::vector<std::string> data;  // WebKit's, named after a partial file
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::string name = entry.path().filename().string();
    if (is_partial_file_name(name)) {
      partial.push_back(std::move(name));
    } else if (name.ends_with(kWebKitSuffix) &&
               is_partial_file_name(std::string_view(name).substr(0, name.size() - kWebKitSuffix.size()))) {
      data.push_back(std::move(name));
    }
  }
  for (const std::string& entry : partial)
    remove_if_abandoned(descriptor, entry);
  // Data whose partial file is gone belongs to no download: a running one keeps its
  // partial file until the data takes its place.
  for (const std::string& entry : data) {
    const std::string owner = entry.substr(0, entry.size() - kWebKitSuffix.size());
    struct stat seen {};
    if (::fstatat(descriptor, owner.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      remove_own_file(descriptor, entry);
    }
  }
  ::close(descriptor);
}

}  // namespace shell::gtk
