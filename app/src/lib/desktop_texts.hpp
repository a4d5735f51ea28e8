#pragma once

// The French words that the shell shows outside the main window's furniture: about
// downloads, on their cards and in their notices, and about the toggle shortcut, whose
// refusals the app reports.

#include "shell/download_texts.hpp"
#include "shell/shortcut_texts.hpp"

namespace uxa {

// The button of every desktop notice, which brings the window forward.
inline constexpr const char* kNoticeAction = "Afficher";

shell::DownloadTexts download_texts();
shell::ShortcutTexts shortcut_texts();

}  // namespace uxa
