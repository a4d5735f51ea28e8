/*
 * Checks how base directories, a home folder and an identifier become folder paths, and how a
 * download folder is read out of user-dirs text. Two tables feed one parameterised test each: a
 * row holds the arguments and the answer wanted, and its name becomes part of the test name. The
 * home and base directories are passed as strings, so a row spells out its whole environment.
 */
#include "user_folders.hpp"

#include <string>

#include <gtest/gtest.h>

namespace shell::web_data {
namespace {

// An empty string stands for a variable that is not set. A relative base such as "data" must give
// the same folders as an empty one.
struct FolderCase {
  const char* name;
  std::string data_home;
  std::string cache_home;
  std::string home;
  std::string identifier;
  // The test compares only the presence of data with the result and then dereferences both, so a
  // row sets data and cache together or leaves both empty.
  std::optional<std::string> data;
  std::optional<std::string> cache;
};

class WebFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(WebFolders, FollowTheBaseDirectoryRules) {
  const FolderCase& c = GetParam();
  const auto folders = web_folders(c.data_home, c.cache_home, c.home, c.identifier);
  // A mismatch has to end the test here, or the lines below could dereference an empty
  // expectation.
  ASSERT_EQ(folders.has_value(), c.data.has_value());
  if (folders) {
    EXPECT_EQ(folders->data, *c.data);
    EXPECT_EQ(folders->cache, *c.cache);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Environments, WebFolders, ::testing::Values(
    FolderCase{"Set", "/x/data", "/x/cache", "/home/u", "fr.a.b", "/x/data/fr.a.b", "/x/cache/fr.a.b"},
    FolderCase{"Unset", "", "", "/home/u", "fr.a.b", "/home/u/.local/share/fr.a.b", "/home/u/.cache/fr.a.b"},
    FolderCase{"RelativeIgnored", "data", "cache", "/home/u", "fr.a.b",
               "/home/u/.local/share/fr.a.b", "/home/u/.cache/fr.a.b"},
    FolderCase{"SetWithoutHome", "/x/data", "/x/cache", "", "fr.a.b", "/x/data/fr.a.b", "/x/cache/fr.a.b"},
    FolderCase{"NoBaseAtAll", "", "", "", "fr.a.b", std::nullopt, std::nullopt},
    FolderCase{"RelativeHome", "", "", "home/u", "fr.a.b", std::nullopt, std::nullopt},
    FolderCase{"IdentifierWithSlash", "", "", "/home/u", "fr/../b", std::nullopt, std::nullopt},
    FolderCase{"IdentifierDotDot", "", "", "/home/u", "..", std::nullopt, std::nullopt},
    FolderCase{"EmptyIdentifier", "", "", "/home/u", "", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<FolderCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

struct UserDirsCase {
  const char* name;
  // The whole text of the file; the NoFile row passes an empty one and expects the home folder.
  std::string text;
  std::string expected;
};

class DownloadFolder : public ::testing::TestWithParam<UserDirsCase> {};

TEST_P(DownloadFolder, ReadsUserDirsLikeXdgUserDir) {
  // The home is fixed, so an expected /home/u means that no usable entry was found or, in
  // HomeItself, that the entry names the home and loses its final slash.
  EXPECT_EQ(download_folder(GetParam().text, "/home/u"), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, DownloadFolder, ::testing::Values(
    UserDirsCase{"NoFile", "", "/home/u"},
    UserDirsCase{"UnderHome", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", "/home/u/Téléchargements"},
    UserDirsCase{"Absolute", "XDG_DOWNLOAD_DIR=\"/srv/dl\"", "/srv/dl"},
    UserDirsCase{"HomeItself", "XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/u"},
    UserDirsCase{"AmongOthers", "# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                "XDG_DOWNLOAD_DIR=\"$HOME/DL\"\nXDG_MUSIC_DIR=\"$HOME/Musique\"\n", "/home/u/DL"},
    UserDirsCase{"SpacesAroundEquals", "  XDG_DOWNLOAD_DIR = \"$HOME/DL\"", "/home/u/DL"},
    UserDirsCase{"EscapedQuote", "XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"", "/home/u/a\"b"},
    UserDirsCase{"LaterLineWins", "XDG_DOWNLOAD_DIR=\"$HOME/A\"\nXDG_DOWNLOAD_DIR=\"$HOME/B\"", "/home/u/B"},
    UserDirsCase{"RelativeIgnored", "XDG_DOWNLOAD_DIR=\"DL\"", "/home/u"},
    UserDirsCase{"OtherVariableIgnored", "XDG_DOWNLOAD_DIRS=\"/x\"", "/home/u"},
    UserDirsCase{"HomePrefixOfAWordIgnored", "XDG_DOWNLOAD_DIR=\"$HOMEDL\"", "/home/u"},
    UserDirsCase{"UnquotedIgnored", "XDG_DOWNLOAD_DIR=$HOME/DL", "/home/u"},
    UserDirsCase{"UnclosedIgnored", "XDG_DOWNLOAD_DIR=\"$HOME/DL", "/home/u"},
    UserDirsCase{"CommentedOut", "# XDG_DOWNLOAD_DIR=\"/x\"", "/home/u"}),
    [](const ::testing::TestParamInfo<UserDirsCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST(UserDirsFile, FollowsTheConfigurationHome) {
  EXPECT_EQ(user_dirs_file("/x/config", "/home/u"), "/x/config/user-dirs.dirs");
  EXPECT_EQ(user_dirs_file("", "/home/u"), "/home/u/.config/user-dirs.dirs");
  // A relative configuration home counts as unset, so the answer equals the one for the empty
  // string.
  EXPECT_EQ(user_dirs_file("relative", "/home/u"), "/home/u/.config/user-dirs.dirs");
}

}  // namespace
}  // namespace shell::web_data
