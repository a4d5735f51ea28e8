#pragma once

// The WebKit context every web view of the process shares: website data, caches and
// persistent cookies in the user's folders for this application, and its downloads.

#include <memory>

#include <webkit2/webkit2.h>

#include "dbus/session_bus.hpp"
#include "downloads/downloads.hpp"
#include "platform/owned.hpp"
#include "shell/platform.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

class SessionContext {
 public:
  // Never fails: an error in `cookie_problem` says that cookies stay in memory.
  // Downloads are announced over `bus`.
  static std::unique_ptr<SessionContext> create(const platform::WebSession& session,
                                                std::shared_ptr<SessionBus> bus, Status& cookie_problem);

  SessionContext(OwnedObject<WebKitWebContext> context, platform::DownloadRules rules,
                 std::shared_ptr<SessionBus> bus);

  [[nodiscard]] WebKitWebContext* context() const { return context_.get(); }

 private:
  OwnedObject<WebKitWebContext> context_;
  Downloads downloads_;
};

}  // namespace shell::gtk
