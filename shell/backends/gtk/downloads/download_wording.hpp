#pragma once

// What the user reads about a download, from the application's words: the line of its card
// and notice, the notice's title, and the reasons a download failed. A folder in the user's
// home is named from "~", as the user knows it.

#include <string>

#include "downloads/download_job.hpp"
#include "shell/download_texts.hpp"

namespace shell::gtk {

std::string download_line(const DownloadTexts& texts, const DownloadState& state);
// Empty while the download runs: a notice comes only once it has ended.
std::string notice_title(const DownloadTexts& texts, const DownloadState& state);

// Why the folder did not take the file, by the error number of the refusal.
std::string folder_refused(const DownloadTexts& texts, const std::string& folder, int error_number);
std::string file_not_written(const DownloadTexts& texts, const std::string& folder);

}  // namespace shell::gtk
