#include "default_handler.hpp"

#include <gio/gio.h>

namespace shell::gtk {

Status open_with_default_handler(const std::string& uri) {
  // Only a complete absolute URI is handed on, and as a URI: the handler never sees text
  // that could read as a file name or a command-line option.
  if (g_uri_is_valid(uri.c_str(), G_URI_FLAGS_NONE, nullptr) == FALSE) {
    return make_error("not an absolute URI");
  }
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error) == FALSE) {
    std::string description = error != nullptr ? error->message : "no application handles this address";
    g_clear_error(&error);
    return make_error(std::move(description));
  }
  return {};
}

}  // namespace shell::gtk
