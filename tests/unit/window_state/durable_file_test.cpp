/*
 * Exercises bounded reading and whole-file replacement against a real file system. Each test gets
 * its own temporary folder, which the fixture makes beforehand and empties afterwards. Most tests
 * check both the returned result and what is left on disk, since a failed replacement must keep
 * the old content and leave no extra file. The last test forks a child that saves without end,
 * kills it, and checks that the file holds exactly one complete generation.
 */
#include "durable_file.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "state_file_format.hpp"

namespace shell::window_state {
namespace {

namespace fs = std::filesystem;

class DurableFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters in place, so it needs a writable string
    // and the path is taken from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "window-state-test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have left folders locked. Without these rights they could not be listed or
    // emptied.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored)) {
      // The iterator enters a folder only when it moves on, so the rights added here come in time
      // for the descent.
      if (entry.is_directory(ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(folder_, ignored);
  }

  static void write(const fs::path& file, const std::string& content) {
    // The temporary stream is closed at the end of the statement, so the content is in the file
    // when this returns.
    std::ofstream(file, std::ios::binary) << content;
  }
  static std::string read(const fs::path& file) {
    std::string content(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
  }
  [[nodiscard]] std::size_t entries() const {
    // Counts direct children only, hidden ones included.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  fs::path folder_;
};

TEST_F(DurableFile, ReadsAWholeFileUpToTheLimit) {
  const std::string content(200000, 'x');  // more than one read's buffer
  write(folder_ / "f", content);
  const auto exact = read_bounded_file(folder_ / "f", content.size());
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(*exact, content);
  // One byte over the limit gives no content at all, not a shortened one.
  EXPECT_FALSE(read_bounded_file(folder_ / "f", content.size() - 1).has_value());
  write(folder_ / "empty", "");
  // The fallback text tells a failed read from an empty file that was read.
  EXPECT_EQ(read_bounded_file(folder_ / "empty", 10).value_or("unread"), "");
}

TEST_F(DurableFile, RefusesWhatIsNotARegularFile) {
  EXPECT_FALSE(read_bounded_file(folder_ / "missing", 10).has_value());
  EXPECT_FALSE(read_bounded_file(folder_, 10).has_value());
  // A FIFO would block a plain open until a writer appears.
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(read_bounded_file(folder_ / "fifo", 10).has_value());
}

TEST_F(DurableFile, ReplacesTheContentAndLeavesNoTemporaryFile) {
  const fs::path file = folder_ / ".state.json";
  // With a longer old text, an overwrite in place without truncation would leave a visible tail.
  write(file, "old content that is longer than the new one");
  ASSERT_TRUE(replace_file(file, "new"));
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(entries(), 1U);
}

TEST_F(DurableFile, CreatesMissingFolders) {
  const fs::path file = folder_ / "a" / "b" / ".state.json";
  ASSERT_TRUE(replace_file(file, "{}"));
  EXPECT_EQ(read(file), "{}");
}

TEST_F(DurableFile, AFolderThatCannotBeMadeFails) {
  // A plain file stands where a folder is needed.
  write(folder_ / "plain", "not a folder");
  EXPECT_FALSE(replace_file(folder_ / "plain" / "sub" / ".state.json", "new"));
  EXPECT_EQ(read(folder_ / "plain"), "not a folder");
}

TEST_F(DurableFile, AnUnwritableFolderLeavesTheOldFileAndNoLitter) {
  const fs::path locked = folder_ / "locked";
  fs::create_directory(locked);
  const fs::path file = locked / ".state.json";
  write(file, "old");
  // Without the write right no entry can be created or renamed in the folder, while the old file
  // stays readable.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(locked.c_str(), W_OK) == 0)
    GTEST_SKIP() << "running with rights that ignore folder permissions";

  EXPECT_FALSE(replace_file(file, "new"));
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

TEST_F(DurableFile, ReplacingAFolderFailsAndCleansUp) {
  const fs::path file = folder_ / "taken";
  // A file cannot be renamed over a folder, so the failure comes at the target itself.
  fs::create_directories(file / "inside");
  EXPECT_FALSE(replace_file(file, "new"));
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  // Only "taken" remains; a leftover temporary file beside it would make two.
  EXPECT_EQ(entries(), 1U);
}

// Records whose text grows with `generation`, so that any mix of two generations is told
// apart from both.
WindowRecords generation_records(int generation) {
  WindowRecords records;
  // Gives 1 + generation % 40 records, each with the generation as its width: generation 41 gives
  // window-0 and window-1, both 41 wide with y -41.
  for (int index = 0; index <= generation % 40; ++index) {
    records.emplace(
        "window-" + std::to_string(index),
        WindowRecord{.width = static_cast<std::uint32_t>(generation), .x = index, .y = -generation});
  }
  return records;
}

// A process killed at any moment of a save leaves the previous file or the new one.
TEST_F(DurableFile, SurvivesBeingKilledInTheMiddleOfSaves) {
  const fs::path file = folder_ / "state" / ".window-state.json";
  // Saving generation 0 first means there is a valid file even if the first child dies before it
  // saves.
  ASSERT_TRUE(replace_file(file, format_records(generation_records(0))));

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause_us(0, 3000);
  int last_seen = 0;
  for (int round = 0; round < 60; ++round) {
    // Starting one past the last seen generation lets the file show whether this child completed a
    // save.
    const int start = last_seen + 1;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int generation = start;; ++generation) {
        // _exit leaves without running the exit handlers copied from the test process. The normal
        // exit then fails the WIFSIGNALED check in the parent.
        if (!replace_file(file, format_records(generation_records(generation)))) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting reaps the child and makes sure it is gone before the file is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

    const std::string text = read(file);
    const auto records = parse_records(text);
    ASSERT_TRUE(records.has_value()) << "round " << round << ": " << text;
    ASSERT_FALSE(records->empty());
    const int generation = static_cast<int>(records->begin()->second.width);
    // With last_seen 7 the child starts at 8: reading 7 means it was killed before its first
    // replacement, 8 or more that it got further, and 6 would be a lost save.
    ASSERT_TRUE(generation == last_seen || generation >= start) << "round " << round;
    // The width comes from one record only; comparing the whole text also catches records of
    // another generation.
    EXPECT_EQ(text, format_records(generation_records(generation))) << "round " << round;
    last_seen = generation;
  }
}

}  // namespace
}  // namespace shell::window_state
