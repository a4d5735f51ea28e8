/*
 * Builds the French texts of the main window, among them a complete HTML page for when the
 * application cannot be reached. Only that page depends on the app address: its host and full text
 * are escaped and set into the markup. The other entries are fixed words or templates whose names
 * in braces are left unfilled here.
 */
#include "lib/main_window_texts.hpp"

#include <string>
#include <string_view>

#include "lib/desktop_texts.hpp"

namespace uxa {
namespace {

// Makes text fit for element content and for attributes in double quotes; the apostrophe is left
// as it is, so the result does not suit an attribute in single quotes. For example, a&b"c becomes
// a&amp;b&quot;c.
std::string html_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Each input character is looked at once, so the ampersand of an escape just written is not
  // escaped again. The bytes of accented letters match no case and are copied unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Self-contained: the network is what is missing, so the page loads nothing. It stands at the
// address that failed; when that is not the app's own start, a page deeper in the app that
// keeps failing must not hold the user, so a second button leads back to the start.
std::string unreachable_page(std::string_view host, std::string_view start) {
  // Both buttons use location.replace, which adds no entry to the history, so repeated attempts do
  // not pile up behind the back button. The second button starts hidden, and the script at the end
  // compares its data-start with location.href as exact strings: at the start address it stays
  // hidden, at a deeper path such as /notes it appears. The id "accueil" links the style, the
  // button and the script, so it must change in all three. The script's outer braces keep b out of
  // the page's global scope.
  return "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><meta name=\"color-scheme\" "
         "content=\"light dark\"><title>Uxa</title><style>"
         "body{font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;"
         "height:100vh;margin:0;color:#333;background:#fafafa}"
         "main{max-width:32em;padding:2em;text-align:center}"
         "h1{font-size:1.3em;font-weight:600;margin:0 0 .6em}p{margin:0 0 1.4em;color:#666}"
         "button{font:inherit;padding:.5em 1.4em;margin:0 .3em;border:1px solid #bbb;border-radius:6px;"
         "background:#fff;cursor:pointer}"
         "#accueil{border-color:transparent;background:transparent;text-decoration:underline}"
         // Follows the desktop's dark style as the window's own chrome does.
         "@media(prefers-color-scheme:dark){body{color:#eee;background:#242424}p{color:#aaa}"
         "button{color:inherit;background:#353535;border-color:#555}"
         "#accueil{border-color:transparent;background:transparent}}"
         "</style></head><body><main>"
         "<h1>Uxa ne parvient pas à joindre " +
         html_escaped(host) +
         "</h1>"
         "<p>Vérifiez votre connexion à Internet. Uxa réessaiera automatiquement dans quelques instants.</p>"
         "<button id=\"reessayer\" autofocus onclick=\"location.replace(location.href)\">Réessayer</button>"
         "<button id=\"accueil\" hidden data-start=\"" +
         html_escaped(start) +
         "\" onclick=\"location.replace(this.dataset.start)\">Revenir à l'accueil d'Uxa</button>"
         "<script>{const b=document.getElementById(\"accueil\");"
         "b.hidden=b.dataset.start===location.href;}</script>"
         "</main></body></html>";
}

}  // namespace

// Texts that hold a number are whole templates, so word order and spacing stay a matter of
// translation: with the size 3,5 the third data unit reads "3,5 Mo". The units run from bytes
// upwards by size, and their order must be kept. A single further download has its own text
// because the French noun and adjective change in the plural.
shell::WindowTexts main_window_texts(const url::Url& app_address) {
  // The page is built from href(), the address in its serialized form, because the page's script
  // compares it with location.href character by character. The returned page owns its text and
  // keeps no view into the address.
  return shell::WindowTexts{
      .unreachable_page = unreachable_page(app_address.hostname(), app_address.href()),
      .crashed_notice = "La page d'Uxa s'est arrêtée plusieurs fois de suite.",
      .reload_button = "Recharger",
      .find_placeholder = "Rechercher dans la page",
      .find_no_match = "Aucun résultat",
      .dialog_title = "Uxa",
      .ok_button = "OK",
      .cancel_button = "Annuler",
      .leave_page_question =
          "Quitter cette page ? Les modifications que vous avez apportées pourraient ne pas "
          "être enregistrées.",
      .stay_button = "Rester sur la page",
      .leave_button = "Quitter la page",
      .print_title = "Imprimer",
      .many_downloads_question = "Uxa veut télécharger plusieurs fichiers",
      .allow_downloads_button = "_Autoriser",
      .block_downloads_button = "_Bloquer",
      .find_count = "{current} sur {total}",
      .find_previous = "Résultat précédent",
      .find_next = "Résultat suivant",
      .find_close = "Fermer la recherche",
      .find_icon = "Rechercher",
      .find_clear = "Effacer la recherche",
      .notice_action = kNoticeAction,
      .download_open_button = "Ouvrir",
      .download_show_in_folder_button = "Afficher dans le dossier",
      .download_cancel_button = "Annuler",
      .download_close_button = "Fermer",
      .download_open = "Ouvrir {name}",
      .download_show_in_folder = "Afficher {name} dans le dossier",
      .download_cancel = "Annuler {name}",
      .download_close = "Fermer {name}",
      // French typography keeps a number with its unit and the percent sign: no-break spaces.
      .download_progress = "{received} sur {size} — {percent}\u00a0%",
      .download_received = "{received} reçus",
      .downloads_one_more = "et 1 autre téléchargement",
      .downloads_more = "et {count} autres téléchargements",
      .data_units = {"{size}\u00a0octets", "{size}\u00a0ko", "{size}\u00a0Mo", "{size}\u00a0Go"},
      .decimal_separator = ",",
  };
}

}  // namespace uxa
