#pragma once

// Takes over the downloads of every web view of a WebKit context: each is saved by the
// shell's rules, shown in the panel of the window it started in, and, when that window is
// hidden or not focused as it ends, announced by a desktop notification.

#include <cstdint>
#include <map>
#include <memory>

#include <webkit2/webkit2.h>

#include "dbus/desktop_notifier.hpp"
#include "dbus/session_bus.hpp"
#include "downloads/download_job.hpp"
#include "platform/signals.hpp"
#include "platform/sources.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class Downloads {
 public:
  Downloads(WebKitWebContext* context, platform::DownloadRules rules, std::shared_ptr<SessionBus> bus);
  // Downloads still running stop here and leave no partial file.
  ~Downloads() = default;
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

 private:
  static void on_download_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean on_start_up_idle(gpointer self);
  void start(WebKitDownload* download);
  void report(std::uint64_t id, const DownloadJob& job, const DownloadState& state);
  void cancel(std::uint64_t id);

  WebKitWebContext* context_;
  platform::DownloadRules rules_;
  DesktopNotifier notifier_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::unique_ptr<DownloadJob>> jobs_;
  OwnedSource clean_up_source_;  // pending until the folder has been swept once
  SignalHandlers context_signals_{context_};
};

}  // namespace shell::gtk
