// Which folder the instance socket goes to, for runtime folders a session may name: only a
// folder that this user owns and nobody else may read or write takes it from /tmp.

#include "socket_place.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"

namespace shell::single_instance {
namespace {

namespace fs = std::filesystem;

// Each case makes a runtime folder in a chosen state, passes its path to instance_socket_path and
// compares the answer with one of two places: inside that folder, or the shared path in /tmp. The
// fixture owns the scratch folder that the cases build in, and the table pairs each folder with
// the place expected for it. Ownership has a test of its own, because giving a folder away needs
// root.
constexpr uid_t kNobody = 65534;
constexpr const char* kIdentifier = "fr.uxa.desktop";
// The dots of kIdentifier become underscores in the file name, here and inside a private folder
// alike.
constexpr const char* kSharedPath = "/tmp/fr_uxa_desktop_si.sock";

class SocketPlace : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running; with an empty root_ the cases would
  // build their folders relative to the working directory.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  // A folder made by `make` inside the test's folder.
  [[nodiscard]] std::string folder(const std::string& name, mode_t mode) const {
    const fs::path path = root_ / name;
    // The mode is set in a second step because creation is subject to the umask: under 022, a
    // folder asked for with 0720 would come out as 0700 and look private.
    fs::create_directory(path);
    ::chmod(path.c_str(), mode);
    return path.string();
  }

  test_support::ScratchFolder scratch_{"socket-place-test."};
  // Initialised from scratch_, so it must stay declared after it.
  fs::path root_{scratch_.path()};
};

TEST_F(SocketPlace, OnlyAPrivateFolderOfThisUserTakesTheSocket) {
  struct Case {
    const char* what;
    // Runs only when the loop reaches its case, so the folder is made just before its path is
    // asked for.
    std::function<std::string()> runtime_folder;  // empty text: unset
    bool private_place;
  };
  // Only read and write bits of group and others count: 0711 & 0066 is 0 and passes, while 0740
  // leaves 0040 and is refused. The last folder is private, but its 100-character name plus the 23
  // characters of "/fr_uxa_desktop_si.sock" already exceeds the 108 bytes that Linux allows for a
  // socket path.
  const std::vector<Case> cases = {
      {"unset", [] { return std::string(); }, false},
      {"relative", [] { return std::string("run/user"); }, false},
      {"missing", [this] { return (root_ / "missing").string(); }, false},
      {"a plain file",
       [this] {
         std::ofstream(root_ / "file") << "x";
         return (root_ / "file").string();
       },
       false},
      {"private", [this] { return folder("private", 0700); }, true},
      {"private, with a trailing slash", [this] { return folder("slash", 0700) + "/"; }, true},
      {"others may only pass through", [this] { return folder("passage", 0711); }, true},
      {"its group may read", [this] { return folder("group-read", 0740); }, false},
      {"its group may write", [this] { return folder("group-write", 0720); }, false},
      {"others may read", [this] { return folder("other-read", 0704); }, false},
      {"others may write", [this] { return folder("other-write", 0702); }, false},
      {"too long for a socket address", [this] { return folder(std::string(100, 'n'), 0700); }, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string runtime_folder = test.runtime_folder();
    const std::string path =
        instance_socket_path(kIdentifier, runtime_folder.empty() ? nullptr : runtime_folder.c_str());
    if (test.private_place) {
      std::string trimmed = runtime_folder;
      // The expected path has a single separator, so "slash/" must give
      // "slash/fr_uxa_desktop_si.sock".
      while (trimmed.ends_with('/'))
        trimmed.pop_back();
      EXPECT_EQ(path, trimmed + "/fr_uxa_desktop_si.sock");
    } else {
      EXPECT_EQ(path, kSharedPath);
    }
  }
}

TEST_F(SocketPlace, AFolderOfAnotherUserIsNotPrivate) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  // Mode 0700 passes the permission rule, which leaves the owner as the only reason for refusal.
  const std::string theirs = folder("theirs", 0700);
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(instance_socket_path(kIdentifier, theirs.c_str()), kSharedPath);
}

}  // namespace
}  // namespace shell::single_instance
