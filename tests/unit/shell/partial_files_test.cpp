// Which files of the download folder a start takes for what a dead download left behind.

#include "downloads/partial_files.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "downloads/partial_file_names.hpp"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* entry;
  bool partial;
};

class PartialFileName : public testing::TestWithParam<NameCase> {};

// The entry is streamed into the failure message because several rows share this body, and a bare
// true/false mismatch would not say which name was misjudged.
TEST_P(PartialFileName, KnowsItsOwnForm) {
  EXPECT_EQ(is_partial_file_name(GetParam().entry), GetParam().partial) << GetParam().entry;
}

// The accepted form is a dot, a non-empty name, a dot, exactly six letters or digits, then ".part"
// at the very end. The name may itself hold dots, spaces and brackets. The near misses vary one
// thing at a time: ABC12 has five characters, ABC1234 has seven, and ABC-23 has six but one is a
// hyphen.
INSTANTIATE_TEST_SUITE_P(Entries, PartialFileName,
                         testing::Values(NameCase{".rapport.pdf.Ab12xZ.part", true},
                                         NameCase{".x.ABC123.part", true},
                                         NameCase{".rapport (1).pdf.zzzzzz.part", true},
                                         NameCase{"rapport.pdf.ABC123.part", false},  // not hidden
                                         NameCase{"..ABC123.part", false},            // no name
                                         NameCase{".x.ABC12.part", false}, NameCase{".x.ABC1234.part", false},
                                         NameCase{".x.ABC-23.part", false},
                                         NameCase{".x.ABC123.parts", false},
                                         NameCase{".x.ABC123.part.wkdownload", false},
                                         NameCase{".x.ABC123", false}, NameCase{".bashrc", false}));

// Maker and recogniser must agree, or a file made under one form would be passed over by the
// cleanup. The second check feeds one straight into the other.
TEST(PartialFileName, MakesNamesOfItsForm) {
  EXPECT_EQ(partial_file_name("rapport.pdf", "Ab12xZ"), ".rapport.pdf.Ab12xZ.part");
  EXPECT_TRUE(is_partial_file_name(partial_file_name("notes", "000000")));
}

class DownloadFolder : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's in place, so the string must be writable,
    // and folder_ is taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "partial-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next step looks at it.
  void plant(const std::string& name, const std::string& content = "") const {
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  // Looks at the entry itself without following a link, so a symlink counts as present whatever
  // became of its target.
  [[nodiscard]] bool has(const std::string& name) const {
    return fs::exists(fs::symlink_status(folder_ / name));
  }

  fs::path folder_;
};

TEST_F(DownloadFolder, RemovesWhatADeadDownloadLeftAndNothingElse) {
  // An empty placeholder beside its data file: both go. The .b entry below is data whose
  // placeholder is missing, and it goes too.
  plant(".a.AAAAAA.part");
  plant(".a.AAAAAA.part.wkdownload", "la moitié des octets");
  plant(".b.BBBBBB.part.wkdownload", "des octets sans leur fichier");
  // Full: the data took its place, the program that owns it is renaming it now.
  plant(".c.CCCCCC.part", "un téléchargement fini");
  // These two miss the form: one has no leading dot, the other has no six-character part.
  plant("c.CCCCCC.part");
  plant(".c.part");
  plant("rapport.pdf", "le fichier de l'utilisateur");
  // A matching name is not enough: the directory here and the symlink below both fit the form, yet
  // must stay, as neither is a regular file.
  fs::create_directory(folder_ / ".d.DDDDDD.part");
  plant("cible");
  fs::create_symlink(folder_ / "cible", folder_ / ".e.EEEEEE.part");

  remove_abandoned_partial_files(folder_.string());

  for (const char* gone : {".a.AAAAAA.part", ".a.AAAAAA.part.wkdownload", ".b.BBBBBB.part.wkdownload"}) {
    EXPECT_FALSE(has(gone)) << gone;
  }
  for (const char* kept : {".c.CCCCCC.part", "c.CCCCCC.part", ".c.part", "rapport.pdf", ".d.DDDDDD.part",
                           "cible", ".e.EEEEEE.part"}) {
    EXPECT_TRUE(has(kept)) << kept;
  }
}

TEST_F(DownloadFolder, KeepsThePartialFileOfARunningDownloadUntilItsWriterLetsGo) {
  std::string path;
  // The returned descriptor marks the download as running. The same cleanup call gives opposite
  // results before and after it is closed, with nothing else changed in between.
  const int lock = create_partial_file(folder_.string(), "rapport.pdf", path);
  ASSERT_GE(lock, 0);
  const std::string name = fs::path(path).filename().string();
  EXPECT_EQ(fs::path(path).parent_path(), folder_);
  EXPECT_TRUE(is_partial_file_name(name)) << name;
  EXPECT_TRUE(name.starts_with(".rapport.pdf.")) << name;
  plant(name + ".wkdownload", "en cours");

  // Holder and cleanup share one process here, so a POSIX record lock, which does not conflict
  // within its own process, could not pass this check.
  remove_abandoned_partial_files(folder_.string());
  EXPECT_TRUE(has(name));
  EXPECT_TRUE(has(name + ".wkdownload"));

  ::close(lock);
  remove_abandoned_partial_files(folder_.string());
  EXPECT_FALSE(has(name));
  EXPECT_FALSE(has(name + ".wkdownload"));
}

// Both descriptors stay open until the end, so the second call meets the first file while it is
// still in use.
TEST_F(DownloadFolder, GivesEachDownloadOfOneNameItsOwnFile) {
  std::string first;
  std::string second;
  const int one = create_partial_file(folder_.string(), "notes.txt", first);
  const int two = create_partial_file(folder_.string(), "notes.txt", second);
  ASSERT_GE(one, 0);
  ASSERT_GE(two, 0);
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_regular_file(first));
  EXPECT_TRUE(fs::is_regular_file(second));
  ::close(one);
  ::close(two);
}

TEST_F(DownloadFolder, AMissingFolderIsNoError) {
  std::string path;
  // Cleared first, so the ENOENT read below must have been set by the failing call and not left
  // over from earlier.
  errno = 0;
  EXPECT_LT(create_partial_file((folder_ / "absent").string(), "x", path), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(path.empty());
  // The cleanup returns nothing to check, so the test is that it comes back without throwing and
  // does not create the folder.
  remove_abandoned_partial_files((folder_ / "absent").string());
  EXPECT_FALSE(fs::exists(folder_ / "absent"));
}

}  // namespace
}  // namespace shell::gtk
