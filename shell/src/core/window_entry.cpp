#include "window_entry.hpp"

#include "core.hpp"
#include "process/exception_wall.hpp"

namespace shell::detail {

bool WindowEntry::allow_navigation(const platform::Navigation& navigation) {
  // A sub-frame loads as it would in a browser: what it shows stays inside its frame, and
  // letting the hook see it would let any embedded page act through the window's policy.
  if (navigation.top_frame == false) return true;
  auto target = url::parse(navigation.url);
  // Only addresses the shell can read are put to the hook; the rest is the web view's own.
  if (!target || !navigation_hook) return true;
  const NavigationRequest request{std::move(target).value(), navigation.top_frame, navigation.user_gesture,
                                  navigation.kind};
  // A hook that throws has not said yes.
  return call_guarded("the navigation hook", false, [&] { return navigation_hook(request); });
}

void WindowEntry::deliver(WindowEvent& event) {
  const std::shared_ptr<Core> owner = core.lock();
  if (!owner) return;
  owner->deliver_window_event(Core::window_for(shared_from_this()), event);
}

bool WindowEntry::prevent_close() {
  WindowEvent event = WindowEvent::close_requested();
  deliver(event);
  if (event.close_prevented()) return true;
  // The backend closes the window once we return: the label is free again at once.
  if (const std::shared_ptr<Core> owner = core.lock()) owner->forget_window(shared_from_this());
  return false;
}

void WindowEntry::moved(PhysicalPosition position) {
  WindowEvent event = WindowEvent::moved(position);
  deliver(event);
}

void WindowEntry::resized(PhysicalSize size) {
  WindowEvent event = WindowEvent::resized(size);
  deliver(event);
}

void WindowEntry::focus_changed(bool focused) {
  WindowEvent event = WindowEvent::focus(focused);
  deliver(event);
}

platform::PageReply WindowEntry::page_message(const platform::PageMessage& message) {
  const std::shared_ptr<Core> owner = core.lock();
  if (!owner) return {false, "command not allowed"};
  return call_guarded("a page command", platform::PageReply{false, "command failed"},
                      [&] { return owner->handle_page_message(label, message); });
}

void WindowEntry::notification_clicked() {
  WindowEvent event = WindowEvent::notification_clicked();
  deliver(event);
}

// The same orderly exit as the application's own quit command.
void WindowEntry::quit_requested() {
  if (const std::shared_ptr<Core> owner = core.lock()) owner->request_exit(0);
}

}  // namespace shell::detail
