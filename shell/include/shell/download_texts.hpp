#pragma once

// The words about downloads that belong to no one window, in the application's language:
// the line that tells where a download stands, on its card and in the desktop notice that
// takes the card's place when the window is out of sight, the notice's title and button,
// the reasons a download fails, and the name of a file that the server left unnamed.
//
// As in WindowTexts, a part in braces is a pattern: "{name}" stands for the file's name,
// "{folder}" for the download folder as the user knows it ("~/Downloads") and "{reason}"
// for one of the reasons below.

#include <string>

namespace shell {

struct DownloadTexts {
  std::string running_line;  // "{name}" is on its way
  std::string saved_line;    // "{name}" is in "{folder}"
  std::string failed_line;   // "{name}" did not come, for "{reason}"
  std::string cancelled_line;
  // A notice comes only once a download has ended.
  std::string saved_title;
  std::string failed_title;
  std::string cancelled_title;
  std::string notice_action;  // the notice's one button, which brings the window forward

  // Why a download failed. The folder refused the file ("{folder}"): it may not be written,
  // it is full, it is not there, or something else.
  std::string folder_read_only;
  std::string folder_full;
  std::string folder_missing;
  std::string folder_refused;
  std::string file_not_written;  // what was received could not be written to "{folder}"
  std::string connection_lost;
  std::string no_folder;     // the user has no download folder at all
  std::string no_free_name;  // every numbered form of the name is taken

  std::string unnamed_file;  // the name when nothing is left of the one suggested
};

}  // namespace shell
