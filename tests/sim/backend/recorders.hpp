#pragma once

// Stand-ins for the shell's side of the Platform seam: they write down every callback the
// simulated desktop makes, as text, so a test compares one list.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/platform.hpp"
#include "shell/sim/desktop.hpp"

namespace shell::sim::testing {

class RecordingWindowEvents final : public platform::WindowEvents {
 public:
  std::vector<std::string> events;
  std::function<bool(std::string_view)> navigation_policy = [](std::string_view) { return true; };
  bool keep_open = false;
  std::function<void()> on_resized = [] {};
  std::vector<platform::PageMessage> messages;

  bool allow_navigation(const platform::Navigation& navigation) override {
    events.push_back("allow_navigation " + navigation.url);
    return navigation_policy(navigation.url);
  }
  bool prevent_close() override {
    events.emplace_back("prevent_close");
    return keep_open;
  }
  void moved(PhysicalPosition p) override {
    events.push_back("moved " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void resized(PhysicalSize s) override {
    events.push_back("resized " + std::to_string(s.width) + "x" + std::to_string(s.height));
    on_resized();
  }
  void focus_changed(bool focused) override { events.emplace_back(focused ? "focused" : "unfocused"); }
  platform::PageReply page_message(const platform::PageMessage& message) override {
    messages.push_back(message);
    return {true, {}};
  }
  void quit_requested() override { events.emplace_back("quit_requested"); }
  void notification_clicked() override { events.emplace_back("notification_clicked"); }
};

class RecordingDesktopEvents final : public platform::DesktopEvents {
 public:
  std::vector<std::string> events;
  std::function<void()> on_started = [] {};
  std::function<void(std::string_view tray, std::string_view item)> on_menu = [](auto, auto) {};

  void started() override {
    events.emplace_back("started");
    on_started();
  }
  void reopen_requested() override { events.emplace_back("reopen"); }
  void exit_requested(int code) override { events.push_back("exit_requested " + std::to_string(code)); }
  void menu_item_chosen(std::string_view tray_id, std::string_view item_id) override {
    events.push_back("menu " + std::string(tray_id) + "/" + std::string(item_id));
    on_menu(tray_id, item_id);
  }
  void shortcut(const Shortcut& s, ShortcutState state) override {
    events.push_back("shortcut " + shortcut_text(s) +
                     (state == ShortcutState::pressed ? " pressed" : " released"));
  }
};

// Opens a window and fails the test at once if the desktop refuses.
inline std::unique_ptr<platform::NativeWindow> open_window(platform::Platform& platform,
                                                           const platform::WindowSpec& spec,
                                                           platform::WindowEvents& events) {
  auto window = platform.create_window(spec, events);
  if (!window) {
    ADD_FAILURE() << "create_window " << spec.label << ": " << window.error().description;
    return nullptr;
  }
  return std::move(*window);
}

inline platform::WindowSpec window_spec(std::string label, bool visible = true) {
  platform::WindowSpec spec;
  spec.label = std::move(label);
  spec.title = "Title";
  spec.url = "https://app.example/";
  spec.inner_size = {800, 600};
  spec.visible = visible;
  return spec;
}

}  // namespace shell::sim::testing
