#pragma once

// The per-user launch agent that the system loads at login.

#include <span>
#include <string>
#include <string_view>

#include "login_item_file.hpp"
#include "shell/result.hpp"

namespace shell::login_item {

// ~/Library/LaunchAgents/NAME.plist; the user's Library folder must already exist.
Result<LoginItemFile> launch_agent_file(std::string_view name);

// The property list that runs `program_arguments` (the program first) at login.
std::string launch_agent_text(std::string_view name, std::span<const std::string> program_arguments);

}  // namespace shell::login_item
