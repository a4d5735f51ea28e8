#pragma once

#include "shell/config.hpp"
#include "shell/platform.hpp"

namespace shell::web_data {

// The folders and download rules of an application's web views, from its identifier and
// the user's environment (XDG base directories, user-dirs.dirs, HOME). Reads, never writes.
platform::WebSession web_session_for(const Config& config);

}  // namespace shell::web_data
