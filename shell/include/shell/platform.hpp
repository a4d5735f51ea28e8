#pragma once

// The seam between the shell and a desktop backend. A backend (GTK on Linux, the simulated
// desktop in tests) implements Platform; the shell's core and its facilities are written
// once on top of it. Every call is made on the main thread unless it says otherwise, and
// every callback a backend makes into the shell happens on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.hpp"
#include "shell/geometry.hpp"
#include "shell/navigation_kind.hpp"
#include "shell/result.hpp"
#include "shell/shortcut.hpp"
#include "shell/window_texts.hpp"

namespace shell::platform {

// A script added to every document of a web view at document start.
struct UserScript {
  enum class World : std::uint8_t {
    page,   // the page's own world: the page's scripts see what it defines
    shell,  // an isolated world of the shell's: only it can post to the shell channel
  };
  std::string source;
  bool top_frame_only = true;
  World world = World::page;
};

// A message a page sent to the shell's command channel.
struct PageMessage {
  enum class Sender : std::uint8_t {
    shell_world_top_frame,  // the shell's own isolated-world script in the top frame
    page_script,            // anything a page's own scripts can reach
  };
  Sender sender = Sender::page_script;
  std::string origin;  // serialised origin of the document in the web view's top frame
  std::string body;    // JSON text: {"command": "...", "url": "..."}
};

struct PageReply {
  bool ok = false;
  std::string error;  // given to the calling script when !ok
};

// A navigation as the backend reports it; the shell parses the address.
struct Navigation {
  std::string url;
  std::optional<bool> top_frame = true;  // false: a sub-frame; empty: not known yet
  bool user_gesture = false;
  NavigationKind kind = NavigationKind::other;
};

// What a local-scheme request gets back.
struct LocalResponse {
  int status = 200;
  std::string mime_type;
  std::string body;
};

struct WindowSpec {
  std::string label;
  std::string title;
  std::string url;  // the external address the web view starts loading at once
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool visible = true;
  bool resizable = true;
  bool decorated = true;
  std::vector<UserScript> user_scripts;
  WindowTexts texts;
  std::optional<Image> icon;  // the window's own icon, when the desktop's theme lacks icon_name
  std::string icon_name;      // the icon's name in the desktop's icon theme
  // Pages of the origin of `url` may show desktop notifications, signed with `sender_name`
  // and the icon; no other origin may. Every other permission a page asks for is refused.
  bool notifications = false;
  std::string sender_name;
};

// What a backend's attempt to take a file name for a finished download came to.
enum class NameClaim : std::uint8_t {
  claimed,  // the download now has this name
  taken,    // another file has it: try the next name
  failed,   // the folder refused: stop
};

// How the backend saves what its web views download. The naming rules are the shell's.
struct DownloadRules {
  std::string folder;  // finished downloads go here
  // One plain file name from what the server or the page suggested.
  std::function<std::string(std::string_view suggested)> file_name;
  // The name a response's Content-Disposition header gives, in UTF-8, from the header as
  // the web view hands it back; nothing when it names no usable file.
  std::function<std::optional<std::string>(std::string_view header)> header_file_name;
  // Offers `claim` the name and then its numbered forms; the name claimed, or nothing.
  std::function<std::optional<std::string>(std::string_view name,
                                           const std::function<NameClaim(const std::string&)>& claim)>
      claim_name;
  std::string sender_name;  // the application's name, as desktop notifications show it
};

// The user's data of every web view of the process, handed over once before the first
// window: it lasts from one run to the next.
struct WebSession {
  std::string data_folder;   // website data: cookies, local storage, databases
  std::string cache_folder;  // the web view's caches
  DownloadRules downloads;
};

// The backend's callbacks into the shell for one window. Main thread only.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // Asked before a frame navigates; false cancels and leaves the view where it was. A
  // backend that cannot tell the frame yet asks with it unknown, then again once it is
  // known to be the top frame, before the page is shown.
  virtual bool allow_navigation(const Navigation& navigation) = 0;
  // A close was requested; true keeps the window open.
  virtual bool prevent_close() = 0;
  virtual void moved(PhysicalPosition position) = 0;
  virtual void resized(PhysicalSize size) = 0;
  virtual void focus_changed(bool focused) = 0;
  virtual PageReply page_message(const PageMessage& message) = 0;
  // The user asked from the window to quit the application (its quit key).
  virtual void quit_requested() = 0;
  // The user clicked a desktop notification that the window's page showed. The page hears
  // of it from the backend; what becomes of the window is the shell's to say.
  virtual void notification_clicked() = 0;
};

// A window with its web view. Positions and sizes are physical pixels.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status minimize() = 0;
  virtual Status set_focus() = 0;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  virtual Status set_fullscreen(bool fullscreen) = 0;
  virtual Status set_decorations(bool decorated) = 0;
  virtual Status set_position(PhysicalPosition position) = 0;
  virtual Status set_inner_size(PhysicalSize size) = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<bool> is_decorated() = 0;
  virtual Result<bool> is_resizable() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<double> scale_factor() = 0;

  // The web view.
  virtual Status load_url(std::string_view url) = 0;
  virtual Status evaluate_script(std::string_view script) = 0;
};

struct MenuItemSpec {
  enum class Kind : std::uint8_t { normal, check, separator };
  Kind kind = Kind::normal;
  std::string id;
  std::string label;
  bool enabled = true;
  bool checked = false;
  std::optional<Shortcut> accelerator;
};

class NativeMenuItem {
 public:
  virtual ~NativeMenuItem() = default;
  [[nodiscard]] virtual const MenuItemSpec& spec() const = 0;
  virtual Status set_checked(bool checked) = 0;
  virtual Result<bool> is_checked() = 0;
};

class NativeMenu {
 public:
  virtual ~NativeMenu() = default;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  std::optional<Image> icon;
  // A name in the desktop's icon theme, which panels prefer where it is installed; the
  // image stays the icon everywhere else. Empty for none.
  std::string icon_name;
  bool menu_on_left_click = false;
  std::shared_ptr<NativeMenu> menu;
};

// A shortcut to register, with what the desktop shows beside it in its settings.
struct ShortcutSpec {
  Shortcut shortcut;
  std::string description;
  // The description of the failure where only a key grab on the X server of a Wayland
  // session could be had and that session's compositor keeps the keys from it.
  std::string grab_out_of_reach;
};

class NativeTray {
 public:
  virtual ~NativeTray() = default;
};

// A launcher's request that reached the running instance through the desktop's activation
// service instead of a second launch: the links to open (none for a plain activation) and
// the launch's activation token, which lets the window come forward where the desktop
// refuses focus to a window that merely asks for it.
struct ActivationRequest {
  std::vector<std::string> uris;
  std::string activation_token;  // empty when the launcher gave none
};

// Callbacks that do not belong to one window. Main thread only.
class DesktopEvents {
 public:
  virtual ~DesktopEvents() = default;
  virtual void started() = 0;                 // the loop runs; called once
  virtual void reopen_requested() = 0;        // the system asks the app to come forward
  virtual void exit_requested(int code) = 0;  // the system asks the app to quit
  virtual void menu_item_chosen(std::string_view tray_id, std::string_view item_id) = 0;
  virtual void shortcut(const Shortcut& shortcut, ShortcutState state) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Runs the event loop until quit(); returns its code. Calls events.started() first.
  virtual int run(DesktopEvents& events) = 0;
  virtual void quit(int code) = 0;
  // Any thread. Tasks run on the main thread in the order they were posted.
  virtual void post(std::function<void()> task) = 0;
  [[nodiscard]] virtual bool is_main_thread() const = 0;

  // Keeps the web views' data in the session's folders and saves downloads by its rules;
  // called before any window exists. An error means that cookies are kept in memory only
  // (the cookie store could not be opened); everything else still applies.
  virtual Status set_web_session(WebSession session) = 0;

  // Serves `scheme`://.../path from `serve`; registered before any window exists.
  virtual Status register_local_scheme(std::string scheme,
                                       std::function<LocalResponse(std::string_view path)> serve) = 0;

  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                              WindowEvents& events) = 0;
  virtual Result<std::vector<Monitor>> monitors() = 0;

  virtual Result<std::shared_ptr<NativeMenuItem>> create_menu_item(const MenuItemSpec& spec) = 0;
  virtual Result<std::shared_ptr<NativeMenu>> create_menu(
      const std::vector<std::shared_ptr<NativeMenuItem>>& items) = 0;
  virtual Result<std::unique_ptr<NativeTray>> create_tray(const TraySpec& spec) = 0;

  // Asks the system for a system-wide shortcut; its presses and releases arrive through
  // DesktopEvents::shortcut. `done` gets the outcome exactly once, on the main thread: before
  // this returns where the system answers at once (a key grab), later where the desktop
  // answers on its own time (a desktop portal, perhaps after asking the user).
  virtual void register_shortcut(const ShortcutSpec& spec, std::function<void(Status)> done) = 0;

  // Opens a URI with the user's default handler for its scheme.
  virtual Status open_uri(std::string_view uri) = 0;

  // Offers the application to the desktop's launchers under `identifier`, the name of its
  // desktop entry. Each request reaches `activated`; a window shown or focused while it runs
  // gets the request's token, and a token left unspent then is dropped. It has the desktop's
  // answer when it returns: requests reach this process from then on, unless another process
  // already holds the identifier.
  virtual Status offer_activation(std::string_view identifier,
                                  std::function<void(ActivationRequest request)> activated) = 0;
};

// A loadable backend module exports this symbol with C linkage. It returns a new platform,
// or null with `error` filled in.
using CreatePlatformFunction = Platform* (*)(std::string* error);
inline constexpr const char* kCreatePlatformSymbol = "shell_create_platform";

}  // namespace shell::platform
