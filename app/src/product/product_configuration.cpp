#include "product/product_configuration.hpp"

#include <string>
#include <utility>

#include "product/embedded.hpp"
#include "uxa/product_constants.hpp"

namespace uxa {

shell::Config product_configuration(std::vector<shell::Grant> grants) {
  const auto pages = embedded::packaged_pages();
  shell::Config config;
  config.product_name = std::string(kProductName);
  // Split when the build was configured; the tests check the shell's own reading of
  // kVersionText gives the same parts.
  config.version = shell::SemanticVersion{kVersionMajor, kVersionMinor, kVersionPatch,
                                          std::string(kVersionPreRelease), std::string(kVersionBuild)};
  config.identifier = std::string(kIdentifier);
  config.url_schemes.assign(kUrlSchemes.begin(), kUrlSchemes.end());
  config.default_window_icon = embedded::default_window_icon();
  config.packaged_pages.assign(pages.begin(), pages.end());
  config.grants = std::move(grants);
  return config;
}

}  // namespace uxa
