#pragma once

// The words that a window's own furniture shows, in the application's language: the page
// shown when the window's site cannot be reached, the notice of a page that keeps crashing,
// the find bar, the dialogs a page opens and the question put when a page keeps starting
// downloads by itself. The shell has none of its own.

#include <string>

namespace shell {

struct WindowTexts {
  // A whole HTML document, shown in place of a page of the window's own origin whose server
  // could not be reached. It stands at the address that failed, so loading its own location
  // (for example with location.replace(location.href)) tries that address again; that address
  // may lie deeper than the window's start, to which the document may offer a way back. The
  // document's own loads are navigations of the window like any other.
  // Without it such failures show WebKit's own words and are not tried again.
  std::string unreachable_page;
  std::string crashed_notice;  // the page stopped working again and again
  std::string reload_button;   // under that notice
  std::string find_placeholder;
  std::string find_no_match;
  // The dialogs a page opens (alert, confirm, prompt, the question before leaving a page),
  // under the application's name: a page's address may carry what is not for the screen.
  std::string dialog_title;
  std::string ok_button;
  std::string cancel_button;
  std::string leave_page_question;  // the page asks to be kept; the text is never the page's
  std::string stay_button;
  std::string leave_button;
  std::string print_title;              // the print dialog's
  std::string many_downloads_question;  // the page starts downloads one after the other
  // Its buttons; an underscore marks the letter that, with Alt, presses the button.
  std::string allow_downloads_button;
  std::string block_downloads_button;
};

}  // namespace shell
