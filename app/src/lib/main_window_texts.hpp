#pragma once

// The French words of the main window's own furniture: the page shown while the hosted
// application cannot be reached, the notice of a page that keeps crashing, the find bar.

#include "shell/window_texts.hpp"
#include "url/url.hpp"

namespace uxa {

shell::WindowTexts main_window_texts(const url::Url& app_address);

}  // namespace uxa
