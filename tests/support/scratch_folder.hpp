#pragma once

// A fresh folder below the temporary folder for one test, removed with all it holds when the
// test is done, also where the test took away its own permissions on parts of it.

#include <string>
#include <string_view>

namespace test_support {

class ScratchFolder {
 public:
  // `prefix` starts the folder's name; six random characters end it.
  explicit ScratchFolder(std::string_view prefix);
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  // Empty when the folder could not be made.
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_support
