#pragma once

// Brings back a window whose own site could not be reached. A main-frame load of an address
// on the window's origin that finds no server, or no answer, shows the application's page for
// it, at the address that failed, and that address is tried again: on a growing schedule, at
// once when the network changes, and when the window is brought forward, until any other load
// takes its place. Other sites' failures, and error pages that a server sends, are left as
// WebKit shows them; an answer that cannot be read leaves the page the user was on.

#include <string>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "platform/signals.hpp"
#include "platform/sources.hpp"
#include "policies/load_failure.hpp"
#include "policies/retry_schedule.hpp"

namespace shell::gtk {

class LoadRecovery {
 public:
  LoadRecovery(WebKitWebView* view, const std::string& window_address, std::string unreachable_page);
  ~LoadRecovery() = default;
  LoadRecovery(const LoadRecovery&) = delete;
  LoadRecovery& operator=(const LoadRecovery&) = delete;

  // Whether the view stands at a failed address, waiting to try it again.
  [[nodiscard]] bool waiting() const { return !failed_uri_.empty(); }
  // Tries the failed address now, when there is one.
  void retry_now();
  // Someone asked the view for another load: it wins over the failed address and over a load
  // still under way, whose failure then changes nothing. Its own start would tell the same,
  // but only after a retry asked for in between had replaced it.
  void navigation_requested();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static gboolean on_retry_due(gpointer self);
  static gboolean on_no_answer(gpointer self);

  [[nodiscard]] bool is_own(const char* uri) const;
  bool handle_failure(const char* uri, const GError* error);

  WebKitWebView* view_;
  GNetworkMonitor* network_;
  std::string origin_;  // of the window's own address
  std::string page_;
  RetrySchedule schedule_;
  std::string failed_uri_;
  bool showing_page_ = false;  // the application's page is loading, not a page of the site
  bool failure_finishing_ = false;
  bool gave_up_waiting_ = false;
  bool newer_request_ = false;  // asked for, and not started yet
  Shown shown_ = Shown::nothing;
  OwnedSource retry_timer_;
  OwnedSource answer_timer_;
  SignalHandlers view_signals_{view_};
  SignalHandlers network_signals_{network_};
};

}  // namespace shell::gtk
