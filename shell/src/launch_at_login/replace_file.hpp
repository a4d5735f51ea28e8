#pragma once

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::login_item {

// Makes folder/file_name hold exactly `text`, with the permission bits 0666 as reduced by the
// process's file-creation mask. The text goes to a new file beside the target first, reaches
// the disk, and is then renamed over the target, so readers and a crash at any moment see
// either the old file (or none) or the whole new one. On failure nothing new is left behind.
Status replace_file(const std::string& folder, const std::string& file_name, std::string_view text);

}  // namespace shell::login_item
