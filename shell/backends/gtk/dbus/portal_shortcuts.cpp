/*
 * Binds system-wide shortcuts through the desktop portal and reports their presses and releases.
 * Binding takes two portal requests in a row: the first creates a session, the second binds the
 * shortcut in it. A request's outcome comes as a signal on an object of its own, so each one waits
 * in a table keyed by that object's path until it is answered or its call fails. Key signals are
 * then matched against the list of bound shortcuts.
 */
#include "dbus/portal_shortcuts.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "keys/shortcut_spelling.hpp"
#include "platform/owned.hpp"
#include "platform/text_pattern.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The codes of a Request's Response signal.
constexpr std::uint32_t kResponseSuccess = 0;
constexpr std::uint32_t kResponseCancelled = 1;

Error refusal(const std::string& pattern, const platform::ShortcutSpec& spec) {
  return make_error(filled(pattern, {{"key", key_label(spec.shortcut, spec.texts.keys)}}));
}

// Any code but a cancel gets the general failure text, including success when the result lacks
// what was needed.
Error refused(const platform::ShortcutSpec& spec, std::uint32_t code) {
  return refusal(code == kResponseCancelled ? spec.texts.portal_refused : spec.texts.portal_failed, spec);
}

// Where the portal creates the Request objects of a connection: the unique name without
// its colon, dots made underscores.
std::string request_prefix(GDBusConnection* connection) {
  // For example, ":1.42" becomes "1_42", and the prefix
  // "/org/freedesktop/portal/desktop/request/1_42/".
  std::string sender = g_dbus_connection_get_unique_name(connection);
  sender.erase(0, 1);
  std::replace(sender.begin(), sender.end(), '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/";
}

// `token` becomes the last part of the Request object's path, which lets request() know that path
// beforehand. Only CreateSession passes a session token. The result is a floating reference, taken
// over by the tuple it is put into.
GVariant* options_with_token(const std::string& token, const char* session_token = nullptr) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  if (session_token != nullptr) {
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token));
  }
  return g_variant_builder_end(&options);
}

// The trigger the desktop reports for shortcut `id` in a BindShortcuts result: empty when it
// assigned none, nothing when it does not say. `found` tells whether the id is listed at all.
std::optional<std::string> reported_trigger(GVariant* results, const std::string& id, bool& found) {
  found = false;
  const OwnedVariant shortcuts(g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
  if (!shortcuts) {
    return std::nullopt;
  }
  std::optional<std::string> trigger;
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts.get());
  const char* listed_id = nullptr;
  GVariant* listed_properties = nullptr;
  // The identifier is borrowed from the list, but the properties come as a new reference on every
  // round, so each round must release its own.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &listed_id, &listed_properties) != FALSE) {
    const OwnedVariant properties(listed_properties);
    if (id == listed_id) {
      found = true;
      const char* description = nullptr;
      // An entry without this text leaves `found` true and the trigger unset, which differs from
      // an empty trigger.
      if (g_variant_lookup(properties.get(), "trigger_description", "&s", &description) != FALSE) {
        trigger = description;
      }
    }
  }
  return trigger;
}

}  // namespace

Result<std::unique_ptr<PortalShortcuts>> PortalShortcuts::connect(std::shared_ptr<SessionBus> bus,
                                                                  Fired fired) {
  auto connection = bus->connection();
  if (!connection) {
    return make_error("no session bus");
  }
  // The constructor uses the plain connection pointer only to work out the request prefix and does
  // not keep it.
  return std::make_unique<PortalShortcuts>(std::move(bus), connection.value(), std::move(fired));
}

PortalShortcuts::PortalShortcuts(std::shared_ptr<SessionBus> bus, GDBusConnection* connection, Fired fired)
    : bus_(std::move(bus)),
      cancellable_(g_cancellable_new()),
      fired_(std::move(fired)),
      request_prefix_(request_prefix(connection)) {
  // Both signals have the same parameters, so one handler serves them and only the state differs.
  const auto subscribe = [this](const char* member, ShortcutState state) {
    return bus_->subscribe(SignalMatch{kPortalName, kShortcutsInterface, member, kPortalPath},
                           "the shortcut handler",
                           [this, state](const char* /*member*/, const char* /*path*/, GVariant* parameters) {
                             deliver(parameters, state);
                           });
  };
  activated_subscription_ = subscribe("Activated", ShortcutState::pressed);
  deactivated_subscription_ = subscribe("Deactivated", ShortcutState::released);
}

// The calls still on their way are cancelled first, and the subscriptions go after.
PortalShortcuts::~PortalShortcuts() {
  g_cancellable_cancel(cancellable_.get());
}

// Runs `answer` before returning if the outcome is known, else later from the reply. Only the
// first caller sends the question; those who come while it is under way just join the list.
void PortalShortcuts::when_known(std::function<void(bool offered)> answer) {
  if (offer_ == Offer::offered || offer_ == Offer::absent) {
    answer(offer_ == Offer::offered);
    return;
  }
  waiting_.push_back(std::move(answer));
  if (offer_ == Offer::asking) {
    return;
  }
  offer_ = Offer::asking;
  // Reading the interface's version starts the portal if it is installed but not running;
  // the interface only exists when one of the desktop's portal backends implements it.
  call("org.freedesktop.DBus.Properties.Get", g_variant_new("(ss)", kShortcutsInterface, "version"),
       G_VARIANT_TYPE("(v)"), [this](GVariant* /*reply*/, const GError* error) {
         // The outcome is settled before any waiter runs, so one that calls when_known() again is
         // answered at once and does not touch the list being walked.
         offer_ = error == nullptr ? Offer::offered : Offer::absent;
         auto waiting = std::move(waiting_);
         waiting_.clear();
         for (auto& waiter : waiting) {
           waiter(offer_ == Offer::offered);
         }
       });
}

// Each call opens a session of its own. Session and request names draw on one counter: starting
// from 0, the session is "shell_session_1", its request "shell_2" and the binding request
// "shell_3".
void PortalShortcuts::bind(const platform::ShortcutSpec& spec, Done done) {
  const std::string session_token = "shell_session_" + std::to_string(++next_token_);
  // Shared because both the answer and the failure handler need it, though only one of them gets
  // to run.
  auto shared_done = std::make_shared<Done>(std::move(done));
  request(
      "CreateSession",
      [&](const std::string& token) {
        return g_variant_new("(@a{sv})", options_with_token(token, session_token.c_str()));
      },
      [this, spec, shared_done](std::uint32_t code, GVariant* results) {
        // Points into `results`, which outlives this handler; bind_in_session() gets a string
        // copy.
        const char* session_handle = nullptr;
        if (code != kResponseSuccess ||
            g_variant_lookup(results, "session_handle", "&s", &session_handle) == FALSE) {
          (*shared_done)(refused(spec, code));
          return;
        }
        bind_in_session(session_handle, spec, std::move(*shared_done));
      },
      [spec, shared_done] { (*shared_done)(make_error(spec.texts.portal_silent)); });
}

void PortalShortcuts::bind_in_session(const std::string& session_handle, const platform::ShortcutSpec& spec,
                                      Done done) {
  // The identifier is the trigger's own spelling, so two bindings of one combination share it and
  // only the session tells them apart.
  std::string id = portal_trigger(spec.shortcut);
  // Presses count from now on: a desktop that gives no trigger at first may let the user
  // choose one in its settings later, and that one must work too.
  bound_.push_back(Bound{session_handle, id, spec.shortcut});
  auto shared_done = std::make_shared<Done>(std::move(done));
  request(
      "BindShortcuts",
      [&](const std::string& token) {
        // The parameters nest from the inside out: the properties, the list of one shortcut, then
        // the whole tuple.
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&properties, "{sv}", "description",
                              g_variant_new_string(spec.description.c_str()));
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                              g_variant_new_string(portal_trigger(spec.shortcut).c_str()));
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(s@a{sv})", id.c_str(), g_variant_builder_end(&properties));
        return g_variant_new("(o@a(sa{sv})s@a{sv})", session_handle.c_str(),
                             g_variant_builder_end(&shortcuts), "", options_with_token(token));
      },
      [spec, id, shared_done](std::uint32_t code, GVariant* results) {
        if (code != kResponseSuccess) {
          (*shared_done)(refused(spec, code));
          return;
        }
        // A success code alone is not enough. An unlisted shortcut counts as failed and an empty
        // trigger as unassigned, while a trigger the desktop leaves unsaid is taken as bound.
        bool listed = false;
        const auto trigger = reported_trigger(results, id, listed);
        if (!listed) {
          (*shared_done)(refused(spec, code));
        } else if (trigger && trigger->empty()) {
          (*shared_done)(refusal(spec.texts.portal_no_trigger, spec));
        } else {
          (*shared_done)({});
        }
      },
      [spec, shared_done] { (*shared_done)(make_error(spec.texts.portal_silent)); });
}

// Sends one portal call and runs either `answered`, with the Response, or `failed`, when the call
// itself fails. `parameters` is called before this returns, so it may capture the caller's locals
// by reference.
void PortalShortcuts::request(const char* method,
                              const std::function<GVariant*(const std::string& token)>& parameters,
                              Answered answered, std::function<void()> failed) {
  const std::string token = "shell_" + std::to_string(++next_token_);
  const std::string expected = request_prefix_ + token;
  // Listen before calling: the answer may come before the method's reply.
  await_response(expected, Request{{}, std::move(answered), std::move(failed)});
  call(std::string(kShortcutsInterface) + "." + method, parameters(token), G_VARIANT_TYPE("(o)"),
       [this, expected](GVariant* reply, const GError* error) {
         // Looked up again by path rather than held from before, since the answer may have removed
         // the entry meanwhile.
         const auto pending = requests_.find(expected);
         if (pending == requests_.end()) {
           return;  // answered already
         }
         if (error != nullptr) {
           // Moved out first, because forgetting the request destroys the entry that holds it.
           auto give_up = std::move(pending->second.failed);
           forget_request(expected);
           give_up();
           return;
         }
         const char* path = nullptr;
         g_variant_get(reply, "(&o)", &path);
         if (expected != path) {
           // A portal that names its Request objects otherwise answers there.
           Request moved = std::move(pending->second);
           // The old entry goes with its subscription, and the same handlers then wait under the
           // path the portal returned.
           forget_request(expected);
           await_response(path, std::move(moved));
         }
       });
}

void PortalShortcuts::await_response(const std::string& path, Request request) {
  // The subscription is stored in the request it serves, so erasing the entry also ends the
  // listening.
  request.subscription = bus_->subscribe(
      SignalMatch{kPortalName, kRequestInterface, "Response", path.c_str()}, "a portal answer",
      [this](const char* /*member*/, const char* answered_path, GVariant* parameters) {
        answer(answered_path, parameters);
      });
  requests_[path] = std::move(request);
}

void PortalShortcuts::forget_request(const std::string& path) {
  requests_.erase(path);
}

// Every call shares one cancellable, which is how the destructor reaches all of them at once.
void PortalShortcuts::call(const std::string& method, GVariant* parameters, const GVariantType* reply_type,
                           SessionBus::Reply reply) {
  bus_->call(MethodCall{kPortalName, kPortalPath, method, parameters, reply_type}, cancellable_.get(),
             std::move(reply));
}

void PortalShortcuts::answer(const std::string& path, GVariant* parameters) {
  const auto pending = requests_.find(path);
  // A signal with other parameter types is ignored and the request goes on waiting.
  if (pending == requests_.end() || g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")) == FALSE) {
    return;
  }
  // Taken out before the entry is erased; the handler may then start a new request, as the session
  // answer does.
  auto answered = std::move(pending->second.answered);
  // Unsubscribing from inside the subscription's own handler is safe: the bus frees its
  // handler only once the emission is over.
  forget_request(path);
  std::uint32_t code = 0;
  GVariant* raw_results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &raw_results);
  // Held until the handler returns, since handlers borrow strings from it.
  const OwnedVariant results(raw_results);
  answered(code, results.get());
}

void PortalShortcuts::deliver(GVariant* parameters, ShortcutState state) const {
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})")) == FALSE) {
    return;
  }
  const char* session_handle = nullptr;
  const char* id = nullptr;
  // The timestamp and the options are skipped; the two strings are borrowed from `parameters`.
  g_variant_get(parameters, "(&o&sta{sv})", &session_handle, &id, nullptr, nullptr);
  for (const Bound& bound : bound_) {
    // Both must match: the same combination bound twice has one identifier in two sessions. A
    // signal for an unknown pair is dropped.
    if (bound.session_handle == session_handle && bound.id == id) {
      fired_(bound.shortcut, state);
      return;
    }
  }
}

}  // namespace shell::gtk
