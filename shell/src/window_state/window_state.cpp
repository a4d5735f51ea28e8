#include "shell/window_state.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "geometry_rules.hpp"
#include "posix/files.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"
#include "state_file_format.hpp"
#include "state_file_path.hpp"
#include "window_record.hpp"

namespace shell {

using window_state::WindowRecord;
using window_state::WindowRecords;

namespace {

// Far beyond what any number of windows needs; a larger file is not ours.
constexpr std::size_t kMaxFileSize = std::size_t{1} << 20U;

// The one line a run writes when the file cannot be kept: the user can remove what stands in
// its way, where silence would lose the geometry at every exit.
void report_obstacle(bool& reported, const Error& error) {
  if (std::exchange(reported, true)) return;
  (void)std::fprintf(stderr, "window state: the window geometry cannot be kept: %s\n",
                     error.description.c_str());
}

bool listed(const std::vector<std::string>& labels, std::string_view label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace

struct WindowState::State {
  Settings settings;
  std::string identifier;

  // Window requests are never made while this is held: a backend may report the resulting
  // move or resize before the request returns, and that report takes the lock again.
  std::mutex mutex;
  WindowRecords records;
  std::set<std::string, std::less<>> being_restored;
  std::set<std::string, std::less<>> last_moved_maximized;  // labels whose last recorded move was
  bool obstacle_reported = false;                           // main thread only: assembly and exit

  std::optional<WindowRecord> record_of(std::string_view label) {
    const std::scoped_lock lock(mutex);
    const auto found = records.find(label);
    if (found == records.end()) return std::nullopt;
    return found->second;
  }

  // Whether the window's last recorded move came while it was maximized; notes this one.
  bool moved_maximized(std::string_view label, bool maximized) {
    const std::scoped_lock lock(mutex);
    const auto found = last_moved_maximized.find(label);
    const bool before = found != last_moved_maximized.end();
    if (maximized && !before) last_moved_maximized.emplace(label);
    if (!maximized && before) last_moved_maximized.erase(found);
    return before;
  }

  void store(std::string_view label, const WindowRecord& record) {
    const std::scoped_lock lock(mutex);
    records.insert_or_assign(std::string(label), record);
  }

  // The record of a window whose own events are to be followed now.
  std::optional<WindowRecord> followed_record(std::string_view label) {
    const std::scoped_lock lock(mutex);
    if (being_restored.contains(label)) return std::nullopt;
    const auto found = records.find(label);
    if (found == records.end()) return std::nullopt;
    return found->second;
  }
};

WindowState::WindowState(Settings settings) : state_(std::make_unique<State>()) {
  state_->settings = std::move(settings);
}
// The base holds no state, so a moved window state is a fresh base around the same records.
WindowState::WindowState(WindowState&& other) noexcept : state_(std::move(other.state_)) {}
WindowState::~WindowState() = default;

Status WindowState::assemble(const AssemblyContext& context) {
  state_->identifier = context.config.identifier;
  const auto path = window_state::state_file_path(state_->identifier, state_->settings.file_name);
  if (!path) return {};
  // Saves killed in earlier runs between writing and renaming left their files behind.
  posix::remove_stale_temporaries(*path);
  const Result<std::string> text = posix::read_regular_file(*path, kMaxFileSize);
  if (!text) {
    // A folder in the file's place, or a file in its folder's, stops every save.
    const int cause = text.error().system_code.value_or(0);
    if (cause == EISDIR || cause == ENOTDIR) report_obstacle(state_->obstacle_reported, text.error());
    return {};
  }
  std::optional<WindowRecords> records = window_state::parse_records(*text);
  if (!records) return {};
  const std::scoped_lock lock(state_->mutex);
  state_->records = std::move(*records);
  return {};
}

void WindowState::window_created(const AppHandle& app, const Window& window) {
  const Settings& settings = state_->settings;
  const std::string& label = window.label();
  if (listed(settings.denylist, label)) return;
  {
    const std::scoped_lock lock(state_->mutex);
    state_->being_restored.insert(label);
  }

  const std::optional<WindowRecord> remembered = state_->record_of(label);
  if (!remembered || remembered->is_default()) {
    state_->store(label, window_state::record_from_window(window, settings.flags));
  } else if (!listed(settings.skip_initial_state, label)) {
    // A refused request ends the restore where it is; there is nobody to tell.
    static_cast<void>(
        window_state::apply_record(window, *remembered, settings.flags, [&app] { return app.monitors(); }));
  }

  const std::scoped_lock lock(state_->mutex);
  state_->being_restored.erase(label);
}

void WindowState::window_event(const AppHandle& /*app*/, const Window& window, const WindowEvent& event) {
  const std::string& label = window.label();
  std::optional<WindowRecord> record = state_->followed_record(label);
  if (!record) return;

  switch (event.kind()) {
    case WindowEvent::Kind::moved: {
      if (!window_state::move_counts(window)) return;
      const bool maximized = window.is_maximized().value_or(false);
      window_state::record_move(*record, event.position(),
                                state_->moved_maximized(label, maximized) && maximized);
      break;
    }
    case WindowEvent::Kind::resized: {
      const std::optional<PhysicalSize> size = window_state::size_after_resize(window, event.size());
      if (!size) return;
      record->width = size->width;
      record->height = size->height;
      break;
    }
    case WindowEvent::Kind::close_requested:
      // Kept even when a question fails part-way: what was read is the window's latest state.
      static_cast<void>(window_state::refresh_record(*record, window, state_->settings.flags));
      break;
    case WindowEvent::Kind::focused:
    case WindowEvent::Kind::unfocused:
    case WindowEvent::Kind::notification_clicked:
      return;
  }
  state_->store(label, *record);
}

void WindowState::exiting(const AppHandle& app) {
  WindowRecords records;
  {
    const std::scoped_lock lock(state_->mutex);
    records = state_->records;
  }
  for (auto& [label, record] : records) {
    const std::optional<Window> window = app.get_window(label);
    if (!window) continue;
    // A window that cannot answer leaves the file as the last orderly exit wrote it rather
    // than a record that is half new.
    if (!window_state::refresh_record(record, *window, state_->settings.flags)) return;
  }
  {
    const std::scoped_lock lock(state_->mutex);
    state_->records = records;
  }

  const auto path = window_state::state_file_path(state_->identifier, state_->settings.file_name);
  if (!path) return;
  Status saved = posix::ensure_folder(path->parent_path(), posix::MissingParents::create);
  if (saved) saved = posix::replace_file(*path, window_state::format_records(records), 0600);
  if (!saved) report_obstacle(state_->obstacle_reported, saved.error());
}

}  // namespace shell
