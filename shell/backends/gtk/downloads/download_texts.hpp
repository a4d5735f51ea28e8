#pragma once

// What the user reads about downloads, in French: the sentences of the in-window panel and
// of the desktop notifications, and the reasons a download failed.

#include <string>

#include "downloads/download_job.hpp"

namespace shell::gtk {

// The folder as the user knows it: "~/Téléchargements" rather than the full path.
std::string folder_for_people(const std::string& folder);

std::string download_sentence(const DownloadState& state);
std::string notification_title(const DownloadState& state);

std::string folder_refused(const std::string& folder, int error_number);
std::string file_not_written(const std::string& folder);
std::string connection_lost();
std::string no_download_folder();
std::string no_free_name();

inline constexpr const char* kOpenLabel = "Ouvrir";
inline constexpr const char* kShowInFolderLabel = "Afficher dans le dossier";
inline constexpr const char* kCancelLabel = "Annuler";
inline constexpr const char* kCloseLabel = "Fermer";
inline constexpr const char* kShowWindowLabel = "Afficher";

}  // namespace shell::gtk
