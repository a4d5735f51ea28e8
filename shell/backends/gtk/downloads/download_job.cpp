#include "downloads/download_job.hpp"

#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <glib/gstdio.h>

#include "downloads/download_wording.hpp"
#include "downloads/partial_files.hpp"
#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "posix/files.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

constexpr mode_t kNewFolder = 0755;  // reduced by the file-creation mask, as any program's

// WebKit's own suggestion is empty when `filename*` does not decode, though the header
// names a fallback, so the header is read again by the shell's rules.
std::optional<std::string> header_file_name(WebKitDownload* download, const platform::DownloadRules& rules) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* header =
      headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (header == nullptr || !rules.header_file_name) return std::nullopt;
  return rules.header_file_name(header);
}

}  // namespace

DownloadJob::DownloadJob(WebKitDownload* download, const platform::DownloadRules& rules, Report report,
                         Done done)
    : download_(share_object(download)), rules_(rules), report_(std::move(report)), done_(std::move(done)) {
  state_.folder = rules_.folder;
  // Until the response names the file, the address does: a download can fail before that.
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download_.get()));
  state_.name = rules_.file_name(uri != nullptr ? uri : "");
  download_signals_.connect("decide-destination", &DownloadJob::on_decide_destination, this);
  download_signals_.connect("received-data", &DownloadJob::on_received_data, this);
  download_signals_.connect("failed", &DownloadJob::on_failed, this);
  download_signals_.connect("finished", &DownloadJob::on_finished, this);
}

DownloadJob::~DownloadJob() {
  // First: the cancel below makes WebKit report a failure, which this job must not hear.
  download_signals_.disconnect();
  if (!ended_) webkit_download_cancel(download_.get());
  remove_partial_file();
}

void DownloadJob::cancel() {
  if (!ended_) webkit_download_cancel(download_.get());
}

WebKitWebView* DownloadJob::web_view() const {
  return webkit_download_get_web_view(download_.get());
}

gboolean DownloadJob::on_decide_destination(WebKitDownload* /*download*/, const gchar* suggested,
                                            gpointer self) {
  call_guarded("deciding where a download goes",
               [&] { static_cast<DownloadJob*>(self)->decide_destination(suggested); });
  return TRUE;  // never WebKit's own choice, which replaces files
}

void DownloadJob::decide_destination(const char* suggested) {
  const std::optional<std::string> named = header_file_name(download_.get(), rules_);
  state_.name = rules_.file_name(named ? *named : suggested != nullptr ? suggested : "");
  if (rules_.folder.empty()) {
    fail(rules_.texts.no_folder);
    return;
  }
  if (const Status made = posix::ensure_folder(rules_.folder, posix::MissingParents::create, kNewFolder);
      !made) {
    fail(folder_refused(rules_.texts, rules_.folder, made.error().system_code.value_or(EIO)));
    return;
  }
  // Hidden while it grows, and unique: WebKit may overwrite this file, and only this one.
  // Locked while the download runs, so that no later start takes it for abandoned.
  partial_lock_ = posix::Descriptor(create_partial_file(rules_.folder, state_.name, temporary_path_));
  if (!partial_lock_.valid()) {
    fail(folder_refused(rules_.texts, rules_.folder, errno));
    return;
  }
  const OwnedText uri(g_filename_to_uri(temporary_path_.c_str(), nullptr, nullptr));
  webkit_download_set_allow_overwrite(download_.get(), TRUE);
  webkit_download_set_destination(download_.get(), uri.get());
  publish();
}

void DownloadJob::on_received_data(WebKitDownload* download, guint64 /*length*/, gpointer self) {
  constexpr gint64 kQuiet = G_USEC_PER_SEC / 10;
  auto* job = static_cast<DownloadJob*>(self);
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 size = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  const double fraction = size > 0 ? webkit_download_get_estimated_progress(download) : -1;
  job->state_.received = webkit_download_get_received_data_length(download);
  job->state_.size = size;
  // A view refreshed for every network chunk would cost more than the download: once a
  // percent, and no more than ten times a second for a size not known.
  const gint64 now = g_get_monotonic_time();
  const bool new_percent = std::floor(fraction * 100) != std::floor(job->state_.fraction * 100);
  if (!new_percent && (size > 0 || now - job->last_published_ < kQuiet)) return;
  job->state_.fraction = fraction;
  job->last_published_ = now;
  call_guarded("reporting a download's progress", [&] { job->publish(); });
}

void DownloadJob::on_failed(WebKitDownload* /*download*/, GError* error, gpointer self) {
  auto* job = static_cast<DownloadJob*>(self);
  call_guarded("reporting a failed download", [&] {
    job->ended_ = true;
    job->remove_partial_file();
    if (!job->own_failure_.empty()) {
      job->state_.phase = DownloadState::Phase::failed;
      job->state_.reason = job->own_failure_;
    } else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) !=
               FALSE) {
      job->state_.phase = DownloadState::Phase::cancelled;
    } else {
      job->state_.phase = DownloadState::Phase::failed;
      job->state_.reason =
          g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION) != FALSE
              ? file_not_written(job->rules_.texts, job->state_.folder)
              : job->rules_.texts.connection_lost;
    }
    job->publish();
  });
}

void DownloadJob::on_finished(WebKitDownload* /*download*/, gpointer self) {
  auto* job = static_cast<DownloadJob*>(self);
  call_guarded("ending a download", [&] {
    if (!job->ended_) {
      job->ended_ = true;
      job->take_final_name();
      job->publish();
    }
  });
  // Last: it may destroy the job.
  call_guarded("letting go of a download", [&] { job->done_(*job); });
}

void DownloadJob::take_final_name() {
  const Result<std::string> claimed = rules_.give_final_name(temporary_path_, state_.name);
  if (!claimed) {
    remove_partial_file();
    state_.phase = DownloadState::Phase::failed;
    const std::optional<int> code = claimed.error().system_code;
    state_.reason = code ? folder_refused(rules_.texts, rules_.folder, *code) : rules_.texts.no_free_name;
    return;
  }
  temporary_path_.clear();
  release_lock();
  state_.name = *claimed;
  state_.phase = DownloadState::Phase::saved;
}

void DownloadJob::fail(std::string reason) {
  own_failure_ = std::move(reason);
  webkit_download_cancel(download_.get());
}

void DownloadJob::remove_partial_file() {
  if (!temporary_path_.empty()) {
    g_remove(temporary_path_.c_str());
    temporary_path_.clear();
  }
  release_lock();
}

void DownloadJob::release_lock() {
  partial_lock_ = posix::Descriptor();
}

void DownloadJob::publish() {
  if (report_) report_(*this, state_);
}

}  // namespace shell::gtk
