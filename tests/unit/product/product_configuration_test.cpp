/*
 * Pins the values built into the product: names, version, icon files and the decoded window icon.
 * It also checks that grants handed to product_configuration arrive unchanged and in order. A
 * deliberate change to one of the pinned values needs the matching expectation changed here.
 */
#include "product/product_configuration.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "uxa/product_constants.hpp"

namespace {

TEST(ProductConfiguration, IdentityComesFromTheProductFile) {
  const shell::Config config = uxa::product_configuration({});
  EXPECT_EQ(config.product_name, "Uxa");
  EXPECT_EQ(config.identifier, "fr.uxa.desktop");
  EXPECT_EQ(config.url_schemes, std::vector<std::string>{"uxa"});
  EXPECT_EQ(uxa::kPackageName, "uxa-desktop");
  EXPECT_EQ(uxa::kExecutableName, "uxa-desktop");
  EXPECT_EQ(uxa::kDescription, "App de bureau Uxa (Mac, Windows)");
  EXPECT_EQ(uxa::kAuthors, "");
  EXPECT_EQ(uxa::kFrontendFolder, "../hors-ligne");
  EXPECT_EQ(uxa::kMinimumMacosVersion, "10.13");
  EXPECT_EQ(std::vector<std::string_view>(uxa::kIconFiles.begin(), uxa::kIconFiles.end()),
            (std::vector<std::string_view>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                           "icons/icon.icns", "icons/icon.ico"}));
}

TEST(ProductConfiguration, VersionIsZeroOneZeroAndBothReadingsAgree) {
  EXPECT_EQ(uxa::kVersionText, "0.1.0");
  // The two empty strings are the pre-release and build parts, which "0.1.0" does not have.
  const shell::SemanticVersion expected{0, 1, 0, "", ""};
  EXPECT_EQ(uxa::product_configuration({}).version, expected);
  // The configure-time split and the shell's own parser must read the text alike.
  EXPECT_EQ(shell::SemanticVersion::parse(uxa::kVersionText), expected);
  // Writing the parsed numbers back must give the original text, so neither direction may add or
  // drop anything.
  EXPECT_EQ(uxa::product_configuration({}).version.text(), uxa::kVersionText);
}

TEST(ProductConfiguration, GrantsArePlacedAsGiven) {
  EXPECT_TRUE(uxa::product_configuration({}).grants.empty());
  // The grants differ in every field and the second has no schemes, so swapped entries or mixed-up
  // fields would show.
  const std::vector<shell::Grant> grants = {
      {"open_url", "main", "https://app.uxa.fr/", {"http", "https"}},
      {"other", "side", "https://example.test/", {}},
  };
  const shell::Config config = uxa::product_configuration(grants);
  // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
  ASSERT_EQ(config.grants.size(), grants.size());
  for (std::size_t i = 0; i < grants.size(); ++i) {
    EXPECT_EQ(config.grants[i].command, grants[i].command);
    EXPECT_EQ(config.grants[i].window_label, grants[i].window_label);
    EXPECT_EQ(config.grants[i].origin_of, grants[i].origin_of);
    EXPECT_EQ(config.grants[i].url_schemes, grants[i].url_schemes);
  }
}

TEST(DefaultWindowIcon, IsThe32PixelDarkMarkWithALightOutlineOnTransparent) {
  const shell::Config config = uxa::product_configuration({});
  ASSERT_TRUE(config.default_window_icon.has_value());
  const shell::Image& icon = *config.default_window_icon;
  EXPECT_EQ(icon.width, 32U);
  EXPECT_EQ(icon.height, 32U);
  // 32 by 32 pixels at four bytes each, in the order red, green, blue, alpha.
  ASSERT_EQ(icon.rgba.size(), 4096U);

  std::size_t transparent = 0;
  std::size_t opaque_dark = 0;
  std::size_t opaque_light = 0;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    const auto alpha = icon.rgba[i + 3];
    if (alpha == 0) ++transparent;
    // The largest channel being below 0x40 means all three are dark; on the next line the smallest
    // being above 0xC0 means all three are light. Partly transparent pixels count towards neither.
    if (alpha == 255 && std::max({icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2]}) < 0x40) ++opaque_dark;
    if (alpha == 255 && std::min({icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2]}) > 0xC0) ++opaque_light;
  }
  EXPECT_GT(transparent, 0U);
  EXPECT_GT(opaque_dark, 0U);
  // The outline that keeps the mark visible on a dark panel.
  EXPECT_GT(opaque_light, 0U);
  // Rows run from the top: the mark's first inked row holds the two arms with the middle
  // empty, its last one the bottom of the bowl with the middle inked. Rows stored from the
  // bottom would show the opposite.
  const auto alpha_at = [&icon](std::size_t x, std::size_t y) {
    // Rows are stored one after another without padding: for x = 16 and y = 1 the alpha byte is at
    // (1 * 32 + 16) * 4 + 3 = 195.
    return icon.rgba[(y * icon.width + x) * 4 + 3];
  };
  const auto row_has_ink = [&](std::size_t y) {
    for (std::size_t x = 0; x < icon.width; ++x) {
      if (alpha_at(x, y) != 0) return true;
    }
    return false;
  };
  std::size_t first = 0;
  // The height check comes first so that a fully blank icon ends the search at 32 without reading
  // past the pixels.
  while (first < icon.height && !row_has_ink(first))
    ++first;
  std::size_t last = icon.height - 1;
  while (last > first && !row_has_ink(last))
    --last;
  // Fails for a blank icon, where first is 32 and last is 31, and for a single inked row, where
  // both are equal.
  ASSERT_LT(first, last);
  const std::size_t middle = icon.width / 2;
  EXPECT_EQ(alpha_at(middle, first), 0U);
  EXPECT_GT(alpha_at(middle, last), 0U);
}

}  // namespace
