/*
 * Carries calls on a Window handle to the native window behind it, and gathers the settings for a
 * new one. Handles share a WindowEntry, which refers weakly to its Core and owns the native
 * window. Calls that change the window go through request, which runs them at once or posts them
 * to the loop; calls that read its state go through ask, which answers on the main thread only.
 * WindowBuilder stores its settings until build turns them into a WindowSpec for the Core.
 */
#include "shell/window.hpp"

#include <utility>

#include "core.hpp"
#include "window_entry.hpp"

namespace shell {

namespace {

using detail::Core;
using detail::WindowEntry;

Error ended() {
  return make_error("the application has ended");
}

// A request runs at once on the main thread; elsewhere it is queued to the loop in order
// and reports success, since its outcome is only known there.
template <class Request>
Status request(const std::shared_ptr<WindowEntry>& entry, Request&& run) {
  // Holding the locked pointer keeps the Core alive for the whole call, so it cannot go away
  // between the thread check and its use.
  const std::shared_ptr<Core> core = entry->core.lock();
  if (!core) return ended();
  if (core->on_main_thread()) {
    // The entry can outlive its native window, because handles share it.
    if (!entry->native) return ended();
    return run(*entry->native);
  }
  // The task owns the entry and the callable, as the caller may have dropped its handle by the
  // time it runs. The native window is looked up again then, since it may have gone in the
  // meantime; in that case the request does nothing, and a failure is dropped too.
  core->post([entry, run = std::forward<Request>(run)]() mutable {
    if (entry->native) static_cast<void>(run(*entry->native));
  });
  return {};
}

// A question needs the answer now, which only the main thread has.
template <class Question>
auto ask(const std::shared_ptr<WindowEntry>& entry, Question&& question)
    -> decltype(question(std::declval<platform::NativeWindow&>())) {
  const std::shared_ptr<Core> core = entry->core.lock();
  if (!core || !entry->native) return ended();
  // Posting would not help here: the caller needs a value back, and this function does not wait
  // for the loop.
  if (!core->on_main_thread()) return make_error("window questions are answered on the main thread only");
  return question(*entry->native);
}

}  // namespace

Window::Window(std::shared_ptr<detail::WindowEntry> entry) : entry_(std::move(entry)) {}

const std::string& Window::label() const {
  // The label is constant for the life of the entry, so it can be read from any thread, even after
  // the application has ended.
  return entry_->label;
}

// Off the main thread, success here and in the requests below means queued, not done. Requests
// posted from one thread keep their order, so a hide after a show is not overtaken.
Status Window::show() const {
  return request(entry_, [](platform::NativeWindow& w) { return w.show(); });
}
Status Window::hide() const {
  return request(entry_, [](platform::NativeWindow& w) { return w.hide(); });
}
Status Window::unminimize() const {
  return request(entry_, [](platform::NativeWindow& w) { return w.unminimize(); });
}
Status Window::minimize() const {
  return request(entry_, [](platform::NativeWindow& w) { return w.minimize(); });
}
Status Window::set_focus() const {
  return request(entry_, [](platform::NativeWindow& w) { return w.set_focus(); });
}
Status Window::maximize() const {
  return request(entry_, [](platform::NativeWindow& w) { return w.maximize(); });
}
Status Window::unmaximize() const {
  return request(entry_, [](platform::NativeWindow& w) { return w.unmaximize(); });
}
Status Window::set_fullscreen(bool fullscreen) const {
  return request(entry_, [fullscreen](platform::NativeWindow& w) { return w.set_fullscreen(fullscreen); });
}
Status Window::set_decorations(bool decorated) const {
  return request(entry_, [decorated](platform::NativeWindow& w) { return w.set_decorations(decorated); });
}
Status Window::set_position(PhysicalPosition position) const {
  return request(entry_, [position](platform::NativeWindow& w) { return w.set_position(position); });
}
Status Window::set_inner_size(PhysicalSize size) const {
  return request(entry_, [size](platform::NativeWindow& w) { return w.set_inner_size(size); });
}
Status Window::load_url(std::string_view url) const {
  // The text is copied because the request may run after the caller's buffer is gone; a captured
  // view would dangle.
  return request(entry_, [text = std::string(url)](platform::NativeWindow& w) { return w.load_url(text); });
}
Status Window::evaluate_script(std::string_view script) const {
  // Copied for the same reason as the address in load_url. The Status concerns the request; no
  // value computed by the script comes back.
  return request(entry_,
                 [text = std::string(script)](platform::NativeWindow& w) { return w.evaluate_script(text); });
}

// Like the questions below, this gives an error and not false when there is no answer, so callers
// must check the Result before using the value.
Result<bool> Window::is_visible() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.is_visible(); });
}
Result<bool> Window::is_focused() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.is_focused(); });
}
Result<bool> Window::is_minimized() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.is_minimized(); });
}
Result<bool> Window::is_maximized() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.is_maximized(); });
}
Result<bool> Window::is_fullscreen() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.is_fullscreen(); });
}
Result<bool> Window::is_decorated() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.is_decorated(); });
}
Result<bool> Window::is_resizable() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.is_resizable(); });
}
// Physical pixels, unlike the logical sizes the builder takes; scale_factor relates the two.
Result<PhysicalSize> Window::inner_size() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.inner_size(); });
}
Result<PhysicalPosition> Window::outer_position() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.outer_position(); });
}
Result<double> Window::scale_factor() const {
  return ask(entry_, [](platform::NativeWindow& w) { return w.scale_factor(); });
}

// Only the field belonging to the event's kind is filled in, so a handler has to look at the kind
// before reading a position or a size.
WindowEvent WindowEvent::moved(PhysicalPosition position) {
  WindowEvent event(Kind::moved);
  event.position_ = position;
  return event;
}

WindowEvent WindowEvent::resized(PhysicalSize size) {
  WindowEvent event(Kind::resized);
  event.size_ = size;
  return event;
}

WindowBuilder::WindowBuilder(const AppHandle& app, std::string label, url::Url external_url)
    : app_(app), label_(std::move(label)), url_(std::move(external_url)) {}

WindowBuilder& WindowBuilder::title(std::string title) {
  title_ = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::initialization_script_for_top_frame(std::string script) {
  // Scripts add up over repeated calls and keep their order, while the other setters replace the
  // earlier value.
  top_frame_scripts_.push_back(std::move(script));
  return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHook hook) {
  // WindowEntry::allow_navigation consults the hook. Sub-frames and addresses the shell cannot
  // parse go ahead without asking it, and with no hook set every navigation does.
  navigation_hook_ = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  // Logical units: at a scale factor of 2, a width of 800 stands for 1600 physical pixels.
  inner_size_ = LogicalSize{width, height};
  return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  min_inner_size_ = LogicalSize{width, height};
  return *this;
}

WindowBuilder& WindowBuilder::visible(bool visible) {
  visible_ = visible;
  return *this;
}

WindowBuilder& WindowBuilder::texts(WindowTexts texts) {
  texts_ = std::move(texts);
  return *this;
}

WindowBuilder& WindowBuilder::desktop_notifications(bool allowed) {
  notifications_ = allowed;
  return *this;
}

// The builder's fields are copied, so it still holds its settings afterwards. The scripts and the
// hook are passed beside the spec.
Result<Window> WindowBuilder::build() {
  platform::WindowSpec spec;
  spec.label = label_;
  spec.title = title_;
  // The address was parsed before the builder received it, so the backend gets the parser's
  // serialised form and not the caller's original text.
  spec.url = std::string(url_.href());
  spec.inner_size = inner_size_;
  spec.min_inner_size = min_inner_size_;
  spec.visible = visible_;
  // The builder has no setter for these two; decorations can be changed later through
  // Window::set_decorations.
  spec.resizable = true;
  spec.decorated = true;
  spec.texts = texts_;
  // The application's icon: the desktop entry, like the instance socket and the per-user
  // folders, is named after the identifier.
  spec.icon = app_.config().default_window_icon;
  spec.icon_name = app_.config().identifier;
  spec.notifications = notifications_;
  spec.sender_name = app_.config().product_name;
  return Core::of(app_).create_window(std::move(spec), top_frame_scripts_, navigation_hook_);
}

}  // namespace shell
