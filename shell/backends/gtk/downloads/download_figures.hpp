#pragma once

// The figures of a download card, in the words and number style the application gives:
// how much has come, of how much, and the share.

#include <cstdint>
#include <string>

#include "shell/window_texts.hpp"

namespace shell::gtk {

// An amount of data: whole bytes below a thousand, then tenths of the largest unit under it.
std::string data_amount(const WindowTexts& texts, std::uint64_t bytes);

// `received` of `size` bytes with the whole percentage reached; of an unknown size (0), what
// was received.
std::string progress_figure(const WindowTexts& texts, std::uint64_t received, std::uint64_t size);

}  // namespace shell::gtk
