#include "page/web_view.hpp"

#include <utility>

#include "downloads/download_question.hpp"
#include "downloads/page_download.hpp"
#include "page/page_notifications.hpp"
#include "page/web_process_sandbox.hpp"
#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

using platform::PageMessage;
using platform::UserScript;

OwnedUserScript make_user_script(const UserScript& script) {
  const auto frames =
      script.top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
  if (script.world == UserScript::World::shell) {
    return OwnedUserScript(webkit_user_script_new_for_world(script.source.c_str(), frames,
                                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                            WebView::kShellWorldName, nullptr, nullptr));
  }
  return OwnedUserScript(webkit_user_script_new(
      script.source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
}

// The posted value as text: strings as they are, anything else as its JSON form.
std::string message_body(JSCValue* value) {
  const OwnedText text(jsc_value_is_string(value) != FALSE ? jsc_value_to_string(value)
                                                           : jsc_value_to_json(value, 0));
  return text ? text.get() : "";
}

}  // namespace

Result<std::unique_ptr<WebView>> WebView::create(const platform::WindowSpec& spec,
                                                 platform::WindowEvents& events, WebKitWebContext* context,
                                                 std::shared_ptr<PendingActivation> activation,
                                                 std::shared_ptr<SessionBus> bus) {
  for (const UserScript& script : spec.user_scripts) {
    // The channel trusts a message from the shell's world as coming from the top frame;
    // a shell script running in sub-frames would make that untrue.
    if (script.world == UserScript::World::shell && !script.top_frame_only) {
      return make_error("a script in the shell's world must be limited to the top frame");
    }
  }

  WebKitWebContext* views_context = context != nullptr ? context : webkit_web_context_get_default();
  confine_web_processes(views_context);
  if (spec.notifications) PageNotifications::grant_origin(views_context, spec.url);
  const OwnedObject<WebKitUserContentManager> owned_content(webkit_user_content_manager_new());
  WebKitUserContentManager* content = owned_content.get();
  for (const UserScript& script : spec.user_scripts) {
    webkit_user_content_manager_add_script(content, make_user_script(script).get());
  }
  if (spec.notifications) {
    webkit_user_content_manager_add_script(content, PageNotifications::granted_answer_script().get());
  }

  auto* view = WEBKIT_WEB_VIEW(
      context != nullptr ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        content, nullptr)
                         : g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  auto web_view = std::make_unique<WebView>(view, events);
  web_view->notifications_ =
      std::make_unique<PageNotifications>(view, events, spec, std::move(activation), std::move(bus));
  stop_preconnecting_to_links(webkit_web_view_get_settings(view));
  web_view->filter_ = std::make_unique<TopFrameFilter>(
      content, context != nullptr ? context : webkit_web_context_get_default(), spec.url);

  // Script messages carry no sender, so the two worlds are told apart by the kind of handler:
  // the page's world gets a handler that answers (a refusal rejects the caller's promise),
  // the shell's world a plain one, each arriving through its own signal.
  web_view->content_signals_.connect("script-message-received::shell", &WebView::on_shell_world_message,
                                     web_view.get());
  web_view->content_signals_.connect("script-message-with-reply-received::shell",
                                     &WebView::on_page_world_message, web_view.get());
  if (webkit_user_content_manager_register_script_message_handler_in_world(content, kChannelName,
                                                                           kShellWorldName) == FALSE ||
      webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannelName,
                                                                             nullptr) == FALSE) {
    return make_error("the web view's message channel could not be registered");
  }
  return web_view;
}

WebView::WebView(WebKitWebView* view, platform::WindowEvents& events)
    : view_(sink_object(view)),
      content_(webkit_web_view_get_user_content_manager(view)),
      events_(events),
      spelling_(view) {
  view_signals_.connect("decide-policy", &WebView::on_decide_policy, this);
  view_signals_.connect("load-changed", &WebView::on_load_changed, this);
  view_signals_.connect("load-failed", &WebView::on_load_failed, this);
}

WebView::~WebView() {
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kChannelName,
                                                                         kShellWorldName);
  webkit_user_content_manager_unregister_script_message_handler(content_, kChannelName);
}

GtkWidget* WebView::widget() const {
  return GTK_WIDGET(view_.get());
}

// The shell's own loads are the top frame's by definition: decided here, before WebKit starts.
bool WebView::load(std::string_view url) {
  const platform::Navigation navigation{std::string(url)};
  if (!ask(navigation)) {
    return false;
  }
  approved_uri_ = navigation.url;
  approved_by_user_ = true;  // the program's own request, made for the user
  webkit_web_view_load_uri(view_.get(), navigation.url.c_str());
  return true;
}

void WebView::evaluate(std::string_view script) {
  webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

gboolean WebView::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
  auto* web_view = static_cast<WebView*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      web_view->open_requested_window(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return web_view->decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      break;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // Copied now: asking the hook may let WebKit replace the request, and its text with it.
  const char* request_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = request_uri != nullptr ? request_uri : "";
  const bool link_followed =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const bool by_user = webkit_navigation_action_is_user_gesture(action) != FALSE;
  if (!web_view->approved_uri_.empty() && uri == web_view->approved_uri_) {
    webkit_policy_decision_use(decision);
  } else if (web_view->may_start(action)) {
    // A link with a download attribute becomes a download without asking again.
    if (link_followed) web_view->expect_download(uri, by_user);
    web_view->filter_->use_when_guarded(decision);
  } else if (is_download_made_by_page(uri, web_view->committed_origin(), link_followed)) {
    web_view->expect_download(uri, by_user);
    webkit_policy_decision_download(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// The window's question decides, when the download starts, whether it may go on.
void WebView::expect_download(const std::string& uri, bool by_user) {
  if (DownloadQuestion* question = DownloadQuestion::of(view_.get())) question->expect(uri, by_user);
}

bool WebView::ask(const platform::Navigation& navigation) {
  return call_guarded("the navigation hook", false, [&] { return events_.allow_navigation(navigation); });
}

// WebKit does not tell here whether the top frame or a sub-frame navigates, so the hook only
// says whether the navigation may start; a top-frame one comes back at its response when it
// is on the window's origin, and at its failure when the content rules stopped it.
bool WebView::may_start(WebKitNavigationAction* action) {
  platform::Navigation navigation = describe_navigation(action, std::nullopt);
  if (!ask(navigation)) {
    return false;
  }
  pending_.add(std::move(navigation), webkit_navigation_action_is_redirect(action) != FALSE);
  return true;
}

// A response names its frame: a sub-frame's goes on as WebKit decides, the top frame's is
// put to the hook, now knowing the frame, before anything of it is shown.
gboolean WebView::decide_response(WebKitResponsePolicyDecision* decision) {
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  const std::string target = uri != nullptr ? uri : "";
  std::optional<platform::Navigation> navigation = pending_.take(target);
  const bool attachment = is_attachment(webkit_response_policy_decision_get_response(decision));
  if (webkit_response_policy_decision_is_main_frame_main_resource(decision) == FALSE) {
    // A frame inside the page saves files only within the page's own allowance, whoever
    // clicked in it: only the top frame is the app's.
    if (attachment) expect_download(target, false);
    return FALSE;
  }
  if (!approved_uri_.empty() && target == approved_uri_) {
    approved_uri_.clear();
    if (attachment) expect_download(target, std::exchange(approved_by_user_, false));
    return FALSE;  // WebKit's own handling: show it, or download what it cannot show
  }
  platform::Navigation top = navigation.value_or(platform::Navigation{target});
  top.top_frame = true;
  if (ask(top)) {
    if (attachment) expect_download(target, top.user_gesture);
    return FALSE;
  }
  refused_uri_ = target;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

// Failures are reported for the top frame only. One that follows a navigation let start
// without a frame is the first sign that it was the top frame's: the hook decides it now.
// That is how an address off the window's origin comes back, stopped by the content rules
// before anything of it left, and so does one no web view shows (mailto:) or one that could
// not be reached. A load the rules stopped never shows WebKit's error page, whatever the
// hook says.
gboolean WebView::top_frame_failed(const char* failing_uri, const GError* error) {
  const std::string target = failing_uri != nullptr ? failing_uri : "";
  if (!refused_uri_.empty() && target == refused_uri_) {
    refused_uri_.clear();
    return TRUE;  // the hook's own refusal: nothing to report to the user
  }
  if (target == approved_uri_) {
    approved_uri_.clear();
  }
  const bool blocked = TopFrameFilter::blocked(error);
  std::optional<platform::Navigation> navigation = pending_.take(target);
  if (blocked && filter_->lets_through(target)) {
    // The failure names the address the load started with: what the rules stopped was a
    // redirect from it.
    navigation = pending_.take_redirect();
  }
  if (!navigation) {
    if (!blocked) return FALSE;
    navigation = platform::Navigation{target};
  }
  navigation->top_frame = true;
  const bool allowed = ask(*navigation);
  return blocked || !allowed ? TRUE : FALSE;
}

// The shell has one window per web view: a request for a new window (a link with a target,
// a script opening a window) is put to the navigation hook as a top-frame navigation and,
// when allowed, loads in this view. No second window is ever opened.
void WebView::open_requested_window(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const platform::Navigation navigation = describe_navigation(action, true);
  webkit_policy_decision_ignore(decision);
  if (!navigation.url.empty() && ask(navigation)) {
    approved_uri_ = navigation.url;
    approved_by_user_ = navigation.user_gesture;
    webkit_web_view_load_uri(view_.get(), navigation.url.c_str());
  }
}

void WebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer self) {
  if (load_event == WEBKIT_LOAD_COMMITTED) {
    auto* web_view = static_cast<WebView*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    web_view->committed_uri_ = uri != nullptr ? uri : "";
    web_view->approved_uri_.clear();
  }
}

gboolean WebView::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*load_event*/,
                                 const char* failing_uri, GError* error, gpointer self) {
  return static_cast<WebView*>(self)->top_frame_failed(failing_uri, error);
}

std::string WebView::committed_origin() const {
  if (committed_uri_.empty()) {
    return "null";
  }
  return serialized_origin(committed_uri_);
}

platform::PageReply WebView::deliver(PageMessage::Sender sender, JSCValue* value) {
  const PageMessage message{sender, committed_origin(), message_body(value)};
  return call_guarded("the page message handler",
                      platform::PageReply{false, "the shell could not handle this"},
                      [&] { return events_.page_message(message); });
}

void WebView::on_shell_world_message(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
                                     gpointer self) {
  // This world's handler does not answer, so the reply has nowhere to go.
  static_cast<void>(static_cast<WebView*>(self)->deliver(PageMessage::Sender::shell_world_top_frame,
                                                         webkit_javascript_result_get_js_value(result)));
}

gboolean WebView::on_page_world_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
  const platform::PageReply answer =
      static_cast<WebView*>(self)->deliver(PageMessage::Sender::page_script, value);
  if (answer.ok) {
    const OwnedObject<JSCValue> nothing(jsc_value_new_undefined(jsc_value_get_context(value)));
    webkit_script_message_reply_return_value(reply, nothing.get());
  } else {
    webkit_script_message_reply_return_error_message(reply, answer.error.c_str());
  }
  return TRUE;
}

}  // namespace shell::gtk
