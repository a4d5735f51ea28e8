#pragma once

// One WebKit web view with the shell's page boundary around it: user scripts in the page's
// world or the shell's own, every top-frame navigation put to the window's navigation
// hook (sub-frames load as in a browser), the top frame kept on the window's own origin,
// and the page-to-shell channel that tells the shell's scripts apart from the page's.

#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "dbus/session_bus.hpp"
#include "page/hidden_page.hpp"
#include "page/page_notifications.hpp"
#include "page/pending_navigations.hpp"
#include "page/spell_checking.hpp"
#include "page/top_frame_filter.hpp"
#include "platform/owned.hpp"
#include "platform/pending_activation.hpp"
#include "platform/signals.hpp"
#include "shell/platform.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

class WebView {
 public:
  // The name of the channel in both worlds, and of the shell's script world.
  static constexpr const char* kChannelName = "shell";
  static constexpr const char* kShellWorldName = "shell";

  // `activation` takes the token of a notification click, for the window brought forward by it;
  // the notifications go over `bus`.
  static Result<std::unique_ptr<WebView>> create(const platform::WindowSpec& spec,
                                                 platform::WindowEvents& events, WebKitWebContext* context,
                                                 std::shared_ptr<PendingActivation> activation,
                                                 std::shared_ptr<SessionBus> bus);

  WebView(WebKitWebView* view, platform::WindowEvents& events);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  [[nodiscard]] GtkWidget* widget() const;
  // Whether the load was let through and has begun.
  bool load(std::string_view url);
  void evaluate(std::string_view script);

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent load_event, const char* failing_uri,
                                 GError* error, gpointer self);
  static void on_shell_world_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                     gpointer self);
  static gboolean on_page_world_message(WebKitUserContentManager* manager, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self);

  bool ask(const platform::Navigation& navigation);
  bool may_start(WebKitNavigationAction* action);
  gboolean decide_response(WebKitResponsePolicyDecision* decision);
  gboolean top_frame_failed(const char* failing_uri, const GError* error);
  void open_requested_window(WebKitPolicyDecision* decision);
  void expect_download(const std::string& uri, bool by_user);
  [[nodiscard]] std::string committed_origin() const;
  platform::PageReply deliver(platform::PageMessage::Sender sender, JSCValue* value);

  OwnedObject<WebKitWebView> view_;
  WebKitUserContentManager* content_;  // the view's
  platform::WindowEvents& events_;
  std::string committed_uri_;
  std::string approved_uri_;       // a top-frame load the hook has already allowed, now starting
  bool approved_by_user_ = false;  // whether that load follows the user's gesture
  std::string refused_uri_;        // a top-frame load the hook refused at its response
  PendingNavigations pending_;
  // What the view's pages may ask of the desktop.
  std::unique_ptr<PageNotifications> notifications_;
  std::unique_ptr<TopFrameFilter> filter_;
  SpellCheckingOnFirstEdit spelling_;  // before the view goes, which holds its content manager
  QuietWhenHidden quiet_when_hidden_{view_.get()};
  SignalHandlers view_signals_{view_.get()};
  SignalHandlers content_signals_{content_};
};

}  // namespace shell::gtk
