#pragma once

#include <vector>

#include "shell/config.hpp"

namespace uxa {

// The configuration the application hands the shell: identity and version from the
// generated product constants, the default window icon, the packaged pages, and the
// permissions the application decided on, placed as they are.
shell::Config product_configuration(std::vector<shell::Grant> grants);

}  // namespace uxa
