/*
 * Supplies the shell with its French wording for downloads and for the toggle shortcut, as two
 * structures built afresh on each call. Names in braces, such as {name}, {folder} and {key}, leave
 * here unfilled, so a translation may move them but must keep their spelling. The download texts
 * travel in the configuration, while the shortcut texts go to the global-shortcuts facility when
 * it is registered.
 */
#include "lib/desktop_texts.hpp"

namespace uxa {

// The reasons are fragments for failed_line, which supplies the full stop; they must not end with
// one. With the name "a.pdf" and connection_lost, the line reads "Le téléchargement de « a.pdf » a
// échoué : la connexion au serveur a été interrompue."
shell::DownloadTexts download_texts() {
  // Designated initializers must follow the order in which the structure declares its members, so
  // a new text goes at its declared place, not at the end.
  return shell::DownloadTexts{
      .running_line = "Téléchargement de « {name} »…",
      .saved_line = "« {name} » est enregistré dans {folder}.",
      .failed_line = "Le téléchargement de « {name} » a échoué : {reason}.",
      .cancelled_line = "Le téléchargement de « {name} » est annulé.",
      .saved_title = "Téléchargement terminé",
      .failed_title = "Échec du téléchargement",
      .cancelled_title = "Téléchargement annulé",
      .notice_action = kNoticeAction,
      // Reasons follow "a échoué :", so they start in lower case.
      .folder_read_only = "le dossier « {folder} » n'accepte pas d'écriture",
      .folder_full = "il n'y a plus de place dans le dossier « {folder} »",
      .folder_missing = "le dossier « {folder} » n'existe pas",
      .folder_refused = "le dossier « {folder} » n'a pas pu recevoir le fichier",
      .file_not_written = "le fichier n'a pas pu être écrit dans « {folder} »",
      .connection_lost = "la connexion au serveur a été interrompue",
      .no_folder = "aucun dossier de téléchargement n'est connu",
      .no_free_name = "tous les noms libres pour ce fichier sont pris",
      .unnamed_file = "téléchargement",
  };
}

// These lines start in lower case and have no full stop because the app reports a refusal after
// "indisponible : " on the same line. The advice to launch the application again to get its window
// back holds because handle_second_launch shows the main window; changing that handler would make
// none_offered and grab_out_of_reach wrong.
shell::ShortcutTexts shortcut_texts() {
  // Adjacent literals are joined with nothing between them, so each piece carries its own trailing
  // space. Some remedies need a relaunch, while portal_no_trigger and service_taken say that none
  // is needed; keep that difference when rewording.
  return shell::ShortcutTexts{
      // As French keyboards print them.
      .keys = {.control = "Ctrl",
               .alt = "Alt",
               .shift = "Maj",
               .super = "Super",
               .space = "Espace",
               .enter = "Entrée",
               .escape = "Échap",
               .tab = "Tab",
               .backspace = "Retour arrière"},
      // Each says what the user can do about it: these lines are all they are told.
      .none_offered =
          "ce bureau n'offre aux applications aucun raccourci global (ni portail des raccourcis "
          "globaux, ni session X11) ; pour ouvrir la fenêtre au clavier, créez dans les réglages "
          "du clavier du bureau un raccourci personnalisé qui lance l'application : la lancer à "
          "nouveau ramène sa fenêtre",
      .portal_silent =
          "le portail des raccourcis globaux du bureau ne répond pas ; relancez l'application pour réessayer",
      .portal_refused =
          "le bureau n'a pas accordé {key} à l'application (demande refusée ou annulée) ; "
          "relancez-la pour le redemander, ou choisissez une combinaison dans les réglages du "
          "clavier du bureau",
      .portal_failed =
          "le bureau n'a pas pu enregistrer {key} ; choisissez une combinaison dans les réglages "
          "du clavier du bureau, ou relancez l'application pour réessayer",
      .portal_no_trigger =
          "le bureau utilise déjà {key} et n'a attribué aucune touche au raccourci ; "
          "choisissez-en une dans les réglages du clavier du bureau (raccourcis des "
          "applications) : elle servira sans relancer l'application",
      .service_taken =
          "{key} sert déjà à une autre action du bureau ; donnez une autre touche à « {name} » "
          "dans la Configuration du système (Clavier, Raccourcis) : elle servira aussitôt, sans "
          "relancer l'application",
      .no_such_key = "le clavier n'a pas de touche pour {key}",
      .key_taken =
          "{key} est déjà pris par le bureau ou par une autre application ; libérez cette "
          "combinaison dans les réglages du clavier du bureau ou du gestionnaire de fenêtres, puis "
          "relancez l'application",
      .key_refused =
          "le serveur X a refusé {key} (erreur X n° {error}) ; relancez l'application pour réessayer",
      .grab_out_of_reach =
          "en session Wayland, le bureau ne transmet pas {key} aux applications X11 comme "
          "celle-ci (GNOME s'en sert pour le menu de la fenêtre) ; pour ouvrir la fenêtre au "
          "clavier, créez dans les réglages du clavier du bureau (Paramètres › Clavier › "
          "Raccourcis personnalisés) un raccourci sur une autre combinaison qui lance "
          "l'application : la lancer à nouveau ramène sa fenêtre",
  };
}

}  // namespace uxa
