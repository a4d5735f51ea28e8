#include "platform/background_check.hpp"

#include <system_error>
#include <utility>

#include "process/exception_wall.hpp"

namespace shell::gtk {

BackgroundCheck::BackgroundCheck(std::function<bool()> check) {
  try {
    // Nothing may leave a thread; a check that cannot finish says no.
    thread_ = std::thread(
        [this, check = std::move(check)] { answer_ = call_guarded("a background check", false, check); });
  } catch (const std::system_error&) {
    answer_ = false;
  }
}

BackgroundCheck::~BackgroundCheck() {
  if (thread_.joinable()) thread_.join();
}

bool BackgroundCheck::answer() {
  if (thread_.joinable()) thread_.join();
  return answer_;
}

}  // namespace shell::gtk
