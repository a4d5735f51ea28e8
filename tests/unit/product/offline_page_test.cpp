/*
 * Compares the offline page in the source tree with the copy packaged in the product
 * configuration, then checks the packaged copy's content. The fixture reads the one and
 * decompresses the other before each test, stopping the test when either step fails.
 */
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "product/product_configuration.hpp"
#include "shell/packaged_pages.hpp"

namespace {

std::string read_source_page() {
  // Binary mode keeps the bytes untouched for the exact comparison. A file that cannot be opened
  // gives "", which SetUp turns into a failure.
  std::ifstream file(UXA_TEST_FRONTEND_DIR "/index.html", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Both the source file and what the executable serves, so that a stale or mangled
// package cannot hide behind a correct source.
class OfflinePage : public ::testing::Test {
 protected:
  void SetUp() override {
    source = read_source_page();
    ASSERT_FALSE(source.empty()) << "cannot read the source page";
    const shell::Config config = uxa::product_configuration({});
    const shell::PackagedPage* page = shell::find_page(config.packaged_pages, "/index.html");
    ASSERT_NE(page, nullptr);
    auto decompressed = shell::decompress_page(*page);
    ASSERT_TRUE(decompressed.has_value()) << decompressed.error().description;
    served = std::move(decompressed).value();
  }

  std::string source;
  std::string served;
};

TEST_F(OfflinePage, ServedBytesAreTheSourceFileByteForByte) {
  EXPECT_EQ(served, source);
}

TEST_F(OfflinePage, LoadsNothingAndRunsNothing) {
  const std::string page = lower_case(served);
  // The tags are left unclosed so that ones with attributes match too, and the page is in lower
  // case so that <SCRIPT is found as well.
  for (const char* tag : {"<script", "<style", "<link", "<img", "<form", "<iframe", "<object", "<embed"}) {
    EXPECT_EQ(page.find(tag), std::string::npos) << tag;
  }
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
}

TEST_F(OfflinePage, CarriesTheDeclaredStructureAndText) {
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix check.
  EXPECT_EQ(served.rfind("<!DOCTYPE html>", 0), 0U);
  for (
      const char* part : {
          "<html lang=\"fr\">",
          "<meta charset=\"utf-8\"",
          "<title>Uxa</title>",
          // One attribute, split over two lines.
          "<body style=\"font-family: system-ui, sans-serif; display: flex; align-items: center; "  // NOLINT(bugprone-suspicious-missing-comma)
          "justify-content: center; height: 100vh; margin: 0; color: #666\">",
          // The host name is written into the page, followed directly by U+2026.
          "Uxa s'ouvre sur app.uxa.fr\xE2\x80\xA6",
      }) {
    EXPECT_NE(served.find(part), std::string::npos) << part;
  }
}

}  // namespace
