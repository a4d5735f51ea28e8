#pragma once

// What a window shows when a load of its top frame fails. Only a site that cannot be reached
// gets the window's own page, and only for its own origin: a server that answers, even with
// an answer that cannot be used, is there, and the page the user was on is worth more than
// an error; a load that something newer took the place of has nothing left to show.

#include <cstdint>

namespace shell {

enum class FailureCause : std::uint8_t {
  unreachable,  // no connection, or the connection broke before a usable answer
  no_answer,    // the server kept silent for too long
  bad_answer,   // the server answered with something that cannot be read
  replaced,     // cancelled, turned into a download, or refused by a policy
};

// What the view shows at the moment the load fails.
enum class Shown : std::uint8_t { nothing, site_page, own_page };

struct FailedLoad {
  FailureCause cause = FailureCause::unreachable;
  bool own_origin = false;
  bool superseded = false;  // a newer load was asked for after this one started
  Shown shown = Shown::nothing;
};

enum class FailureOutcome : std::uint8_t {
  unreachable_page,  // the window's own page, at the failed address, tried again later
  keep_page,         // nothing changes: the view goes on with what it shows or loads
  engine_page,       // the web engine's own handling of the failure
};

constexpr FailureOutcome outcome_of(const FailedLoad& load) {
  if (load.superseded) return FailureOutcome::keep_page;
  if (load.cause == FailureCause::replaced || !load.own_origin) return FailureOutcome::engine_page;
  if (load.cause == FailureCause::bad_answer) {
    return load.shown == Shown::site_page ? FailureOutcome::keep_page : FailureOutcome::engine_page;
  }
  return FailureOutcome::unreachable_page;
}

}  // namespace shell
