#include "lib/app_address.hpp"

// The simulated runs open the product's own address.
std::string_view uxa::app_url_text() {
  return "https://app.uxa.fr";
}
