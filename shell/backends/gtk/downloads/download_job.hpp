#pragma once

// One download from start to end. WebKit writes it under a temporary name in the download
// folder; once complete it takes its final name there, one that no file has, so nothing is
// ever replaced. A download that fails or is cancelled leaves nothing behind.

#include <cstdint>
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "posix/descriptor.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

struct DownloadState {
  enum class Phase : std::uint8_t { running, saved, failed, cancelled };
  Phase phase = Phase::running;
  std::string name;            // the file's name, its final one once saved
  std::string folder;          // where it goes
  double fraction = -1;        // received share while running; negative when the size is unknown
  std::uint64_t received = 0;  // bytes so far
  std::uint64_t size = 0;      // bytes in all, 0 when the server did not say
  std::string reason;          // failed: why, in the application's words
  [[nodiscard]] std::string path() const { return folder + "/" + name; }
};

class DownloadJob {
 public:
  // `report` hears every change of state; `done` is called last, once, and may destroy the job.
  using Report = std::function<void(const DownloadJob& job, const DownloadState& state)>;
  using Done = std::function<void(DownloadJob& job)>;

  DownloadJob(WebKitDownload* download, const platform::DownloadRules& rules, Report report, Done done);
  // A download still running is stopped and its partial file removed.
  ~DownloadJob();
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;

  void cancel();
  [[nodiscard]] WebKitWebView* web_view() const;

 private:
  static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer self);
  static void on_received_data(WebKitDownload* download, guint64 length, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  void decide_destination(const char* suggested);
  void take_final_name();
  void fail(std::string reason);
  void remove_partial_file();
  void release_lock();
  void publish();

  OwnedObject<WebKitDownload> download_;
  SignalHandlers download_signals_{download_.get()};
  const platform::DownloadRules& rules_;
  Report report_;
  Done done_;
  DownloadState state_;
  std::string temporary_path_;      // empty until WebKit has a destination, and once it is gone
  posix::Descriptor partial_lock_;  // holds the lock on the partial file while it is ours
  std::string own_failure_;         // a reason of ours, set before WebKit is told to stop
  bool ended_ = false;
  gint64 last_published_ = 0;  // monotonic microseconds
};

}  // namespace shell::gtk
