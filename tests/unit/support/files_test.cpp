// The shell's file layer on a real file system: bounded reads that refuse what is not a
// plain file, the durable replacement with each of its failures, and the clean-up of
// temporary files left by killed writers. Every failure must keep the errno of its call.

#include "posix/files.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scratch_folder.hpp"

namespace shell::posix {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }

  static void write(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  }
  static std::string read(const fs::path& file) {
    std::string content(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
  }
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs `body` in a child process and returns its exit status; a signal counts as -1.
  static int in_child(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // The pid of a child that exited and was reaped: it names no process now (until reused,
  // which the kernel does only after cycling through the pid space).
  static pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child) return -1;
    return child;
  }

  test_support::ScratchFolder scratch_{"posix-files-test."};
  fs::path folder_{scratch_.path()};
};

TEST_F(Files, ReadsAWholeFileUpToTheLimit) {
  const std::string content(200000, 'x');  // more than one read's buffer
  write(folder_ / "f", content);
  const auto exact = read_regular_file(folder_ / "f", content.size());
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(*exact, content);
  const auto over = read_regular_file(folder_ / "f", content.size() - 1);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().system_code, EMSGSIZE);
  write(folder_ / "empty", "");
  EXPECT_EQ(read_regular_file(folder_ / "empty", 10).value_or("unread"), "");
}

TEST_F(Files, RefusesWhatIsNotARegularFileAndSaysWhy) {
  const auto missing = read_regular_file(folder_ / "missing", 10);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::system);
  EXPECT_EQ(missing.error().system_code, ENOENT);
  EXPECT_THAT(missing.error().description, ::testing::HasSubstr((folder_ / "missing").string()));

  const auto folder = read_regular_file(folder_, 10);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().system_code, EISDIR);

  // A FIFO would block a plain open until a writer appears.
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  const auto fifo = read_regular_file(folder_ / "fifo", 10);
  ASSERT_FALSE(fifo.has_value());
  EXPECT_EQ(fifo.error().kind, ErrorKind::invalid_data);
}

TEST_F(Files, ReplacesTheContentAndLeavesNoTemporaryFile) {
  const fs::path file = folder_ / ".state.json";
  write(file, "old content that is longer than the new one");
  ASSERT_TRUE(replace_file(file, "new", 0600));
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{".state.json"});
}

TEST_F(Files, TheNewFileGetsTheModeLessTheMask) {
  struct ModeCase {
    mode_t mode;
    mode_t mask;
    mode_t expected;
  };
  for (const ModeCase& mode_case :
       {ModeCase{0666, 022, 0644}, ModeCase{0666, 077, 0600}, ModeCase{0600, 0, 0600}}) {
    const mode_t previous = ::umask(mode_case.mask);
    const Status replaced = replace_file(folder_ / "f", "x", mode_case.mode);
    ::umask(previous);
    ASSERT_TRUE(replaced);
    struct stat status {};
    ASSERT_EQ(::stat((folder_ / "f").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777U, mode_case.expected)
        << std::oct << mode_case.mode << " " << mode_case.mask;
  }
}

TEST_F(Files, MakesFoldersWithTheirParentsOnlyWhenAsked) {
  const fs::path deep = folder_ / "a" / "b" / "c";
  const Status refused = ensure_folder(deep, MissingParents::fail);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().system_code, ENOENT);
  EXPECT_FALSE(fs::exists(folder_ / "a"));

  ASSERT_TRUE(ensure_folder(deep, MissingParents::create));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(ensure_folder(deep, MissingParents::fail)) << "an existing folder is fine";

  write(folder_ / "plain", "not a folder");
  const Status blocked = ensure_folder(folder_ / "plain" / "sub", MissingParents::create);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().system_code, ENOTDIR);
  EXPECT_EQ(read(folder_ / "plain"), "not a folder");
}

mode_t mode_of(const fs::path& entry) {
  struct stat status {};
  return ::stat(entry.c_str(), &status) == 0 ? status.st_mode & 07777U : 07777U;
}

TEST_F(Files, APrivateFolderAndTheParentsItMakesAreTheUsersAlone) {
  const mode_t previous = ::umask(0);  // even a mask that lets everything through
  const Status made = ensure_private_folder(folder_ / "data" / "app");
  ::umask(previous);
  ASSERT_TRUE(made) << made.error().description;
  EXPECT_EQ(mode_of(folder_ / "data"), 0700U);
  EXPECT_EQ(mode_of(folder_ / "data" / "app"), 0700U);

  // A folder that an earlier run left open to others is narrowed, and what it holds stays.
  fs::create_directory(folder_ / "open");
  write(folder_ / "open" / "cookies", "kept");
  fs::permissions(folder_ / "open", fs::perms(0755));
  ASSERT_TRUE(ensure_private_folder(folder_ / "open"));
  EXPECT_EQ(mode_of(folder_ / "open"), 0700U);
  EXPECT_EQ(read(folder_ / "open" / "cookies"), "kept");
}

TEST_F(Files, APrivateFolderRefusesAFileInItsPlaceAndLeavesTheFile) {
  write(folder_ / "plain", "not a folder");
  fs::permissions(folder_ / "plain", fs::perms(0644));
  const Status refused = ensure_private_folder(folder_ / "plain");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().system_code, ENOTDIR);
  EXPECT_EQ(mode_of(folder_ / "plain"), 0644U);
  EXPECT_EQ(read(folder_ / "plain"), "not a folder");
}

TEST_F(Files, RenamesWithoutReplacingWhatHasTheName) {
  write(folder_ / "partial", "new");
  const Result<bool> moved = rename_without_replacing(folder_ / "partial", folder_ / "report.pdf");
  ASSERT_TRUE(moved);
  EXPECT_TRUE(*moved);
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"report.pdf"});
  EXPECT_EQ(read(folder_ / "report.pdf"), "new");

  write(folder_ / "partial", "newer");
  const Result<bool> taken = rename_without_replacing(folder_ / "partial", folder_ / "report.pdf");
  ASSERT_TRUE(taken);
  EXPECT_FALSE(*taken) << "the name is another file's";
  EXPECT_EQ(read(folder_ / "report.pdf"), "new");
  EXPECT_EQ(read(folder_ / "partial"), "newer");

  const Result<bool> missing = rename_without_replacing(folder_ / "gone", folder_ / "other");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().system_code, ENOENT);
  EXPECT_FALSE(fs::exists(folder_ / "other"));
}

// Each way the replacement can fail: the failure names its cause, the old content stays and
// no temporary file is left.
TEST_F(Files, AFailedReplacementKeepsTheOldFileAndItsCause) {
  const fs::path file = folder_ / "state";

  // A folder in the file's place.
  fs::create_directories(file / "inside");
  const Status over_folder = replace_file(file, "new", 0600);
  ASSERT_FALSE(over_folder);
  EXPECT_EQ(over_folder.error().system_code, EISDIR);
  EXPECT_THAT(over_folder.error().description, ::testing::StartsWith("cannot replace " + file.string()));
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"state"});
  fs::remove_all(file);

  // A folder that does not exist.
  const Status no_folder = replace_file(folder_ / "missing" / "state", "new", 0600);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().system_code, ENOENT);

  // A disk that fills up part-way: files may not grow beyond a few bytes.
  write(file, "old");
  const int cut_short = in_child([&] {
    const rlimit limit{16, 16};
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    const Status status = replace_file(file, std::string(4096, 'n'), 0600);
    return status ? 0 : status.error().system_code.value_or(101);
  });
  EXPECT_EQ(cut_short, EFBIG);
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"state"});
}

TEST_F(Files, AFolderTheWriterMayNotWriteToKeepsTheOldFile) {
  const fs::path locked = folder_ / "locked";
  fs::create_directory(locked);
  const fs::path file = locked / "state";
  write(file, "old");
  fs::permissions(folder_, fs::perms(0755));
  fs::permissions(locked, fs::perms(0555));
  const bool privileged = ::geteuid() == 0;
  const int code = in_child([&] {
    // The superuser writes anywhere: the writer becomes an ordinary user first.
    if (privileged && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 100;
    const Status status = replace_file(file, "new", 0600);
    return status ? 0 : status.error().system_code.value_or(101);
  });
  EXPECT_EQ(code, EACCES);
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(names_in(locked), std::vector<std::string>{"state"});
}

// Text whose length grows with `generation`, so that any mix of two generations is told
// apart from both.
std::string generation_text(int generation) {
  std::string text = std::to_string(generation) + "\n";
  for (int line = 0; line <= generation % 40; ++line)
    text += std::string(100, static_cast<char>('a' + line % 26)) + "\n";
  return text;
}

// A process killed at any moment of a replacement leaves the previous file or the new one.
TEST_F(Files, SurvivesBeingKilledInTheMiddleOfReplacements) {
  const fs::path file = folder_ / ".state.json";
  ASSERT_TRUE(replace_file(file, generation_text(0), 0600));

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause_us(0, 3000);
  int last_seen = 0;
  for (int round = 0; round < 60; ++round) {
    const int start = last_seen + 1;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int generation = start;; ++generation) {
        if (!replace_file(file, generation_text(generation), 0600)) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writing child stopped by itself";

    const std::string text = read(file);
    const int generation = std::atoi(text.c_str());
    ASSERT_TRUE(generation == last_seen || generation >= start) << "round " << round;
    ASSERT_EQ(text, generation_text(generation)) << "round " << round;
    last_seen = generation;
  }
}

// Temporary files of the writers of `.state.json`: those of processes that have ended go,
// those of running writers and every other file stay.
TEST_F(Files, RemovesOnlyTheTemporariesOfWritersThatAreGone) {
  const fs::path file = folder_ / ".state.json";
  const pid_t gone = ended_process();
  ASSERT_GT(gone, 0);
  const std::string gone_pid = std::to_string(gone);
  const std::string own_pid = std::to_string(::getpid());

  const std::vector<std::string> removed = {
      "..state.json." + gone_pid + "-0.tmp",
      "..state.json." + gone_pid + "-17.tmp",
  };
  const std::vector<std::string> kept = {
      ".state.json",
      "..state.json." + own_pid + "-3.tmp",   // a writer that still runs
      "..state.json.1-0.tmp",                 // init never ends
      "..state.json." + gone_pid + "-0.txt",  // not a temporary name
      "..other.json." + gone_pid + "-0.tmp",  // another file's
      "..state.json.x-0.tmp",
      "..state.json.-0.tmp",
      "..state.json." + gone_pid + ".tmp",
  };
  for (const std::string& name : removed)
    write(folder_ / name, "left over");
  for (const std::string& name : kept)
    write(folder_ / name, "kept");

  remove_stale_temporaries(file);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(folder_), expected);
}

TEST_F(Files, EachReplacementClearsWhatKilledWritersLeft) {
  const fs::path file = folder_ / "item.desktop";
  const pid_t gone = ended_process();
  ASSERT_GT(gone, 0);
  write(folder_ / (".item.desktop." + std::to_string(gone) + "-0.tmp"), "half");
  ASSERT_TRUE(replace_file(file, "whole", 0600));
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"item.desktop"});
}

}  // namespace
}  // namespace shell::posix
