/*
 * Describes WebKit navigation actions as platform::Navigation values and queues them in order of
 * arrival. Both ways of taking one search from the newest end and remove the match, so an entry is
 * handed out once.
 */
#include "page/pending_navigations.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace shell::gtk {
namespace {

NavigationKind kind_of(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationKind::link_clicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationKind::form_submitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationKind::back_forward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationKind::reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  // Reached for OTHER and for any value the switch does not list.
  return NavigationKind::other;
}

}  // namespace

platform::Navigation describe_navigation(WebKitNavigationAction* action, std::optional<bool> top_frame) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return platform::Navigation{uri != nullptr ? uri : "", top_frame,
                              webkit_navigation_action_is_user_gesture(action) != FALSE,
                              kind_of(webkit_navigation_action_get_navigation_type(action))};
}

void PendingNavigations::add(platform::Navigation navigation, bool redirect) {
  // With 64 waiting, a 65th drops the oldest from the front before it is appended.
  if (waiting_.size() == kLimit) waiting_.pop_front();
  waiting_.push_back(Waiting{std::move(navigation), redirect});
}

std::optional<platform::Navigation> PendingNavigations::take(std::string_view url) {
  // The match is exact text, so the same address spelled differently is not found.
  return take_newest([url](const Waiting& waiting) { return waiting.navigation.url == url; });
}

std::optional<platform::Navigation> PendingNavigations::take_redirect() {
  return take_newest([](const Waiting& waiting) { return waiting.redirect; });
}

std::optional<platform::Navigation> PendingNavigations::take_newest(
    const std::function<bool(const Waiting&)>& matches) {
  const auto newest = std::find_if(waiting_.rbegin(), waiting_.rend(), matches);
  if (newest == waiting_.rend()) return std::nullopt;
  // Moved out first, because the erase destroys the entry.
  platform::Navigation found = std::move(newest->navigation);
  // A reverse iterator's base() is one past its element. For a match at index 1, newest.base() is
  // index 2, and stepping once further gives index 1, the entry to erase.
  waiting_.erase(std::next(newest).base());
  return found;
}

}  // namespace shell::gtk
