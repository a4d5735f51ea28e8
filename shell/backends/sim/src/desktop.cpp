/*
 * Puts the test's side of the simulated desktop over one DesktopState, which the platforms made
 * here share. Setting the stage changes that state at once, while actions of the user and the
 * system are posted to the loop and take effect when it reaches them. Those tasks look up their
 * window or tray by name when they run, not when they are queued, so one that is gone by then is
 * simply not found. Calls on behalf of a page skip the queue and answer directly. The observers
 * read the same state, some as copies and some as pointers or references into it.
 */
#include "shell/sim/desktop.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "desktop_state.hpp"
#include "sim_platform.hpp"

namespace shell::sim {
namespace {

// Decides what command_lines() leaves out: any operation whose name starts with "is_", and the few
// questions in the table whose names do not show it.
bool is_question(std::string_view operation) {
  static constexpr std::array<std::string_view, 5> kQuestions{"inner_size", "outer_position", "scale_factor",
                                                              "monitors", "is_checked"};
  return operation.starts_with("is_") ||
         std::find(kQuestions.begin(), kQuestions.end(), operation) != kQuestions.end();
}

std::string line_of(const Desktop::Request& request) {
  std::string line = request.label;
  if (!line.empty()) line += " ";
  line += request.operation;
  if (!request.argument.empty()) line += " " + request.argument;
  if (request.failed) line += request.operation == "navigate" ? " (refused)" : " (failed)";
  return line;
}

}  // namespace

Desktop::Desktop() : state_(std::make_unique<detail::DesktopState>()) {}

// Defined here because the header only declares DesktopState, and the unique_ptr needs the whole
// type to delete it.
Desktop::~Desktop() = default;

std::function<Result<std::unique_ptr<platform::Platform>>()> Desktop::loader() {
  return [this]() -> Result<std::unique_ptr<platform::Platform>> { return make_platform(); };
}

std::unique_ptr<platform::Platform> Desktop::make_platform() {
  return detail::make_sim_platform(*state_, kScriptEnded);
}

void Desktop::set_monitors(std::vector<Monitor> monitors) {
  state_->monitors = std::move(monitors);
}

// Rules are added to those already there; only clear_failures() here takes them away.
void Desktop::fail(std::string operation, std::string subject, int times) {
  state_->failures.push_back({std::move(operation), std::move(subject), times});
}

// Leaves `times` at its default of -1, so every attempt to create this item fails.
void Desktop::fail_menu_item(std::string item_id) {
  fail("create_menu_item", std::move(item_id));
}

void Desktop::clear_failures() {
  state_->failures.clear();
}

void Desktop::answer_shortcuts_later() {
  state_->answer_shortcuts_later = true;
}

// Steps get the desktop itself, so a step may queue actions or add further steps.
Desktop& Desktop::then(std::function<void(Desktop&)> step) {
  state_->loop.add_step([this, step = std::move(step)] { step(*this); });
  return *this;
}

bool Desktop::wait_for_post(std::chrono::milliseconds timeout, std::size_t count) {
  return state_->loop.wait_for_foreign_posts(timeout, count);
}

Desktop& Desktop::until(std::function<bool(const Desktop&)> effect, std::chrono::milliseconds timeout) {
  state_->loop.add_wait([this, effect = std::move(effect)] { return effect(*this); }, timeout);
  return *this;
}

// For an item that can be chosen, the mark changes before the event goes out, so a handler that
// asks for it sees the new one: an unchecked item is already checked when menu_item_chosen
// arrives. A disabled item or a separator ends the task without an event; a tray or item that is
// not found does not, and the choice is still reported.
void Desktop::choose_menu_item(std::string tray_id, std::string item_id) {
  state_->loop.post([state = state_.get(), tray_id = std::move(tray_id), item_id = std::move(item_id)] {
    if (detail::TrayRecord* tray = state->live_tray(tray_id)) {
      for (const auto& item : tray->items) {
        if (item->spec.id != item_id) continue;
        // A disabled item or a separator cannot be chosen.
        if (!item->spec.enabled || item->spec.kind == platform::MenuItemSpec::Kind::separator) return;
        if (item->spec.kind == platform::MenuItemSpec::Kind::check) item->spec.checked = !item->spec.checked;
        break;
      }
    }
    state->events->menu_item_chosen(tray_id, item_id);
  });
}

// Two tasks, queued in this order, so the shell has handled the press before the release comes.
void Desktop::press_shortcut(Shortcut shortcut) {
  shortcut_event(shortcut, ShortcutState::pressed);
  shortcut_event(shortcut, ShortcutState::released);
}

void Desktop::shortcut_event(Shortcut shortcut, ShortcutState state) {
  state_->loop.post(
      [desktop = state_.get(), shortcut, state] { desktop->events->shortcut(shortcut, state); });
}

void Desktop::answer_shortcut(std::optional<std::string> refusal) {
  state_->loop.post([state = state_.get(), refusal = std::move(refusal)] {
    if (state->unanswered_shortcuts.empty()) return;
    auto [shortcut, done] = std::move(state->unanswered_shortcuts.front());
    // The registration leaves the queue before its callback runs, since the callback may ask for
    // another shortcut and so change the queue.
    state->unanswered_shortcuts.pop_front();
    if (refusal) {
      done(make_error(*refusal));
      return;
    }
    // Listed as granted before the callback hears of it, so registered_shortcuts() already holds
    // it there.
    state->shortcuts.push_back(shortcut);
    done({});
  });
}

void Desktop::request_close(std::string label) {
  state_->loop.post([state = state_.get(), label = std::move(label)] {
    detail::WindowRecord* window = state->live_window(label);
    // prevent_close() runs the shell's own code, which may destroy the window itself; that is why
    // `destroyed` is looked at after the call. The record is only marked, not removed.
    if (window == nullptr || window->events->prevent_close() || window->destroyed) return;
    // A destroyed window says nothing more to the shell, not even that it lost the focus.
    window->state.visible = false;
    window->state.focused = false;
    window->destroyed = true;
  });
}

void Desktop::request_reopen() {
  state_->loop.post([state = state_.get()] { state->events->reopen_requested(); });
}

void Desktop::activate(std::vector<std::string> uris, std::string activation_token) {
  state_->loop.post(
      [state = state_.get(), uris = std::move(uris), token = std::move(activation_token)]() mutable {
        if (!state->activated) return;
        // The token is copied here before it is moved into the request, and it is pending only
        // while the callback runs: a window brought forward during the call can take it, one
        // brought forward later finds it empty.
        state->pending_activation_token = token;
        state->activated(platform::ActivationRequest{std::move(uris), std::move(token)});
        state->pending_activation_token.clear();
      });
}

void Desktop::request_exit(int code) {
  state_->loop.post([state = state_.get(), code] { state->events->exit_requested(code); });
}

void Desktop::user_move(std::string label, PhysicalPosition position) {
  state_->loop.post([state = state_.get(), label = std::move(label), position] {
    if (detail::WindowRecord* window = state->live_window(label)) state->move(*window, position);
  });
}

void Desktop::user_resize(std::string label, PhysicalSize size) {
  state_->loop.post([state = state_.get(), label = std::move(label), size] {
    if (detail::WindowRecord* window = state->live_window(label)) state->resize(*window, size);
  });
}

void Desktop::user_minimize(std::string label) {
  state_->loop.post([state = state_.get(), label = std::move(label)] {
    if (detail::WindowRecord* window = state->live_window(label)) detail::DesktopState::minimize(*window);
  });
}

void Desktop::user_maximize(std::string label) {
  state_->loop.post([state = state_.get(), label = std::move(label)] {
    if (detail::WindowRecord* window = state->live_window(label)) state->maximize(*window);
  });
}

void Desktop::window_manager_move(std::string label, PhysicalPosition position) {
  state_->loop.post([state = state_.get(), label = std::move(label), position] {
    if (detail::WindowRecord* window = state->live_window(label)) state->move_frame(*window, position);
  });
}

void Desktop::click_notification(std::string label) {
  state_->loop.post([state = state_.get(), label = std::move(label)] {
    detail::WindowRecord* window = state->live_window(label);
    // Whether the window may show notifications is read from the spec the shell asked for, at the
    // time of delivery.
    if (window != nullptr && window->state.spec.notifications) window->events->notification_clicked();
  });
}

void Desktop::activate_other_application() {
  state_->loop.post([state = state_.get()] {
    for (auto& window : state->windows) {
      if (!window->destroyed) detail::DesktopState::unfocus(*window);
    }
  });
}

bool Desktop::page_navigates(std::string_view label, const std::string& url) {
  return page_navigates(label, platform::Navigation{url});
}

bool Desktop::page_navigates(std::string_view label, const platform::Navigation& navigation) {
  detail::WindowRecord* window = state_->live_window(label);
  return window != nullptr && state_->navigate(*window, navigation);
}

// Runs the shell's handler on the caller's stack and returns its reply. A missing window gives a
// reply whose first field is false, with the label in the text. The default origin stands in only
// when none is given; an empty string is passed on as it is.
platform::PageReply Desktop::page_posts(std::string_view label, platform::PageMessage::Sender sender,
                                        std::string body, const std::optional<std::string>& origin) {
  detail::WindowRecord* window = state_->live_window(label);
  if (window == nullptr) return {false, "no window labelled " + std::string(label)};
  const platform::PageMessage message{sender, origin.value_or(detail::origin_of(window->state.current_url)),
                                      std::move(body)};
  return window->events->page_message(message);
}

std::optional<platform::LocalResponse> Desktop::fetch_local(std::string_view url) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const auto server = state_->local_schemes.find(std::string(url.substr(0, separator)));
  if (server == state_->local_schemes.end()) return std::nullopt;
  std::string_view rest = url.substr(separator + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  const std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  return server->second(path);
}

// The live log, not a copy: it grows with later requests and clear_log() empties it. A test that
// compares before and after should take log_lines(), which copies.
const std::vector<Desktop::Request>& Desktop::log() const {
  return state_->log;
}

std::vector<std::string> Desktop::log_lines() const {
  std::vector<std::string> lines;
  lines.reserve(state_->log.size());
  for (const Request& request : state_->log)
    lines.push_back(line_of(request));
  return lines;
}

std::vector<std::string> Desktop::command_lines() const {
  std::vector<std::string> lines;
  for (const Request& request : state_->log) {
    if (!is_question(request.operation)) lines.push_back(line_of(request));
  }
  return lines;
}

void Desktop::clear_log() {
  state_->log.clear();
}

// Points into the window's own record, so what it shows changes as the loop runs on.
const Desktop::WindowState* Desktop::window(std::string_view label) const {
  const detail::WindowRecord* window = state_->live_window(label);
  return window == nullptr ? nullptr : &window->state;
}

const Desktop::TrayState* Desktop::tray(std::string_view id) const {
  detail::TrayRecord* tray = state_->live_tray(id);
  if (tray == nullptr) return nullptr;
  // The view is put together anew on each call and kept in the tray's record. The pointer
  // therefore shows the tray as it was at the last call: later check marks appear only after
  // asking again, which rewrites what an earlier pointer shows.
  tray->view.spec = tray->spec;
  tray->view.items.clear();
  for (const auto& item : tray->items)
    tray->view.items.push_back(item->spec);
  return &tray->view;
}

std::vector<Shortcut> Desktop::registered_shortcuts() const {
  return state_->shortcuts;
}

std::vector<platform::ShortcutSpec> Desktop::shortcut_requests() const {
  return state_->shortcut_requests;
}

std::vector<std::string> Desktop::opened_uris() const {
  return state_->opened_uris;
}

const std::optional<platform::WebSession>& Desktop::web_session() const {
  return state_->web_session;
}

std::optional<int> Desktop::exit_code() const {
  return state_->exit_code;
}

}  // namespace shell::sim
