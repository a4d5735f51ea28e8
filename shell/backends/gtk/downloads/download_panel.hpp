#pragma once

// The downloads of one web view, shown in its window without getting in the way: a small
// stack of rows in the bottom corner, one per download, with its name and progress while
// it runs, then where it went (open it, show its folder) or why it failed. It keeps to a
// corner: past the newest few rows, one line counts the others.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "downloads/download_job.hpp"
#include "platform/signals.hpp"
#include "shell/window_texts.hpp"

namespace shell::gtk {

class DownloadPanel {
 public:
  // Puts a panel over `view` in `overlay`; the panel lives as long as the view.
  static void attach(GtkOverlay* overlay, WebKitWebView* view, const WindowTexts& texts);
  // The panel over `view`, or null.
  static DownloadPanel* of(WebKitWebView* view);

  DownloadPanel(GtkOverlay* overlay, WindowTexts texts);
  ~DownloadPanel() = default;
  DownloadPanel(const DownloadPanel&) = delete;
  DownloadPanel& operator=(const DownloadPanel&) = delete;

  // Shows download `id` as `state`, told by `line`; `cancel` stops it while it runs.
  void show(std::uint64_t id, const DownloadState& state, const std::string& line,
            std::function<void()> cancel);

 private:
  struct Row {
    GtkWidget* box = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* progress = nullptr;
    GtkWidget* figure = nullptr;
    GtkWidget* buttons = nullptr;
    DownloadState::Phase shown = DownloadState::Phase::running;
    bool has_buttons = false;
    std::function<void()> cancel;
    std::string name;
    std::string path;
    std::string folder;
  };

  static void on_stack_destroyed(GtkWidget* widget, gpointer self);
  Row& row_for(std::uint64_t id);
  void set_buttons(std::uint64_t id, Row& row, DownloadState::Phase phase);
  void add_button(std::uint64_t id, Row& row, const std::string& label, const std::string& spoken,
                  void (*action)(DownloadPanel&, std::uint64_t));
  void close(std::uint64_t id);
  void show_newest();

  WindowTexts texts_;
  GtkWidget* stack_;  // null once the window's widgets are gone
  GtkWidget* more_;   // the stack's last child
  std::map<std::uint64_t, Row> rows_;
  SignalHandlers stack_signals_{stack_};
};

}  // namespace shell::gtk
