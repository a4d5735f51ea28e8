/*
 * Returns the same fixed address that the deep-link fuzzer parses as its app.
 */
#include "lib/app_address.hpp"

std::string_view uxa::app_url_text() {
  return "https://app.uxa.fr";
}
