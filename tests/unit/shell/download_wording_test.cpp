// What the user reads of a download, on its card and in its notice, from the app's French
// words: each phase and each reason a download fails.

#include "downloads/download_wording.hpp"

#include <cerrno>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "lib/desktop_texts.hpp"

namespace shell::gtk {
namespace {

DownloadState state(DownloadState::Phase phase, std::string reason = {}) {
  DownloadState s;
  s.phase = phase;
  s.name = "rapport {folder}.pdf";  // a name that looks like a pattern stays a name
  s.folder = std::string(g_get_home_dir()) + "/Téléchargements";
  s.reason = std::move(reason);
  return s;
}

TEST(DownloadLine, SaysWhereEachPhaseLeavesTheFile) {
  const DownloadTexts texts = uxa::download_texts();
  const struct {
    DownloadState::Phase phase;
    const char* line;
    const char* title;
  } cases[] = {
      {DownloadState::Phase::running, "Téléchargement de « rapport {folder}.pdf »…", ""},
      {DownloadState::Phase::saved, "« rapport {folder}.pdf » est enregistré dans ~/Téléchargements.",
       "Téléchargement terminé"},
      {DownloadState::Phase::failed,
       "Le téléchargement de « rapport {folder}.pdf » a échoué : la connexion au serveur a été interrompue.",
       "Échec du téléchargement"},
      {DownloadState::Phase::cancelled, "Le téléchargement de « rapport {folder}.pdf » est annulé.",
       "Téléchargement annulé"},
  };
  for (const auto& c : cases) {
    const DownloadState s = state(c.phase, texts.connection_lost);
    EXPECT_EQ(download_line(texts, s), c.line);
    EXPECT_EQ(notice_title(texts, s), c.title) << c.line;
  }
}

TEST(FolderRefused, TellsWhyTheFolderDidNotTakeTheFile) {
  const DownloadTexts texts = uxa::download_texts();
  const std::string home = g_get_home_dir();
  const struct {
    int error;
    std::string folder;
    std::string reason;
  } cases[] = {
      {EACCES, home + "/Téléchargements", "le dossier « ~/Téléchargements » n'accepte pas d'écriture"},
      {EROFS, "/media/clé", "le dossier « /media/clé » n'accepte pas d'écriture"},
      {ENOSPC, home, "il n'y a plus de place dans le dossier « ~ »"},
      {EDQUOT, "/srv", "il n'y a plus de place dans le dossier « /srv »"},
      {ENOTDIR, "/srv/f", "le dossier « /srv/f » n'existe pas"},
      {EIO, "/srv", "le dossier « /srv » n'a pas pu recevoir le fichier"},
      // Only the home folder itself is shortened, not a folder whose name starts alike.
      {ENOENT, home + "-autre", "le dossier « " + home + "-autre » n'existe pas"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_refused(texts, c.folder, c.error), c.reason) << c.error;
  }
  EXPECT_EQ(file_not_written(texts, home + "/Téléchargements"),
            "le fichier n'a pas pu être écrit dans « ~/Téléchargements »");
}

}  // namespace
}  // namespace shell::gtk
