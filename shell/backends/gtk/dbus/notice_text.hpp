#pragma once

// The texts a page gives its notifications, made fit for the desktop's notification
// service: valid UTF-8, and short enough for a notification.

#include <string>

namespace shell::gtk {

// The longest title and body, in characters, that a page's notification keeps.
inline constexpr long kNoticeTitleLimit = 100;
inline constexpr long kNoticeBodyLimit = 400;

// `text` as valid UTF-8 (null as empty), cut to `limit` characters, the last of them an
// ellipsis, where it was longer.
std::string bounded_text(const char* text, long limit);

}  // namespace shell::gtk
