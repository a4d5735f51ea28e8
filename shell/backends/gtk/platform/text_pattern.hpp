#pragma once

// The application's texts with a part in braces: filled in with what the shell knows only
// when it shows them.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace shell::gtk {

// `pattern` with each "{key}" of `values` replaced by its value; other text stays as it is.
std::string filled(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace shell::gtk
