// The unit tests choose the address the application was "built" for.
#include "test_app_url.hpp"

namespace uxa::testing {
std::string app_url = "https://app.uxa.fr";  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
}

std::string_view uxa::app_url_text() {
  return uxa::testing::app_url;
}
