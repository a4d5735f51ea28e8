#include "page/session_context.hpp"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "platform/media_registry.hpp"
#include "platform/owned.hpp"
#include "posix/files.hpp"

namespace shell::gtk {
namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr const char* kCookieFileName = "cookies.sqlite";

// Each web process measures its own footprint against its memory limit on a timer that
// never slows down, hidden or not, and each measurement walks the whole of /proc/self/smaps:
// at WebKit's 30 s, twice a minute for a page that otherwise wakes once. A shortage of the
// machine's memory still reaches every process within seconds from the UI process's own
// monitor; only a process's growth past its own limit is seen later. The network process,
// seen taking no such measurements without settings of its own, is left alone.
constexpr double kFootprintPollSeconds = 120.0;

using MemoryPressureSettings =
    std::unique_ptr<WebKitMemoryPressureSettings, ReleaseWith<&webkit_memory_pressure_settings_free>>;

MemoryPressureSettings footprint_polled_rarely() {
  MemoryPressureSettings settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), kFootprintPollSeconds);
  return settings;
}

// WebKit opens the store out of process and says nothing when it cannot, so the file is
// opened here first: created for the user alone when missing, narrowed when not.
Status open_cookie_file(const std::string& path) {
  const Result<posix::Descriptor> file = posix::open_file(path, O_RDWR | O_CREAT | O_NOFOLLOW, kPrivateFile);
  if (!file)
    return system_error("cannot open the cookie store " + path, file.error().system_code.value_or(EIO));
  if (::fchmod(file->get(), kPrivateFile) != 0)
    return system_error("cannot restrict the cookie store " + path, errno);
  return {};
}

}  // namespace

std::unique_ptr<SessionContext> SessionContext::create(const platform::WebSession& session,
                                                       std::shared_ptr<SessionBus> bus,
                                                       Status& cookie_problem) {
  cookie_problem = {};
  bool data_folder_ready = !session.data_folder.empty();
  if (!data_folder_ready) {
    cookie_problem = make_error("no folder for the application's data is known");
  } else if (Status made = posix::ensure_private_folder(session.data_folder); !made) {
    cookie_problem = made;
    data_folder_ready = false;
  }
  // The caches are worth keeping but not worth a word: a cache folder that cannot be made
  // only costs WebKit its disk cache.
  const bool cache_folder_ready =
      !session.cache_folder.empty() && posix::ensure_private_folder(session.cache_folder);
  if (cache_folder_ready) keep_media_registry_in(session.cache_folder);

  const MemoryPressureSettings memory_pressure = footprint_polled_rarely();
  const OwnedObject<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data_folder_ready ? session.data_folder.c_str() : nullptr,
      "base-cache-directory", cache_folder_ready ? session.cache_folder.c_str() : nullptr, nullptr));
  OwnedObject<WebKitWebContext> context(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                                      "memory-pressure-settings", memory_pressure.get(), nullptr)));
  if (data_folder_ready) {
    const std::string cookie_file = session.data_folder + "/" + kCookieFileName;
    if (Status opened = open_cookie_file(cookie_file); !opened) {
      cookie_problem = opened;
    } else {
      webkit_cookie_manager_set_persistent_storage(
          webkit_website_data_manager_get_cookie_manager(manager.get()), cookie_file.c_str(),
          WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
  }
  return std::make_unique<SessionContext>(std::move(context), session.downloads, std::move(bus));
}

SessionContext::SessionContext(OwnedObject<WebKitWebContext> context, platform::DownloadRules rules,
                               std::shared_ptr<SessionBus> bus)
    : context_(std::move(context)), downloads_(context_.get(), std::move(rules), std::move(bus)) {}

}  // namespace shell::gtk
