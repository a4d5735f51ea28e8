#pragma once

#include <string_view>

namespace shell::login_item {

// Whether `text` can be carried by a property list or a desktop entry at all: valid UTF-8
// without control characters other than tab, line feed and carriage return.
bool is_plain_text(std::string_view text);

}  // namespace shell::login_item
