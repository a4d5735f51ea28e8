#include "page/load_recovery.hpp"

#include <utility>

#include "platform/owned.hpp"
#include "platform/signals.hpp"

namespace shell::gtk {
namespace {

std::string origin_of(const char* uri) {
  if (uri == nullptr || *uri == '\0') return {};
  const OwnedSecurityOrigin origin(webkit_security_origin_new_for_uri(uri));
  const OwnedText text(webkit_security_origin_to_string(origin.get()));
  return text ? text.get() : "";
}

FailureCause cause_of(const GError* error, bool unanswered) {
  if (unanswered) return FailureCause::no_answer;
  // A refusal by a policy, a download taking over, or a load the user replaced is no failure
  // of the site.
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
      error->domain == WEBKIT_DOWNLOAD_ERROR ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) != FALSE) {
    return FailureCause::replaced;
  }
  // The HTTP library's own errors come after the server answered: headers it cannot parse
  // (a NUL in a file name, say), a body it cannot decode, redirects without end.
  if (error->domain == SOUP_SESSION_ERROR) return FailureCause::bad_answer;
  return FailureCause::unreachable;
}

OwnedSource seconds_timer(std::chrono::seconds delay, GSourceFunc callback, gpointer data) {
  return attach_source(g_timeout_source_new_seconds(static_cast<guint>(delay.count())), G_PRIORITY_DEFAULT,
                       callback, data);
}

}  // namespace

LoadRecovery::LoadRecovery(WebKitWebView* view, const std::string& window_address,
                           std::string unreachable_page)
    : view_(view),
      network_(g_network_monitor_get_default()),
      origin_(origin_of(window_address.c_str())),
      page_(std::move(unreachable_page)) {
  view_signals_.connect("load-changed", &LoadRecovery::on_load_changed, this);
  view_signals_.connect("load-failed", &LoadRecovery::on_load_failed, this);
  network_signals_.connect("network-changed", &LoadRecovery::on_network_changed, this);
}

bool LoadRecovery::is_own(const char* uri) const {
  return !origin_.empty() && origin_of(uri) == origin_;
}

void LoadRecovery::navigation_requested() {
  failed_uri_.clear();
  retry_timer_.reset();
  newer_request_ = true;
  schedule_.reset();  // should it fail too, it is a first failure
}

void LoadRecovery::retry_now() {
  if (failed_uri_.empty()) return;
  const std::string uri = std::exchange(failed_uri_, {});
  retry_timer_.reset();
  showing_page_ = false;
  failure_finishing_ = false;
  webkit_web_view_load_uri(view_, uri.c_str());
}

void LoadRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* recovery = static_cast<LoadRecovery*>(self);
  if (event == WEBKIT_LOAD_FINISHED && std::exchange(recovery->failure_finishing_, false)) return;
  if (recovery->showing_page_) {
    if (event == WEBKIT_LOAD_COMMITTED) recovery->shown_ = Shown::own_page;
    if (event == WEBKIT_LOAD_FINISHED) recovery->showing_page_ = false;
    return;
  }
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // Whatever loads now replaces the failed address, the retry included.
      recovery->newer_request_ = false;
      recovery->failed_uri_.clear();
      recovery->gave_up_waiting_ = false;
      recovery->retry_timer_.reset();
      recovery->answer_timer_.reset();
      if (recovery->is_own(webkit_web_view_get_uri(view))) {
        recovery->answer_timer_ =
            seconds_timer(RetrySchedule::kLongestWaitForAnswer, &LoadRecovery::on_no_answer, self);
      }
      break;
    case WEBKIT_LOAD_COMMITTED:
      recovery->answer_timer_.reset();
      recovery->shown_ = Shown::site_page;
      break;
    case WEBKIT_LOAD_FINISHED:
      recovery->schedule_.reset();
      break;
    default:
      break;
  }
}

gboolean LoadRecovery::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri,
                                      GError* error, gpointer self) {
  auto* recovery = static_cast<LoadRecovery*>(self);
  return recovery->handle_failure(uri, error) ? TRUE : FALSE;
}

bool LoadRecovery::handle_failure(const char* uri, const GError* error) {
  answer_timer_.reset();
  const bool unanswered = std::exchange(gave_up_waiting_, false);
  // Without a page of the application's, failures stay WebKit's, which shows its own.
  if (page_.empty() || showing_page_) return false;
  const FailedLoad failed{.cause = cause_of(error, unanswered),
                          .own_origin = is_own(uri),
                          .superseded = newer_request_,
                          .shown = shown_};
  switch (outcome_of(failed)) {
    case FailureOutcome::keep_page:
      return true;  // WebKit's error page would replace what the user has, or what comes next
    case FailureOutcome::engine_page:
      return false;
    case FailureOutcome::unreachable_page:
      break;
  }

  failed_uri_ = uri;
  failure_finishing_ = true;  // WebKit reports the failed load as finished right after this
  retry_timer_ = seconds_timer(schedule_.next_delay(), &LoadRecovery::on_retry_due, this);
  showing_page_ = true;
  webkit_web_view_load_alternate_html(view_, page_.c_str(), uri, uri);
  return true;
}

void LoadRecovery::on_network_changed(GNetworkMonitor* /*monitor*/, gboolean available, gpointer self) {
  if (available != FALSE) static_cast<LoadRecovery*>(self)->retry_now();
}

gboolean LoadRecovery::on_retry_due(gpointer self) {
  auto* recovery = static_cast<LoadRecovery*>(self);
  recovery->retry_now();
  return G_SOURCE_REMOVE;
}

// Stopping the load makes WebKit report it as cancelled, which this flag turns into a failure.
gboolean LoadRecovery::on_no_answer(gpointer self) {
  auto* recovery = static_cast<LoadRecovery*>(self);
  recovery->gave_up_waiting_ = true;
  webkit_web_view_stop_loading(recovery->view_);
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
