#pragma once

// The words that a window's own furniture shows, in the application's language: the page
// shown when the window's site cannot be reached, the notice of a page that keeps crashing,
// the find bar, the download panel, the dialogs a page opens and the question put when a page
// keeps starting downloads by itself, the button of the desktop notifications its page shows.
// The shell has none of its own.
//
// A text with a part in braces is a pattern: "{name}" stands for a file's name, "{count}",
// "{current}" and "{total}" for whole numbers, "{received}" and "{size}" for amounts of data
// and "{percent}" for a whole percentage.

#include <array>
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

  std::string find_count;     // "{current}" of "{total}" matches
  std::string find_previous;  // the names of the find bar's buttons and of its field's icons
  std::string find_next;
  std::string find_close;
  std::string find_icon;
  std::string find_clear;

  std::string notice_action;  // the one button of a page's desktop notification: to the window

  // A download card's buttons, then what a screen reader says of them, each with "{name}".
  std::string download_open_button;
  std::string download_show_in_folder_button;
  std::string download_cancel_button;
  std::string download_close_button;
  std::string download_open;
  std::string download_show_in_folder;
  std::string download_cancel;
  std::string download_close;
  std::string download_progress;   // "{received}", "{size}" and "{percent}" of a running download
  std::string download_received;   // "{received}" of a download of unknown size
  std::string downloads_one_more;  // the line under the cards for those not shown: exactly one
  std::string downloads_more;      // "{count}" of them, more than one
  // Amounts of data: "{size}" in bytes, then thousands of them, millions and billions, with
  // the decimal separator between a whole part and its tenths.
  std::array<std::string, 4> data_units;
  std::string decimal_separator;
};

}  // namespace shell
