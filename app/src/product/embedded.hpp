#pragma once

// Data that build-time tools turn into source files: the default window icon, decoded from
// icons/32x32.png, and the packaged pages, compressed from the front-end folder.

#include <span>

#include "shell/config.hpp"

namespace uxa::embedded {

shell::Image default_window_icon();
std::span<const shell::PackagedPage> packaged_pages();

}  // namespace uxa::embedded
