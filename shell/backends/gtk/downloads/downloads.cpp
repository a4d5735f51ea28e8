#include "downloads/downloads.hpp"

#include <memory>
#include <utility>

#include <gtk/gtk.h>

#include "downloads/download_panel.hpp"
#include "downloads/download_question.hpp"
#include "downloads/download_wording.hpp"
#include "downloads/partial_files.hpp"
#include "platform/active_window.hpp"
#include "platform/signals.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

// Whether the user is looking at `window` now; a notification says what they would miss.
bool user_sees(GtkWindow* window) {
  if (gtk_widget_get_visible(GTK_WIDGET(window)) == FALSE) return false;
  const GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native != nullptr &&
      (gdk_window_get_state(const_cast<GdkWindow*>(native)) & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    return false;
  }
  return is_active_for_window_manager(window).value_or(gtk_window_is_active(window) != FALSE);
}

}  // namespace

Downloads::Downloads(WebKitWebContext* context, platform::DownloadRules rules,
                     std::shared_ptr<SessionBus> bus)
    : context_(context),
      rules_(std::move(rules)),
      notifier_(std::move(bus), rules_.sender_name, rules_.texts.notice_action) {
  // What a previous run could not finish, killed or crashed, would otherwise stay for good.
  // Sweeping the folder reads every entry of it, so it waits until start-up is idle; the
  // partial files of this run's downloads are locked, and so safe from it meanwhile.
  if (!rules_.folder.empty())
    clean_up_source_ = attach_source(g_idle_source_new(), G_PRIORITY_LOW, on_start_up_idle, this);
  context_signals_.connect("download-started", &Downloads::on_download_started, this);
}

gboolean Downloads::on_start_up_idle(gpointer self) {
  auto* downloads = static_cast<Downloads*>(self);
  call_guarded("removing abandoned partial files",
               [downloads] { remove_abandoned_partial_files(downloads->rules_.folder); });
  return G_SOURCE_REMOVE;
}

void Downloads::on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer self) {
  call_guarded("starting a download", [&] { static_cast<Downloads*>(self)->start(download); });
}

void Downloads::start(WebKitDownload* download) {
  // One the page may not make now leaves no file and no trace in the panel.
  DownloadQuestion* question = DownloadQuestion::of(webkit_download_get_web_view(download));
  if (question != nullptr && !question->may_go_on(download)) {
    webkit_download_cancel(download);
    return;
  }
  const std::uint64_t id = next_id_++;
  jobs_.emplace(
      id, std::make_unique<DownloadJob>(
              download, rules_,
              [this, id](const DownloadJob& job, const DownloadState& state) { report(id, job, state); },
              [this, id](DownloadJob& /*job*/) { jobs_.erase(id); }));
}

void Downloads::report(std::uint64_t id, const DownloadJob& job, const DownloadState& state) {
  WebKitWebView* view = job.web_view();
  const std::string line = download_line(rules_.texts, state);
  if (DownloadPanel* panel = DownloadPanel::of(view)) {
    panel->show(id, state, line, [this, id] { cancel(id); });
  }
  if (state.phase == DownloadState::Phase::running || view == nullptr) return;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(top) && !user_sees(GTK_WINDOW(top))) {
    const std::shared_ptr<GtkWindow> window(share_object(GTK_WINDOW(top)).release(), g_object_unref);
    notifier_.notify({.title = notice_title(rules_.texts, state), .body = line, .category = "transfer"},
                     [window](const std::string& /*activation_token*/) { gtk_window_present(window.get()); });
  }
}

void Downloads::cancel(std::uint64_t id) {
  const auto found = jobs_.find(id);
  if (found != jobs_.end()) found->second->cancel();
}

}  // namespace shell::gtk
