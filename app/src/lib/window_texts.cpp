/*
 * Supplies the French texts the main window shows, including a whole HTML page for when the
 * application's host cannot be reached. main_window_texts takes the host from the app address, and
 * unreachable_page sets it into fixed markup after html_escaped has made it plain text. The other
 * texts are constants.
 */
#include "lib/window_texts.hpp"

#include <string>
#include <string_view>

namespace uxa {
namespace {

// Each input character is looked at once and the output is never rescanned, so an added ampersand
// is not escaped again: "a&b" becomes "a&amp;b". Single quotes pass unchanged, so the result suits
// element text and double-quoted attributes, not single-quoted ones.
std::string html_escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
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

// Self-contained: the network is what is missing, so the page loads nothing.
std::string unreachable_page(std::string_view host) {
  // The host is the page's only variable part. The button loads the page's own address again with
  // location.replace, so repeated tries add no history entries.
  return "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><meta name=\"color-scheme\" "
         "content=\"light dark\"><title>Uxa</title><style>"
         "body{font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;"
         "height:100vh;margin:0;color:#333;background:#fafafa}"
         "main{max-width:32em;padding:2em;text-align:center}"
         "h1{font-size:1.3em;font-weight:600;margin:0 0 .6em}p{margin:0 0 1.4em;color:#666}"
         "button{font:inherit;padding:.5em 1.4em;border:1px solid #bbb;border-radius:6px;background:#fff;"
         "cursor:pointer}"
         // Follows the desktop's dark style as the window's own chrome does.
         "@media(prefers-color-scheme:dark){body{color:#eee;background:#242424}p{color:#aaa}"
         "button{color:inherit;background:#353535;border-color:#555}}"
         "</style></head><body><main>"
         "<h1>Uxa ne parvient pas à joindre " +
         html_escaped(host) +
         "</h1>"
         "<p>Vérifiez votre connexion à Internet. Uxa réessaiera automatiquement dans quelques instants.</p>"
         "<button id=\"reessayer\" autofocus onclick=\"location.replace(location.href)\">Réessayer</button>"
         "</main></body></html>";
}

}  // namespace

// Only the host name reaches the page; the address's scheme, port and path are not shown.
shell::WindowTexts main_window_texts(const url::Url& app_address) {
  return shell::WindowTexts{
      .unreachable_page = unreachable_page(app_address.hostname()),
      .crashed_notice = "La page d'Uxa s'est arrêtée plusieurs fois de suite.",
      .reload_button = "Recharger",
      .find_placeholder = "Rechercher dans la page",
      .find_no_match = "Aucun résultat",
      .many_downloads_question = "Uxa veut télécharger plusieurs fichiers",
      .allow_downloads_button = "_Autoriser",
      .block_downloads_button = "_Bloquer",
  };
}

}  // namespace uxa
