// The French words of the main window's furniture, and the page shown while the hosted
// application cannot be reached.

#include "lib/main_window_texts.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace uxa {
namespace {

url::Url parsed(const char* text) {
  return url::parse(text).value();
}

TEST(UnreachablePage, NamesTheHostSaysItWillRetryAndOffersToRetryNow) {
  const std::string page = main_window_texts(parsed("https://app.uxa.fr:8443/tableau")).unreachable_page;
  EXPECT_NE(page.find("<html lang=\"fr\">"), std::string::npos);
  EXPECT_NE(page.find("Uxa ne parvient pas à joindre app.uxa.fr<"), std::string::npos) << page;
  EXPECT_NE(page.find("réessaiera automatiquement"), std::string::npos);
  // The retry loads the address that failed, at which the page stands.
  EXPECT_NE(page.find("onclick=\"location.replace(location.href)\">Réessayer</button>"), std::string::npos);
}

TEST(UnreachablePage, OffersTheWayBackToTheStartOnlyWhereItDoesNotStandThere) {
  const std::string page =
      main_window_texts(parsed("https://app.uxa.fr:8443/tableau?vue=1")).unreachable_page;
  // Hidden unless the failed address, where the page stands, is another than the start.
  EXPECT_NE(page.find("<button id=\"accueil\" hidden data-start=\"https://app.uxa.fr:8443/tableau?vue=1\" "
                      "onclick=\"location.replace(this.dataset.start)\">Revenir à l'accueil d'Uxa</button>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("b.hidden=b.dataset.start===location.href;"), std::string::npos) << page;
}

TEST(UnreachablePage, WritesTheStartAddressAsAnAttributeValue) {
  // A quote ends the attribute, an ampersand starts a character reference: both escaped.
  const std::string page = main_window_texts(parsed("https://app.uxa.fr/?a=\"b\"&c=<d>")).unreachable_page;
  EXPECT_NE(page.find("data-start=\"https://app.uxa.fr/?a=%22b%22&amp;c=%3Cd%3E\""), std::string::npos)
      << page;
}

TEST(UnreachablePage, LoadsNothingFromTheNetwork) {
  const std::string page = main_window_texts(parsed("https://app.uxa.fr/")).unreachable_page;
  for (const char* reference : {"src=", "href=", "url(", "@import"}) {
    EXPECT_EQ(page.find(reference), std::string::npos) << reference;
  }
}

TEST(UnreachablePage, WritesTheHostAsText) {
  // Hosts are parsed, so markup cannot get in; an IPv6 host keeps its brackets as text.
  const std::string page = main_window_texts(parsed("http://[::1]:47831/")).unreachable_page;
  EXPECT_NE(page.find("joindre [::1]<"), std::string::npos) << page;
}

TEST(WindowTexts, AreFrench) {
  const shell::WindowTexts texts = main_window_texts(parsed("https://app.uxa.fr/"));
  EXPECT_EQ(texts.reload_button, "Recharger");
  EXPECT_EQ(texts.crashed_notice, "La page d'Uxa s'est arrêtée plusieurs fois de suite.");
  EXPECT_EQ(texts.find_placeholder, "Rechercher dans la page");
  EXPECT_EQ(texts.find_no_match, "Aucun résultat");
  EXPECT_EQ(texts.many_downloads_question, "Uxa veut télécharger plusieurs fichiers");
  EXPECT_EQ(texts.allow_downloads_button, "_Autoriser");
  EXPECT_EQ(texts.block_downloads_button, "_Bloquer");
  EXPECT_EQ(texts.ok_button, "OK");
  EXPECT_EQ(texts.cancel_button, "Annuler");
  EXPECT_EQ(texts.stay_button, "Rester sur la page");
  EXPECT_EQ(texts.leave_button, "Quitter la page");
  EXPECT_EQ(texts.print_title, "Imprimer");
  EXPECT_NE(texts.leave_page_question.find("Quitter cette page ?"), std::string::npos);
}

TEST(WindowTexts, TitleThePageDialogsWithTheAppNameWhateverTheAddress) {
  for (const char* address :
       {"https://app.uxa.fr/", "http://127.0.0.1:47831/connexion-bureau?code=SECRET123"}) {
    EXPECT_EQ(main_window_texts(parsed(address)).dialog_title, "Uxa") << address;
  }
}

// The shell puts the file, the counts and the sizes where these patterns say; a pattern
// without its part would leave the user, or a screen reader, without it.
TEST(WindowTexts, EveryPatternHoldsThePartsTheShellFillsIn) {
  const shell::WindowTexts texts = main_window_texts(parsed("https://app.uxa.fr/"));
  const struct {
    const char* field;
    const std::string& pattern;
    std::vector<const char*> parts;
  } cases[] = {
      {"find_count", texts.find_count, {"{current}", "{total}"}},
      {"download_open", texts.download_open, {"{name}"}},
      {"download_show_in_folder", texts.download_show_in_folder, {"{name}"}},
      {"download_cancel", texts.download_cancel, {"{name}"}},
      {"download_close", texts.download_close, {"{name}"}},
      {"download_progress", texts.download_progress, {"{received}", "{size}", "{percent}"}},
      {"download_received", texts.download_received, {"{received}"}},
      {"downloads_more", texts.downloads_more, {"{count}"}},
      {"data_units[0]", texts.data_units[0], {"{size}"}},
      {"data_units[1]", texts.data_units[1], {"{size}"}},
      {"data_units[2]", texts.data_units[2], {"{size}"}},
      {"data_units[3]", texts.data_units[3], {"{size}"}},
  };
  for (const auto& c : cases) {
    for (const char* part : c.parts)
      EXPECT_NE(c.pattern.find(part), std::string::npos) << c.field << ": " << part;
  }
  // Said as it is, with no number to put in.
  EXPECT_EQ(texts.downloads_one_more.find('{'), std::string::npos);
  EXPECT_FALSE(texts.decimal_separator.empty());
}

}  // namespace
}  // namespace uxa
