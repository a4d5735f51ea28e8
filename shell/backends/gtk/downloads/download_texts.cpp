/*
 * Words the French phrases about downloads, choosing them by phase or by error number. The failure
 * reasons start in lower case and carry no full stop, so that they fit after the colon of the
 * failed sentence, which adds the stop itself. Folders are shortened by folder_for_people before
 * they enter a phrase.
 */
#include "downloads/download_texts.hpp"

#include <cerrno>

#include <glib.h>

namespace shell::gtk {
namespace {

std::string quoted(const std::string& text) {
  return "« " + text + " »";
}

}  // namespace

std::string folder_for_people(const std::string& folder) {
  const std::string home = g_get_home_dir();
  // The home must end where a path component ends: with "/home/u" as home, "/home/u/Docs" becomes
  // "~/Docs", while "/home/user" is returned whole.
  if (!home.empty() && folder.starts_with(home) &&
      (folder.size() == home.size() || folder[home.size()] == '/')) {
    return "~" + folder.substr(home.size());
  }
  return folder;
}

std::string download_sentence(const DownloadState& state) {
  switch (state.phase) {
    case DownloadState::Phase::running:
      return "Téléchargement de " + quoted(state.name) + "…";
    case DownloadState::Phase::saved:
      return quoted(state.name) + " est enregistré dans " + folder_for_people(state.folder) + ".";
    case DownloadState::Phase::failed:
      return "Le téléchargement de " + quoted(state.name) + " a échoué : " + state.reason + ".";
    case DownloadState::Phase::cancelled:
      return "Le téléchargement de " + quoted(state.name) + " est annulé.";
  }
  // Reached only by a value outside the named phases. With no default above, a compiler that
  // checks enum switches can point out a phase added later.
  return {};
}

std::string notification_title(const DownloadState& state) {
  switch (state.phase) {
    case DownloadState::Phase::running:
      return "Téléchargement en cours";
    case DownloadState::Phase::saved:
      return "Téléchargement terminé";
    case DownloadState::Phase::failed:
      return "Échec du téléchargement";
    case DownloadState::Phase::cancelled:
      return "Téléchargement annulé";
  }
  return {};
}

std::string folder_refused(const std::string& folder, int error_number) {
  const std::string where = quoted(folder_for_people(folder));
  switch (error_number) {
    // Missing permission and a read-only file system come to the same thing for the user: nothing
    // can be written there.
    case EACCES:
    case EPERM:
    case EROFS:
      return "le dossier " + where + " n'accepte pas d'écriture";
    // A full disk and a used-up quota share one sentence.
    case ENOSPC:
    case EDQUOT:
      return "il n'y a plus de place dans le dossier " + where;
    // ENOTDIR means that some part of the path is a file, so the folder cannot exist there either.
    case ENOENT:
    case ENOTDIR:
      return "le dossier " + where + " n'existe pas";
    // Any other number, zero included, gets a sentence that names no cause.
    default:
      return "le dossier " + where + " n'a pas pu recevoir le fichier";
  }
}

std::string file_not_written(const std::string& folder) {
  return "le fichier n'a pas pu être écrit dans " + quoted(folder_for_people(folder));
}

std::string connection_lost() {
  return "la connexion au serveur a été interrompue";
}

std::string no_download_folder() {
  return "aucun dossier de téléchargement n'est connu";
}

std::string no_free_name() {
  return "tous les noms libres pour ce fichier sont pris";
}

}  // namespace shell::gtk
