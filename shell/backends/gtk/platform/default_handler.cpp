#include "platform/default_handler.hpp"

#include <gio/gio.h>

#include "platform/media_registry.hpp"
#include "platform/owned.hpp"

namespace shell::gtk {

Status open_with_default_handler(const std::string& uri) {
  // Only a complete absolute URI is handed on, and as a URI: the handler never sees text
  // that could read as a file name or a command-line option.
  if (g_uri_is_valid(uri.c_str(), G_URI_FLAGS_NONE, nullptr) == FALSE) {
    return make_error("not an absolute URI");
  }
  const OwnedObject<GAppLaunchContext> context(g_app_launch_context_new());
  leave_media_registry_out_of(context.get());
  GError* failure = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &failure) == FALSE) {
    return make_error(take_error_message(failure, "no application handles this address"));
  }
  return {};
}

}  // namespace shell::gtk
