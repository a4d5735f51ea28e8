#pragma once

// Answers for requests to the local origin, where the packaged pages are served.

#include <span>
#include <string_view>

#include "shell/config.hpp"
#include "shell/platform.hpp"

namespace shell::detail {

// `path` is the request's path; the origin's root means "/index.html".
platform::LocalResponse serve_local_page(std::span<const PackagedPage> pages, std::string_view path);

platform::LocalResponse not_found_response();
platform::LocalResponse server_error_response();

}  // namespace shell::detail
