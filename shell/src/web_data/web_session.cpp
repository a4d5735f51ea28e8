/*
 * Collects the environment, the configuration and the text of user-dirs.dirs into one session
 * value: folders first, then the callbacks that name downloads. The decisions are left to the
 * rules in the other headers; the work here is reading and wiring. The callbacks capture their
 * inputs by value, so they hold no reference to `config` or to the local session.
 */
#include "web_session.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "content_disposition.hpp"
#include "download_names.hpp"
#include "user_folders.hpp"

namespace shell::web_data {
namespace {

std::string_view environment(const char* name) {
  // The shell never changes its own environment, so reading it races with nothing.
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  // A string_view must not be built from a null pointer, so an unset variable becomes empty text.
  // The view points into the environment itself.
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

// A missing or unreadable file reads as empty, which means "no folder configured".
std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

platform::WebSession web_session_for(const Config& config) {
  const std::string_view home = environment("HOME");
  platform::WebSession session;
  if (std::optional<WebFolders> folders =
          web_folders(environment("XDG_DATA_HOME"), environment("XDG_CACHE_HOME"), home, config.identifier)) {
    session.data_folder = std::move(folders->data);
    session.cache_folder = std::move(folders->cache);
  }
  // The two path functions below prepend home without checking it, so a relative or missing home
  // must be stopped here.
  if (!home.empty() && home.front() == '/') {
    session.downloads.folder =
        download_folder(file_text(user_dirs_file(environment("XDG_CONFIG_HOME"), home)), home);
  }
  session.downloads.file_name = [unnamed = config.download_texts.unnamed_file](std::string_view suggested) {
    return plain_file_name(suggested, unnamed);
  };
  session.downloads.header_file_name = [](std::string_view header) {
    return content_disposition_file_name(received_header_bytes(header));
  };
  // The folder is copied at this moment, so this assignment has to stay after the one that works
  // out downloads.folder.
  session.downloads.give_final_name = [folder = session.downloads.folder](const std::string& partial,
                                                                          std::string_view name) {
    return web_data::give_final_name(partial, folder, name);
  };
  session.downloads.sender_name = config.product_name;
  session.downloads.texts = config.download_texts;
  return session;
}

}  // namespace shell::web_data
