#include "durable_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace shell::window_state {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  [[nodiscard]] int get() const { return descriptor_; }
  [[nodiscard]] bool is_open() const { return descriptor_ >= 0; }
  // Closing can report a write error the disk only noticed now; it must not be lost.
  bool close() { return ::close(std::exchange(descriptor_, -1)) == 0; }

 private:
  int descriptor_;
};

Error system_error(std::string_view what, const std::filesystem::path& path) {
  return make_error(std::string(what) + " " + path.string() + ": " +
                    std::error_code(errno, std::generic_category()).message());
}

bool write_all(int descriptor, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(descriptor, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself survive a power loss; the new content is already on the disk.
void flush_folder(const std::filesystem::path& folder) {
  FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.is_open()) ::fsync(descriptor.get());
}

}  // namespace

Result<std::string> read_bounded_file(const std::filesystem::path& file, std::size_t limit) {
  // Non-blocking so that a FIFO put in the file's place cannot hang the start.
  FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!descriptor.is_open()) return system_error("cannot open", file);
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) return system_error("cannot inspect", file);
  if (!S_ISREG(status.st_mode)) return make_error(file.string() + " is not a regular file");

  std::string content;
  std::vector<char> buffer(std::size_t{64} * 1024);
  while (true) {
    const ssize_t count = ::read(descriptor.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return system_error("cannot read", file);
    }
    if (count == 0) return content;
    content.append(buffer.data(), static_cast<std::size_t>(count));
    if (content.size() > limit) return make_error(file.string() + " is larger than expected");
  }
}

Status replace_file(const std::filesystem::path& file, std::string_view content) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code folder_error;
  std::filesystem::create_directories(folder, folder_error);
  if (folder_error) return make_error("cannot create " + folder.string() + ": " + folder_error.message());

  // A name of its own in the same folder, so that the rename stays on one file system and
  // never touches a file another writer is filling.
  std::string temporary_name = file.string() + ".XXXXXX";
  FileDescriptor descriptor(::mkostemp(temporary_name.data(), O_CLOEXEC));
  if (!descriptor.is_open()) return system_error("cannot create a file beside", file);
  const std::filesystem::path temporary(temporary_name);

  const bool written = write_all(descriptor.get(), content) && ::fsync(descriptor.get()) == 0;
  if (!written || !descriptor.close()) {
    Error error = system_error("cannot write", temporary);
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    Error error = system_error("cannot replace", file);
    ::unlink(temporary.c_str());
    return error;
  }
  flush_folder(folder);
  return {};
}

}  // namespace shell::window_state
