/*
 * Checks the path from a suggested download name to a file in its folder. A suggestion is first
 * reduced to one plain name of limited length, then numbered variants of a name are offered until
 * one is free, and last the partial file takes that name on disk. The claiming loop is tested with
 * a callback in place of a folder, so its order and stopping rules can be seen without files. The
 * final tests use a real scratch folder and check contents as well as names.
 */
#include "download_names.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"

namespace shell::web_data {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* name;
  // Taken as untrusted text: it may hold folder parts, control characters or bytes that are not
  // UTF-8. Each invalid byte gives one underscore, so "a\xe2\x82" becomes "a__", while the three
  // bytes of U+FFFD together give a single one.
  std::string suggested;
  std::string expected;
};

// The application's name for a file left without one; any name will do.
constexpr std::string_view kUnnamed = "sans nom";

class PlainFileName : public ::testing::TestWithParam<NameCase> {};

// The limit counts bytes, and the extension is kept by shortening what precedes it: 300 letters
// plus ".pdf" become 196 plus 4, or 200. With "é" at two bytes and ".md" at three, 197 bytes
// remain, which hold 98 whole characters, so the result is 199 bytes and no character is split. An
// extension too long to keep is cut like the rest of the name.
TEST_P(PlainFileName, LeavesOneSafeName) {
  const std::string name = plain_file_name(GetParam().suggested, kUnnamed);
  EXPECT_EQ(name, GetParam().expected);
  EXPECT_LE(name.size(), kMaxFileNameBytes);
}

// Counts pieces, not bytes: 150 times "é" is 300 bytes.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

// Spelled out byte by byte: in a string literal it would reorder the source text itself.
const std::string kRightToLeftOverride = {'\xe2', '\x80', '\xae'};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Suggestions, PlainFileName, ::testing::Values(
    NameCase{"Plain", "rapport.pdf", "rapport.pdf"},
    NameCase{"AccentsAndSpacesKept", "Compte rendu été.odt", "Compte rendu été.odt"},
    NameCase{"NoExtension", "LISEZMOI", "LISEZMOI"},
    NameCase{"SeveralDots", "archive.tar.gz", "archive.tar.gz"},
    NameCase{"FolderPartsGo", "../../.config/autostart/x.desktop", "x.desktop"},
    NameCase{"AbsolutePathGoes", "/etc/passwd", "passwd"},
    NameCase{"BackslashFolders", "C:\\Users\\a\\notes.txt", "notes.txt"},
    NameCase{"LeadingDotGoes", ".bashrc", "bashrc"},
    NameCase{"LeadingDotsAndSpacesGo", " .. .profile", "profile"},
    NameCase{"TrailingSpacesGo", "nom.txt  ", "nom.txt"},
    NameCase{"ControlCharactersGo", "a\nb\tc\x7f\x01.txt", "abc.txt"},
    NameCase{"ControlCannotHideASeparator", "a/\n.b", "b"},
    NameCase{"C1ControlGoes", "a\xc2\x85" "b", "ab"},
    NameCase{"DirectionOverrideGoes", "photo" + kRightToLeftOverride + "gpj.exe", "photogpj.exe"},
    NameCase{"InvalidUtf8Replaced", "caf\xe9.txt", "caf_.txt"},
    NameCase{"ReplacementCharacterIsALostByte", "facture d\xef\xbf\xbd" "cembre.csv", "facture d_cembre.csv"},
    NameCase{"TruncatedSequenceReplaced", "a\xe2\x82", "a__"},
    NameCase{"OverlongEncodingReplaced", "\xc0\xaf" "x", "__x"},
    NameCase{"Empty", "", std::string(kUnnamed)},
    NameCase{"OnlyDots", "..", std::string(kUnnamed)},
    NameCase{"OnlyAFolder", "dossier/", std::string(kUnnamed)},
    NameCase{"OnlyControls", "\r\n", std::string(kUnnamed)},
    NameCase{"LongNameKeepsItsExtension", repeated("a", 300) + ".pdf", repeated("a", 196) + ".pdf"},
    NameCase{"LongNameWithoutExtension", repeated("b", 300), repeated("b", 200)},
    NameCase{"LongExtensionIsCutAsName", "x." + repeated("e", 300), "x." + repeated("e", 198)},
    NameCase{"LongNameCutBetweenCharacters", repeated("é", 150) + ".md", repeated("é", 98) + ".md"}),
    [](const ::testing::TestParamInfo<NameCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

struct NumberCase {
  const char* name;
  std::string file;
  // Zero stands for the unnumbered name, so a loop can start at 0 and offer the original name
  // first.
  unsigned number;
  std::string expected;
};

class NumberedFileName : public ::testing::TestWithParam<NumberCase> {};

// Only the last dot starts an extension, so archive.tar.gz becomes archive.tar (1).gz. A final dot
// with nothing after it starts none, and the number goes after it: "nom. (1)".
TEST_P(NumberedFileName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_file_name(GetParam().file, GetParam().number), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, NumberedFileName, ::testing::Values(
    NumberCase{"ZeroIsTheNameItself", "rapport.pdf", 0, "rapport.pdf"},
    NumberCase{"First", "rapport.pdf", 1, "rapport (1).pdf"},
    NumberCase{"Twelfth", "rapport.pdf", 12, "rapport (12).pdf"},
    NumberCase{"NoExtension", "LISEZMOI", 2, "LISEZMOI (2)"},
    NumberCase{"LastDotOnly", "archive.tar.gz", 1, "archive.tar (1).gz"},
    NumberCase{"TrailingDotIsNoExtension", "nom.", 1, "nom. (1)"}),
    [](const ::testing::TestParamInfo<NumberCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

struct ClaimCase {
  const char* name;
  std::set<std::string> existing;
  std::optional<std::string> expected;  // nothing: every name offered was taken
  // Counts the successful offer too: with photo.jpg and photo (1).jpg taken, photo (2).jpg is the
  // third.
  std::size_t tries;                    // names offered before the answer
};

class FirstClaimedName : public ::testing::TestWithParam<ClaimCase> {};

// The limit of 4 allows the numbers 0 to 3. The search takes the first free number and does not
// continue from the highest one, so a gap left at (1) is filled even when (2) exists.
TEST_P(FirstClaimedName, NeverTakesAnExistingName) {
  std::vector<std::string> offered;
  const Result<std::string> claimed = first_claimed_name(
      "photo.jpg",
      [&](const std::string& candidate) -> Result<bool> {
        offered.push_back(candidate);
        // True claims the name and ends the search, false means taken and moves on to the next
        // number. An error is a third answer, tested separately below.
        return !GetParam().existing.contains(candidate);
      },
      4);
  if (GetParam().expected) {
    ASSERT_TRUE(claimed) << claimed.error().description;
    EXPECT_EQ(*claimed, *GetParam().expected);
  } else {
    ASSERT_FALSE(claimed);
    // Running out of names is not a failure of the system, so the error carries no errno. That
    // lets a caller tell it from a folder that refuses.
    EXPECT_EQ(claimed.error().system_code, std::nullopt);
  }
  EXPECT_EQ(offered.size(), GetParam().tries);
  // Checks the order as well as the names: the position in the list is the number, starting with
  // the plain name at 0.
  for (std::size_t number = 0; number < offered.size(); ++number)
    EXPECT_EQ(offered[number], numbered_file_name("photo.jpg", static_cast<unsigned>(number)));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Folders, FirstClaimedName, ::testing::Values(
    ClaimCase{"FreeName", {}, "photo.jpg", 1},
    ClaimCase{"NameTaken", {"photo.jpg"}, "photo (1).jpg", 2},
    ClaimCase{"FirstTwoTaken", {"photo.jpg", "photo (1).jpg"}, "photo (2).jpg", 3},
    ClaimCase{"AGapIsFilled", {"photo.jpg", "photo (2).jpg"}, "photo (1).jpg", 2},
    ClaimCase{"OtherNamesDoNotMatter", {"photo.png", "photo (1).jpeg"}, "photo.jpg", 1},
    ClaimCase{"EveryNumberTaken", {"photo.jpg", "photo (1).jpg", "photo (2).jpg", "photo (3).jpg"},
              std::nullopt, 4}),
    [](const ::testing::TestParamInfo<ClaimCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST(FirstClaimedName, StopsAtAFolderThatRefusesWithItsCause) {
  int offers = 0;
  const Result<std::string> claimed =
      first_claimed_name("photo.jpg", [&](const std::string&) -> Result<bool> {
        ++offers;
        // An error must end the search at once with its errno intact. If it were treated as a
        // taken name, a read-only folder would be tried again for each number and the cause would
        // be lost.
        return system_error("cannot rename", EROFS);
      });
  ASSERT_FALSE(claimed);
  EXPECT_EQ(claimed.error().system_code, EROFS);
  EXPECT_EQ(offers, 1);
}

// A finished download in a real folder: where it lands, and that the files already there
// keep their content.
class GiveFinalName : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running. With an empty path, the files would
    // be written relative to the working directory.
    ASSERT_FALSE(scratch_.path().empty());
    write(partial_, "new");
  }

  static void write(const fs::path& file, const std::string& content) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before any later read.
    std::ofstream(file, std::ios::binary) << content;
  }
  static std::string read(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so comparing with non-empty content
    // also proves that the file is there.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  }

  // Must stay declared before the two paths, which are initialised from it in declaration order.
  test_support::ScratchFolder scratch_{"download-names-"};
  fs::path folder_{scratch_.path()};
  fs::path partial_{folder_ / ".rapport.pdf.partial"};
};

TEST_F(GiveFinalName, TakesTheNameWhenItIsFree) {
  const Result<std::string> named = give_final_name(partial_, folder_, "rapport.pdf");
  ASSERT_TRUE(named) << named.error().description;
  EXPECT_EQ(*named, "rapport.pdf");
  EXPECT_EQ(read(folder_ / "rapport.pdf"), "new");
  EXPECT_FALSE(fs::exists(partial_));
}

// Distinct contents show which file is which: a rename that replaced a file would leave "new"
// where "first" or "second" is expected.
TEST_F(GiveFinalName, PassesOverTheFilesThereWithoutTouchingThem) {
  write(folder_ / "rapport.pdf", "first");
  write(folder_ / "rapport (1).pdf", "second");
  const Result<std::string> named = give_final_name(partial_, folder_, "rapport.pdf");
  ASSERT_TRUE(named) << named.error().description;
  EXPECT_EQ(*named, "rapport (2).pdf");
  EXPECT_EQ(read(folder_ / "rapport.pdf"), "first");
  EXPECT_EQ(read(folder_ / "rapport (1).pdf"), "second");
  EXPECT_EQ(read(folder_ / "rapport (2).pdf"), "new");
  EXPECT_FALSE(fs::exists(partial_));
}

TEST_F(GiveFinalName, AFolderThatRefusesGivesItsErrnoAndKeepsThePartialFile) {
  // The "absent" subfolder is never created, so the system answers ENOENT.
  const Result<std::string> named = give_final_name(partial_, folder_ / "absent", "rapport.pdf");
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().kind, ErrorKind::system);
  EXPECT_EQ(named.error().system_code, ENOENT);
  // The downloaded data must survive a failed naming, so that it can still be given a name
  // elsewhere.
  EXPECT_EQ(read(partial_), "new");
}

}  // namespace
}  // namespace shell::web_data
