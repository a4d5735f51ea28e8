/*
 * Turns a download's state, or the error that stopped it, into text by filling the patterns the
 * application supplies. The phase or the error number picks the pattern, and the values go in
 * under the names "name", "folder" and "reason". Titles are returned as they are, without filling,
 * so they can carry no such values.
 */
#include "downloads/download_wording.hpp"

#include <cerrno>

#include <glib.h>

#include "platform/text_pattern.hpp"

namespace shell::gtk {
namespace {

// The folder as the user knows it: "~/Downloads" rather than the full path.
std::string folder_for_people(const std::string& folder) {
  const std::string home = g_get_home_dir();
  // Comparing the start alone would also match a sibling folder: with "/home/u" as home, "/home/u"
  // gives "~", but "/home/user/x" stays as it is.
  if (!home.empty() && folder.starts_with(home) &&
      (folder.size() == home.size() || folder[home.size()] == '/')) {
    return "~" + folder.substr(home.size());
  }
  return folder;
}

std::string with_folder(const std::string& pattern, const std::string& folder) {
  // The folder is the one value passed, so a pattern used through here cannot name the file.
  return filled(pattern, {{"folder", folder_for_people(folder)}});
}

}  // namespace

std::string download_line(const DownloadTexts& texts, const DownloadState& state) {
  switch (state.phase) {
    case DownloadState::Phase::running:
      return filled(texts.running_line, {{"name", state.name}});
    case DownloadState::Phase::saved:
      return filled(texts.saved_line, {{"name", state.name}, {"folder", folder_for_people(state.folder)}});
    case DownloadState::Phase::failed:
      // The reason goes in as the state carries it, so it must already be worded for the user.
      return filled(texts.failed_line, {{"name", state.name}, {"reason", state.reason}});
    case DownloadState::Phase::cancelled:
      return filled(texts.cancelled_line, {{"name", state.name}});
  }
  return {};
}

std::string notice_title(const DownloadTexts& texts, const DownloadState& state) {
  switch (state.phase) {
    case DownloadState::Phase::running:
      return {};
    case DownloadState::Phase::saved:
      return texts.saved_title;
    case DownloadState::Phase::failed:
      return texts.failed_title;
    case DownloadState::Phase::cancelled:
      return texts.cancelled_title;
  }
  return {};
}

std::string folder_refused(const DownloadTexts& texts, const std::string& folder, int error_number) {
  switch (error_number) {
    // Grouped by what the user can do about it: these three all mean the folder cannot be written
    // to.
    case EACCES:
    case EPERM:
    case EROFS:
      return with_folder(texts.folder_read_only, folder);
    // No space left on the disk, or none left in the user's quota.
    case ENOSPC:
    case EDQUOT:
      return with_folder(texts.folder_full, folder);
    // Either nothing has that path, or one of its parts is not a folder.
    case ENOENT:
    case ENOTDIR:
      return with_folder(texts.folder_missing, folder);
    // Keeps an unforeseen error number from leaving the failure without a reason.
    default:
      return with_folder(texts.folder_refused, folder);
  }
}

std::string file_not_written(const DownloadTexts& texts, const std::string& folder) {
  return with_folder(texts.file_not_written, folder);
}

}  // namespace shell::gtk
