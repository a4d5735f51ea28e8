#include "platform/background_check.hpp"

#include <system_error>
#include <utility>

namespace shell::gtk {

BackgroundCheck::BackgroundCheck(std::function<bool()> check) {
  try {
    thread_ = std::thread([this, check = std::move(check)] {
      try {
        answer_ = check();
      } catch (...) {  // nothing may leave a thread; a check that cannot finish says no
        answer_ = false;
      }
    });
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
