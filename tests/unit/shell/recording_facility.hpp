#pragma once

// A facility that writes each call the shell makes into a shared journal, so a test can
// check the order in which the shell drives its facilities.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.hpp"
#include "shell/facility.hpp"
#include "shell/window.hpp"

namespace shell::testing {

using Journal = std::shared_ptr<std::vector<std::string>>;

inline Journal make_journal() {
  return std::make_shared<std::vector<std::string>>();
}

// With no default label, a compiler that warns about unhandled enumerators can point here when a
// kind is added. The "?" after the switch covers a value outside the enum.
inline std::string kind_text(WindowEvent::Kind kind) {
  switch (kind) {
    case WindowEvent::Kind::close_requested:
      return "close_requested";
    case WindowEvent::Kind::moved:
      return "moved";
    case WindowEvent::Kind::resized:
      return "resized";
    case WindowEvent::Kind::focused:
      return "focused";
    case WindowEvent::Kind::unfocused:
      return "unfocused";
    case WindowEvent::Kind::notification_clicked:
      return "notification_clicked";
  }
  return "?";
}

class RecordingFacility final : public Facility {
 public:
  RecordingFacility(std::string name, Journal journal)
      : name_(std::move(name)), journal_(std::move(journal)) {}

  // Returns the object itself by reference so set-up calls can be chained; the reference is good
  // only as long as that object lives.
  RecordingFacility& failing_assembly(std::string description) {
    assembly_error_ = std::move(description);
    return *this;
  }
  RecordingFacility& with_script(platform::UserScript script) {
    scripts_.push_back(std::move(script));
    return *this;
  }
  RecordingFacility& throwing_on_window_events() {
    throw_on_window_event_ = true;
    return *this;
  }

  [[nodiscard]] std::string_view name() const override { return name_; }
  // The call is recorded before the error is returned, so a failed assembly still shows in the
  // journal.
  Status assemble(const AssemblyContext& /*context*/) override {
    record("assemble");
    if (assembly_error_) return make_error(*assembly_error_);
    return {};
  }
  void start(const AppHandle& /*app*/) override { record("start"); }
  // Hands out a copy and writes no journal line, so asking for scripts does not alter the expected
  // sequence.
  [[nodiscard]] std::vector<platform::UserScript> user_scripts() const override { return scripts_; }
  void window_created(const AppHandle& app, const Window& window) override {
    // The window is already registered when facilities hear of it.
    record("window_created " + window.label() +
           (app.get_window(window.label()) ? " registered" : " missing"));
  }
  void window_event(const AppHandle& /*app*/, const Window& window, const WindowEvent& event) override {
    record("window_event " + window.label() + " " + kind_text(event.kind()));
    // Thrown after the record, so the journal proves the event arrived, for example "a
    // window_event main focused" for a facility named a.
    if (throw_on_window_event_) throw std::runtime_error("facility failure");
  }
  void exiting(const AppHandle& /*app*/) override { record("exiting"); }

 private:
  void record(const std::string& what) { journal_->push_back(name_ + " " + what); }

  std::string name_;
  // Shared ownership lets the test read the lines even after the facility is destroyed.
  Journal journal_;
  std::optional<std::string> assembly_error_;
  std::vector<platform::UserScript> scripts_;
  bool throw_on_window_event_ = false;
};

inline LaunchContext test_launch(std::vector<std::string> arguments = {"/opt/test/app"}) {
  return LaunchContext{std::move(arguments), "/tmp", "/opt/test/app"};
}

// Throws on bad text because a function that returns a value cannot use a fatal gtest assertion.
inline url::Url parsed(std::string_view text) {
  auto result = url::parse(text);
  if (!result) throw std::runtime_error("test URL does not parse: " + std::string(text));
  return std::move(result).value();
}

}  // namespace shell::testing
