#pragma once

// Keeps one web view's top frame on the origin of the window's own address (see
// top_frame_rules.hpp). The rules are compiled once, while the first page loads; until they
// are in place the navigations a page starts wait, so that none goes out unguarded.

#include <string>
#include <vector>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "page/top_frame_rules.hpp"
#include "platform/owned.hpp"
#include "platform/sources.hpp"

namespace shell::gtk {

// WebKit opens a connection to the address of a link the user follows in the top frame as
// the navigation starts, before it is decided: a window that keeps its top frame home must
// not let it, though pages lose their own preconnection hints with it.
void stop_preconnecting_to_links(WebKitSettings* settings);

class TopFrameFilter {
 public:
  // Compiles into `context`'s cache folder, or into a folder of its own when it has none.
  TopFrameFilter(WebKitUserContentManager* content, WebKitWebContext* context,
                 const std::string& window_address);
  ~TopFrameFilter();
  TopFrameFilter(const TopFrameFilter&) = delete;
  TopFrameFilter& operator=(const TopFrameFilter&) = delete;

  // Lets the navigation go on now, or once the rules are in place (or have failed to be).
  void use_when_guarded(WebKitPolicyDecision* decision);
  // Whether the rules let the top frame load `uri`.
  [[nodiscard]] bool lets_through(const std::string& uri) const;
  // Whether a failed load is one that the rules stopped.
  static bool blocked(const GError* error);

 private:
  static gboolean on_start(gpointer self);
  static void on_compiled(GObject* store, GAsyncResult* result, gpointer self);
  // Puts the rules in place, when there are any, and lets the waiting navigations go on.
  void install(WebKitUserContentFilter* filter);

  WebKitUserContentManager* content_;  // the view's
  OwnedObject<GCancellable> cancellable_;
  OwnedObject<WebKitUserContentFilterStore> store_;
  std::string own_folder_;  // made for the compiled rules when the context keeps no cache
  TopFrameOrigin origin_;
  OwnedSource start_;  // the compilation waiting for the loop
  bool compiling_ = true;
  std::vector<OwnedObject<WebKitPolicyDecision>> waiting_;
};

}  // namespace shell::gtk
