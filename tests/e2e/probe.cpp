// A test driver for the desktop backend module alone: it loads the module as the executable
// does, builds what its command line asks for, prints every callback as one line on
// standard output and takes commands on standard input. The end-to-end tests run it.
//
//   backend-probe --module PATH --url URL [--title T] [--hidden] [--size WxH] [--min WxH]
//                 [--script page|shell:top|all:SOURCE]... [--refuse TEXT]... [--scheme NAME]
//                 [--session FOLDER] [--tray] [--shortcut MODS+KEY] [--stop-after-shortcut]
//   stdin: load URL | eval JS | show | hide | minimize | unminimize | focus | maximize
//          | size W H | move X Y | state | monitors | check ID 0|1 | quit CODE
//
// --stop-after-shortcut stops the probe (SIGSTOP) as soon as it has printed the shortcut's
// result, before its loop runs again: what the backend had not yet sent to the display
// server by then stays unsent while the test looks at the server.

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/desktop_texts.hpp"
#include "shell/platform.hpp"

namespace {

using shell::platform::Platform;
using shell::platform::UserScript;

// Each line is flushed as it is written, because a test reads it while the probe still runs and
// --stop-after-shortcut halts the process right after a line, when buffered text would stay
// unseen. The reader thread never calls this itself: it posts commands to the loop, and their
// lines are printed there.
void emit(const std::string& line) {
  std::cout << line << '\n' << std::flush;
}

// Filled once by parse_options(). ProbeDesktopEvents keeps a reference to it, so it has to outlive
// that object. An empty module makes main() stop with the usage text, while an empty scheme or
// session folder turns the matching set-up call into a step that does nothing.
struct Options {
  std::string module;
  shell::platform::WindowSpec window;
  std::vector<std::string> refused;
  std::string scheme;
  std::string session_folder;
  bool session_before_scheme = true;  // the order of the flags is the order of the calls
  bool tray = false;
  std::optional<shell::Shortcut> shortcut;
  bool stop_after_shortcut = false;
};

const char* kind_name(shell::NavigationKind kind) {
  switch (kind) {
    case shell::NavigationKind::link_clicked:
      return "link";
    case shell::NavigationKind::form_submitted:
      return "form";
    case shell::NavigationKind::back_forward:
      return "back-forward";
    case shell::NavigationKind::reload:
      return "reload";
    case shell::NavigationKind::other:
      return "other";
  }
  // Reached only by a value that matches no enumerator above, so the caller gets a printable
  // string even then.
  return "other";
}

// Splits at the first "x": "800x600" finds it at index 3 and gives 800 and 600. The halves are
// read as doubles, so "800.5x600" keeps its fraction. Text without an "x" gives no size.
std::optional<shell::LogicalSize> parse_size(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) {
    return std::nullopt;
  }
  return shell::LogicalSize{std::stod(text.substr(0, x)), std::stod(text.substr(x + 1))};
}

// "alt+space", "ctrl+shift+k": enough notation for the tests.
std::optional<shell::Shortcut> parse_shortcut(const std::string& text) {
  // Parts may come in any order, and modifiers add up. "ctrl+shift+k" sets control, then shift,
  // then takes 'k' - 'a' = 10 as the key, which relies on shell::Key numbering its letters from
  // zero in alphabetical order. A second key replaces the first, and an unknown or empty part
  // rejects the whole text.
  shell::Shortcut shortcut;
  std::stringstream parts(text);
  std::string part;
  std::optional<shell::Key> key;
  while (std::getline(parts, part, '+')) {
    if (part == "alt") {
      shortcut.modifiers = shortcut.modifiers | shell::Modifier::alt;
    } else if (part == "ctrl") {
      shortcut.modifiers = shortcut.modifiers | shell::Modifier::control;
    } else if (part == "shift") {
      shortcut.modifiers = shortcut.modifiers | shell::Modifier::shift;
    } else if (part == "super") {
      shortcut.modifiers = shortcut.modifiers | shell::Modifier::super;
    } else if (part == "space") {
      key = shell::Key::space;
    } else if (part.size() == 1 && part[0] >= 'a' && part[0] <= 'z') {
      key = static_cast<shell::Key>(part[0] - 'a');
    } else {
      return std::nullopt;
    }
  }
  // Modifiers alone, such as "ctrl+shift", do not make a shortcut.
  if (!key) {
    return std::nullopt;
  }
  shortcut.key = *key;
  return shortcut;
}

// Only the first two colons separate fields, so the script itself may contain more of them.
// "shell:top:a?b:c" has colons at 5 and 9 and leaves "a?b:c" as the source. Any first word but
// "shell" means the page world, and any second word but "top" means all frames. Fewer than two
// colons give no script.
std::optional<UserScript> parse_script(const std::string& text) {
  const auto first = text.find(':');
  const auto second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) {
    return std::nullopt;
  }
  UserScript script;
  script.world = text.substr(0, first) == "shell" ? UserScript::World::shell : UserScript::World::page;
  script.top_frame_only = text.substr(first + 1, second - first - 1) == "top";
  script.source = text.substr(second + 1);
  return script;
}

// Walks the arguments once, and a flag with a value moves the index past it with ++i. Repeated
// --script and --refuse flags add up in order, while for the other flags with a value the last one
// wins. An unknown flag or a missing value gives no options, which main() answers with the usage
// text.
std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  options.window.label = "probe";
  options.window.title = "backend-probe";
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    const bool has_value = i + 1 < args.size();
    if (flag == "--hidden") {
      options.window.visible = false;
    } else if (flag == "--tray") {
      options.tray = true;
    } else if (flag == "--stop-after-shortcut") {
      options.stop_after_shortcut = true;
    } else if (!has_value) {  // NOLINT(bugprone-branch-clone): every flag below takes a value
      // The flags that stand alone have been dealt with above, so from here on each args[++i] is
      // known to exist.
      return std::nullopt;
    } else if (flag == "--module") {
      options.module = args[++i];
    } else if (flag == "--url") {
      options.window.url = args[++i];
    } else if (flag == "--title") {
      options.window.title = args[++i];
    } else if (flag == "--size") {
      auto size = parse_size(args[++i]);
      if (!size) {
        return std::nullopt;
      }
      options.window.inner_size = *size;
    } else if (flag == "--min") {
      options.window.min_inner_size = parse_size(args[++i]);
    } else if (flag == "--script") {
      auto script = parse_script(args[++i]);
      if (!script) {
        return std::nullopt;
      }
      options.window.user_scripts.push_back(*script);
    } else if (flag == "--refuse") {
      options.refused.push_back(args[++i]);
    } else if (flag == "--scheme") {
      options.scheme = args[++i];
    } else if (flag == "--session") {
      options.session_folder = args[++i];
      // True when no --scheme came before this flag. "--session /s --scheme x" sets the session
      // first; "--scheme x --session /s" finds the scheme already filled and registers it first.
      options.session_before_scheme = options.scheme.empty();
    } else if (flag == "--shortcut") {
      options.shortcut = parse_shortcut(args[++i]);
      if (!options.shortcut) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Answers the window's questions and prints what it is told. It keeps its own copy of the refused
// texts and changes nothing after construction, so each answer depends only on the call's
// arguments.
class ProbeWindowEvents final : public shell::platform::WindowEvents {
 public:
  explicit ProbeWindowEvents(std::vector<std::string> refused) : refused_(std::move(refused)) {}

  // One line per question: the decision, the address, then what the backend knew of it.
  bool allow_navigation(const shell::platform::Navigation& navigation) override {
    bool allowed = true;
    for (const std::string& text : refused_) {
      if (navigation.url.find(text) != std::string::npos) allowed = false;
    }
    // The frame has three states: the outer test asks whether the backend knew it at all, and only
    // then is the value read.
    const char* frame = !navigation.top_frame ? "unknown" : *navigation.top_frame ? "top" : "sub";
    emit(std::string(allowed ? "navigation allowed " : "navigation refused ") + navigation.url + " frame=" +
         frame + " gesture=" + (navigation.user_gesture ? "1" : "0") + " kind=" + kind_name(navigation.kind));
    return allowed;
  }
  bool prevent_close() override {
    // Answering true holds the window open, so a test can see the request on standard output and
    // go on sending commands to the same window.
    emit("close-requested");
    return true;
  }
  void moved(shell::PhysicalPosition position) override {
    emit("moved " + std::to_string(position.x) + " " + std::to_string(position.y));
  }
  void resized(shell::PhysicalSize size) override {
    emit("resized " + std::to_string(size.width) + " " + std::to_string(size.height));
  }
  void focus_changed(bool focused) override { emit(std::string("focus ") + (focused ? "1" : "0")); }
  // Like the shell's core with an empty permission table for pages: only the shell's own
  // world is answered, anything a page can reach is refused.
  shell::platform::PageReply page_message(const shell::platform::PageMessage& message) override {
    // The sender alone decides the answer. The origin is printed for the test to compare but has
    // no part in it.
    const bool trusted = message.sender == shell::platform::PageMessage::Sender::shell_world_top_frame;
    emit(std::string("message ") + (trusted ? "shell-world" : "page") + " " + message.origin + " " +
         message.body);
    if (trusted) {
      return {true, ""};
    }
    return {false, "refused by the probe"};
  }
  // Only reports the request and leaves the loop running, unlike exit_requested(), which passes
  // its code on to the platform.
  void quit_requested() override { emit("quit-requested"); }
  void notification_clicked() override { emit("notification-clicked"); }

 private:
  std::vector<std::string> refused_;
};

// Drives the probe once the loop runs: started() builds the window, then the tray and the shortcut
// if asked for, and command() acts on them afterwards. Platform and options are held by reference
// and must outlive this object.
class ProbeDesktopEvents final : public shell::platform::DesktopEvents {
 public:
  ProbeDesktopEvents(Platform& platform, const Options& options) : platform_(platform), options_(options) {}

  void started() override;
  void reopen_requested() override { emit("reopen-requested"); }
  void exit_requested(int code) override {
    emit("exit-requested " + std::to_string(code));
    platform_.quit(code);
  }
  void menu_item_chosen(std::string_view tray_id, std::string_view item_id) override {
    emit("menu " + std::string(tray_id) + " " + std::string(item_id));
  }
  void shortcut(const shell::Shortcut& /*shortcut*/, shell::ShortcutState state) override {
    emit(std::string("shortcut ") + (state == shell::ShortcutState::pressed ? "pressed" : "released"));
  }

  // Has to run on the platform's loop, since it uses the same window and items as the callbacks
  // without any lock. main() sees to that by posting each line.
  void command(const std::string& line);

 private:
  void build_tray();
  void print_state();

  Platform& platform_;
  const Options& options_;
  // Initialised from options_, so it must stay declared after it. It also stands before window_,
  // which was created with a reference to it: members are destroyed in reverse order, so the
  // window goes first.
  ProbeWindowEvents window_events_{options_.refused};
  std::unique_ptr<shell::platform::NativeWindow> window_;
  // Kept after the menu is built so that the "check" command can find an item by its identifier.
  std::vector<std::shared_ptr<shell::platform::NativeMenuItem>> items_;
  std::unique_ptr<shell::platform::NativeTray> tray_;
};

// A 2x2 icon with one colour per pixel, so the exported pixels can be checked exactly.
constexpr std::array<std::uint8_t, 16> kIconPixels{255, 0, 0,   255, 0,  255, 0,  255,
                                                   0,   0, 255, 255, 16, 32,  48, 128};

// Builds from the inside out, because the menu needs its items and the tray needs its menu. The
// first failure prints one "tray-error" line and stops with tray_ still null; items made before it
// remain in items_. "tray-ready" is printed only when all three stages worked.
void ProbeDesktopEvents::build_tray() {
  using Kind = shell::platform::MenuItemSpec::Kind;
  const shell::Shortcut open_key{shell::Modifier::alt, shell::Key::space};
  const shell::Shortcut quit_key{shell::Modifier::control, shell::Key::q};
  const std::vector<shell::platform::MenuItemSpec> specs{
      {Kind::normal, "open", "Open", true, false, open_key},
      {Kind::separator, "", "", true, false, std::nullopt},
      {Kind::check, "login", "Start at login", true, true, std::nullopt},
      {Kind::separator, "", "", true, false, std::nullopt},
      {Kind::normal, "quit", "Quit", true, false, quit_key},
  };
  for (const auto& spec : specs) {
    auto item = platform_.create_menu_item(spec);
    if (!item) {
      emit("tray-error " + item.error().description);
      return;
    }
    items_.push_back(item.value());
  }
  auto menu = platform_.create_menu(items_);
  if (!menu) {
    emit("tray-error " + menu.error().description);
    return;
  }
  shell::platform::TraySpec spec;
  spec.id = "probe";
  spec.tooltip = "Probe";
  // The image is 2 by 2, and 16 bytes over 4 pixels makes four bytes for each. The size and the
  // array have to change together.
  spec.icon = shell::Image{2, 2, kIconPixels};
  spec.icon_name = "probe-icon";
  spec.menu_on_left_click = true;
  spec.menu = menu.value();
  auto tray = platform_.create_tray(spec);
  if (!tray) {
    emit("tray-error " + tray.error().description);
    return;
  }
  tray_ = std::move(tray.value());
  emit("tray-ready");
}

// Nothing is created before this call, so a test can wait for "started", then "window-created",
// then the tray and shortcut lines. The shortcut's result comes through a callback and so has a
// line of its own.
void ProbeDesktopEvents::started() {
  emit("started");
  auto window = platform_.create_window(options_.window, window_events_);
  if (!window) {
    // Without a window neither tray nor shortcut is tried. The loop goes on, and commands that
    // need a window are answered with "no-window".
    emit("window-error " + window.error().description);
    return;
  }
  window_ = std::move(window.value());
  emit("window-created");
  if (options_.tray) {
    build_tray();
  }
  if (options_.shortcut) {
    platform_.register_shortcut(
        {*options_.shortcut, "probe", uxa::shortcut_texts()}, [this](const shell::Status& grabbed) {
          emit(grabbed ? std::string("shortcut-ready") : "shortcut-error " + grabbed.error().description);
          if (options_.stop_after_shortcut) {
            // Raised inside the callback, so nothing else runs on this thread between the printed
            // result and the stop. A SIGCONT from outside lets it carry on from here.
            std::raise(SIGSTOP);
          }
        });
  }
}

// Tells a failed query from a false answer: the first test asks whether there is a value, and only
// the dereference reads it.
std::string flag(const shell::Result<bool>& value) {
  if (!value) {
    return "error";
  }
  return *value ? "1" : "0";
}

// Puts the whole state on one line, so a test reads a single snapshot instead of matching several
// answers. window_ must be set, which command() has checked by the time it calls this. The scale
// is cut to a whole number, so 1.5 prints as 1, and a scale that could not be read prints as 0.
void ProbeDesktopEvents::print_state() {
  const auto size = window_->inner_size();
  const auto position = window_->outer_position();
  emit("state visible=" + flag(window_->is_visible()) + " focused=" + flag(window_->is_focused()) +
       " minimized=" + flag(window_->is_minimized()) + " maximized=" + flag(window_->is_maximized()) +
       " size=" + std::to_string(size->width) + "x" + std::to_string(size->height) +
       " position=" + std::to_string(position->x) + "," + std::to_string(position->y) +
       " scale=" + std::to_string(static_cast<int>(window_->scale_factor().value_or(0.0))));
}

// Takes the first word as the verb and the remainder as its argument. "quit", "monitors" and
// "check" come before the window test because they need no window. The window verbs after it leave
// their outcome in one status, printed at the end as "done VERB" or "failed VERB" with the reason;
// "state" prints its own line instead.
void ProbeDesktopEvents::command(const std::string& line) {
  std::istringstream input(line);
  std::string verb;
  input >> verb;
  std::string rest;
  // Skips the blanks after the verb but keeps those inside the argument, so "eval a + b" leaves "a
  // + b". With nothing after the verb the argument stays empty, which "quit" takes as code 0.
  std::getline(input >> std::ws, rest);
  if (verb == "quit") {
    platform_.quit(rest.empty() ? 0 : std::stoi(rest));
    return;
  }
  if (verb == "monitors") {
    for (const auto& monitor : platform_.monitors().value_or(std::vector<shell::Monitor>{})) {
      emit("monitor " + std::to_string(monitor.size.width) + "x" + std::to_string(monitor.size.height) +
           " scale " + std::to_string(static_cast<int>(monitor.scale_factor)));
    }
    // The number of monitor lines varies, and a failed query prints none, so this line tells the
    // reader where the list ends.
    emit("monitors-done");
    return;
  }
  if (verb == "check") {
    std::istringstream fields(rest);
    std::string id;
    // Stays 0 when the number is left out, so "check login" unticks the item just as "check login
    // 0" does.
    int checked = 0;
    fields >> id >> checked;
    for (const auto& item : items_) {
      // An identifier that matches no item prints nothing, so a test should not wait for an answer
      // to one.
      if (item->spec().id == id) {
        emit(item->set_checked(checked != 0) ? "checked" : "check-error");
      }
    }
    return;
  }
  if (!window_) {
    emit("no-window");
    return;
  }
  shell::Status status;
  if (verb == "load") {
    status = window_->load_url(rest);
  } else if (verb == "eval") {
    status = window_->evaluate_script(rest);
  } else if (verb == "show") {
    status = window_->show();
  } else if (verb == "hide") {
    status = window_->hide();
  } else if (verb == "minimize") {
    status = window_->minimize();
  } else if (verb == "unminimize") {
    status = window_->unminimize();
  } else if (verb == "focus") {
    status = window_->set_focus();
  } else if (verb == "maximize") {
    status = window_->maximize();
  } else if (verb == "size" || verb == "move") {
    // Read as signed numbers because a position may be negative, as in "move -20 40". Only the
    // size is converted to the unsigned type its call takes.
    std::istringstream fields(rest);
    int first = 0;
    int second = 0;
    fields >> first >> second;
    status =
        verb == "size"
            ? window_->set_inner_size({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second)})
            : window_->set_position({first, second});
  } else if (verb == "state") {
    print_state();
    return;
  } else {
    emit("unknown-command " + verb);
    return;
  }
  emit(status ? "done " + verb : "failed " + verb + " " + status.error().description);
}

}  // namespace

// Loads the backend, makes the set-up calls and runs the loop. Exit code 2 means a wrong command
// line, 3 a module that cannot be loaded or lacks the creation function, and 4 a backend that
// could not be created or set up. Otherwise the code is the one the loop returned.
int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options || options->module.empty()) {
    std::cerr << "usage: backend-probe --module PATH --url URL [options]\n";
    return 2;
  }
  // RTLD_NOW resolves the module's functions here, so a missing one fails with a message instead
  // of at its first call. The handle is never closed, because the platform's code lives in the
  // module until the process ends.
  void* module = dlopen(options->module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the probe has one thread
    std::cerr << "cannot load the backend: " << dlerror() << '\n';
    return 3;
  }
  auto* create = reinterpret_cast<shell::platform::CreatePlatformFunction>(  // NOLINT: dlsym's untyped result
      dlsym(module, shell::platform::kCreatePlatformSymbol));
  if (create == nullptr) {
    std::cerr << "the backend exports no creation function\n";
    return 3;
  }
  std::string error;
  // The unique_ptr takes over the raw pointer that the creation function returns. Null means
  // failure, with the reason left in the string passed in.
  std::unique_ptr<Platform> platform(create(&error));
  if (!platform) {
    std::cerr << "backend-probe: " << error << '\n';
    return 4;
  }
  // "--session /tmp/s" becomes the folders /tmp/s/data and /tmp/s/cache. Without the flag the step
  // succeeds without calling the backend.
  const auto set_session = [&]() -> shell::Status {
    if (options->session_folder.empty()) return {};
    return platform->set_web_session(
        {options->session_folder + "/data", options->session_folder + "/cache", {}});
  };
  const auto register_scheme = [&]() -> shell::Status {
    if (options->scheme.empty()) return {};
    return platform->register_local_scheme(
        options->scheme, [](std::string_view path) -> shell::platform::LocalResponse {
          if (path == "/" || path == "/index.html") {
            return {200, "text/html",
                    "<!doctype html><title>local page</title><p id=local>served locally</p>"};
          }
          return {404, "text/plain", "no such page"};
        });
  };
  // Both calls come before run(), and so before started() creates the window. They sit in an array
  // so that the order of the flags can swap them, and the first failure ends the probe.
  std::array<std::function<shell::Status()>, 2> steps{set_session, register_scheme};
  if (!options->session_before_scheme) std::swap(steps[0], steps[1]);
  for (const auto& step : steps) {
    if (const shell::Status done = step(); !done) {
      std::cerr << "backend-probe: " << done.error().description << '\n';
      return 4;
    }
  }
  ProbeDesktopEvents events(*platform, *options);
  // Commands arrive on a thread of their own and reach the loop through post(), the path
  // every off-thread caller of the platform takes.
  std::thread reader([&platform, &events] {
    std::string line;
    while (std::getline(std::cin, line)) {
      // The line is captured by copy, since the reader overwrites its own string with the next
      // input while this task may still be waiting in the loop.
      platform->post([&events, line] { events.command(line); });
    }
  });
  reader.detach();
  const int code = platform->run(events);
  emit("exited " + std::to_string(code));
  // The reader may still be blocked on standard input; end without waiting for it.
  std::fflush(stdout);
  // Ends the process without running destructors, so events, which the detached reader refers to,
  // is not destroyed under it. It need not flush streams either, hence the fflush before it.
  std::_Exit(code);
}
