#pragma once

// The figures of a download card, in the words and number style the application gives:
// how much has come, of how much, and the share.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "shell/window_texts.hpp"

namespace shell::gtk {

// `pattern` with each "{key}" of `values` replaced by its value; other text stays as it is.
std::string filled(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// An amount of data: whole bytes below a thousand, then tenths of the largest unit under it.
std::string data_amount(const WindowTexts& texts, std::uint64_t bytes);

// `received` of `size` bytes with the whole percentage reached; of an unknown size (0), what
// was received.
std::string progress_figure(const WindowTexts& texts, std::uint64_t received, std::uint64_t size);

}  // namespace shell::gtk
