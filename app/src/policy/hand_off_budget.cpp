/*
 * Requests without a gesture pass while fewer than kLimit admissions remain in the window; refused
 * ones aren't recorded.
 */
#include "policy/hand_off_budget.hpp"

namespace uxa {

bool HandOffBudget::admit(bool user_gesture) {
  if (user_gesture) return true;
  const auto now = now_();
  while (!recent_.empty() && now - recent_.front() >= kWindow) {
    recent_.pop_front();
  }
  if (recent_.size() >= kLimit) return false;
  recent_.push_back(now);
  return true;
}

}  // namespace uxa
