/*
 * Opens, reads, renames and replaces files and makes folders through POSIX calls. A replacement
 * clears the leftovers of ended writers, then creates a temporary file, fills and flushes it,
 * closes it, renames it and flushes the folder, in that order. The process number in the
 * temporary's name links writing with cleaning up: the writer puts it there, and a later cleanup
 * parses it back to ask whether that process still exists. The one state shared between calls is
 * an atomic counter.
 */
#include "files.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io.hpp"

namespace shell::posix {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporarySuffix = ".tmp";

// Hidden, and with an extension that no reader of the shell's files picks up.
std::string temporary_prefix(const fs::path& file) {
  return "." + file.filename().string() + ".";
}

fs::path temporary_beside(const fs::path& file) {
  // The process number keeps names of different processes apart, the counter those of threads and
  // repeated calls within one.
  static std::atomic<unsigned> serial{0};
  return file.parent_path() / (temporary_prefix(file) + std::to_string(::getpid()) + "-" +
                               std::to_string(serial++) + std::string(kTemporarySuffix));
}

// The writer named by "PID-SERIAL", when the text is one.
std::optional<pid_t> writer_of(std::string_view middle) {
  const std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  pid_t pid = 0;
  const std::string_view digits = middle.substr(0, dash);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // "412-0" gives 412, while "41x-0" stops before the dash and is refused. Zero and negative
  // numbers must not pass, since kill would take them for process groups.
  if (error != std::errc{} || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Only a process that certainly does not exist has given up its file: another user's
// process answers EPERM and counts as running.
bool has_ended(pid_t pid) {
  // Signal 0 delivers nothing and only tests whether the process exists.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

Status make_one(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return {};
  return system_error("cannot create the folder " + folder.string(), errno);
}

Status fill(const Descriptor& descriptor, std::string_view content) {
  SHELL_TRY(write_all(descriptor.get(), content));
  if (::fsync(descriptor.get()) != 0) return system_error("cannot flush to the disk", errno);
  return {};
}

// Some file systems cannot flush a folder, and the new file is in place either way.
void flush_folder(const fs::path& folder) {
  Result<Descriptor> descriptor = open_file(folder, O_RDONLY | O_DIRECTORY);
  if (descriptor) ::fsync(descriptor->get());
}

// A rename that `to` stopped by existing failed for no fault: that name is taken.
Result<bool> taken_or_failed(int code, const fs::path& from, const fs::path& to) {
  if (code == EEXIST) return false;
  return system_error("cannot rename " + from.string() + " to " + to.string(), code);
}

}  // namespace

Result<Descriptor> open_file(const fs::path& path, int flags, mode_t mode) {
  Descriptor descriptor(::open(path.c_str(), flags | O_CLOEXEC, mode));
  if (!descriptor.valid()) return system_error("cannot open " + path.string(), errno);
  return descriptor;
}

Status ensure_folder(const fs::path& folder, MissingParents parents) {
  if (parents == MissingParents::create) {
    fs::path partial;
    // For "/a/b/c" this makes "/a" and then "/a/b", skipping the root; the call after the loop
    // makes "/a/b/c" itself.
    for (const fs::path& part : folder.parent_path()) {
      partial /= part;
      if (partial != partial.root_path()) SHELL_TRY(make_one(partial));
    }
  }
  return make_one(folder);
}

Result<std::string> read_regular_file(const fs::path& file, std::size_t limit) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The type is then checked on the descriptor, so the
  // file inspected is the file read.
  const Descriptor descriptor = SHELL_TRY(open_file(file, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) return system_error("cannot inspect " + file.string(), errno);
  if (S_ISDIR(status.st_mode)) return system_error("cannot read " + file.string(), EISDIR);
  if (!S_ISREG(status.st_mode))
    return make_error(ErrorKind::invalid_data, file.string() + " is not a regular file");
  Result<std::string> content = read_bounded(descriptor.get(), limit);
  if (!content) return std::move(content).error().with_context(file.string());
  return content;
}

Status replace_file(const fs::path& file, std::string_view content, mode_t mode) {
  remove_stale_temporaries(file);
  const auto failed = [&file](Error error) {
    return std::move(error).with_context("cannot replace " + file.string());
  };
  fs::path temporary;
  Descriptor descriptor;
  // O_EXCL refuses a name that exists, even as a link; the loop then takes the next serial, and
  // any other error ends it.
  while (!descriptor.valid()) {
    temporary = temporary_beside(file);
    descriptor = Descriptor(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!descriptor.valid() && errno != EEXIST)
      return failed(system_error("cannot create a file beside it", errno));
  }
  Status written = fill(descriptor, content);
  // Closing can still report a failed write, so it comes before the rename, while the old file is
  // untouched.
  if (written) written = descriptor.close();
  if (written && ::rename(temporary.c_str(), file.c_str()) != 0) {
    written = system_error("cannot rename the new file over it", errno);
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return failed(std::move(written).error());
  }
  flush_folder(file.parent_path());
  return {};
}

Result<bool> rename_without_replacing(const fs::path& from, const fs::path& to) {
#ifdef __linux__
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS means that the file system or kernel lacks this kind of rename, and the hard
  // link below is tried; other errors are final.
  if (errno != EINVAL && errno != ENOSYS) return taken_or_failed(errno, from, to);
#endif
  // link fails with EEXIST when the name is taken, so it never replaces anything. Until the
  // unlink, both names lead to the same file.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  return taken_or_failed(errno, from, to);
}

void remove_stale_temporaries(const fs::path& file) {
  const std::string prefix = temporary_prefix(file);
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) continue;
    // For a file named "a", ".a.412-0.tmp" has 12 characters; less 3 for the prefix and 4 for the
    // suffix, "412-0" remains.
    const std::string_view middle =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - kTemporarySuffix.size());
    const std::optional<pid_t> writer = writer_of(middle);
    // A name without a readable process number stays, and so does a temporary that another thread
    // of this process is still filling.
    if (writer && has_ended(*writer)) ::unlink(entry.path().c_str());
  }
}

}  // namespace shell::posix
