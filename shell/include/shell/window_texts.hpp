#pragma once

// The words that a window's own furniture shows, in the application's language: the page
// shown when the window's site cannot be reached, the notice of a page that keeps crashing,
// the find bar and the question put when a page keeps starting downloads by itself. The shell has none of its
// own.

#include <string>

namespace shell {

struct WindowTexts {
  // A whole HTML document, shown in place of a page of the window's own origin that could not
  // be loaded. It stands at the address that failed, so loading its own location (for example
  // with location.replace(location.href)) tries that address again.
  // Without it such failures show WebKit's own words and are not tried again.
  std::string unreachable_page;
  std::string crashed_notice;  // the page stopped working again and again
  std::string reload_button;   // under that notice
  std::string find_placeholder;
  std::string find_no_match;
  std::string many_downloads_question;  // the page starts downloads one after the other
  // Its buttons; an underscore marks the letter that, with Alt, presses the button.
  std::string allow_downloads_button;
  std::string block_downloads_button;
};

}  // namespace shell
