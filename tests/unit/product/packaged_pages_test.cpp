/*
 * Checks the table of packaged pages, the lookup by key and the Brotli decompression. The fixture
 * takes the real index page and swaps its bytes for damaged ones, which must be refused; a
 * separate test compresses its own texts and expects them back unchanged.
 */
#include "shell/packaged_pages.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "product/product_configuration.hpp"

namespace {

// The one packaged page, whose bytes the broken copies below start from.
class PackagedPages : public ::testing::Test {
 protected:
  shell::Config config = uxa::product_configuration({});

  shell::PackagedPage index_page() const {
    const shell::PackagedPage* page = shell::find_page(config.packaged_pages, "/index.html");
    EXPECT_NE(page, nullptr);
    // This returns a value, so it cannot use ASSERT; a missing page is recorded as a failure and
    // an empty page keeps the caller from dereferencing null.
    return page != nullptr ? *page : shell::PackagedPage{};
  }

  static shell::PackagedPage with_bytes(const shell::PackagedPage& page,
                                        const std::vector<std::uint8_t>& bytes) {
    // The key is kept because the error for the damaged bytes has to name the page.
    return shell::PackagedPage{page.key, page.mime_type, bytes};
  }
};

TEST_F(PackagedPages, TableHoldsExactlyTheIndexPageAsHtml) {
  ASSERT_EQ(config.packaged_pages.size(), 1U);
  EXPECT_EQ(config.packaged_pages[0].key, "/index.html");
  EXPECT_EQ(config.packaged_pages[0].mime_type, "text/html; charset=utf-8");
}

TEST_F(PackagedPages, FindPageMatchesWholeKeysOnly) {
  const shell::PackagedPage* found = shell::find_page(config.packaged_pages, "/index.html");
  ASSERT_NE(found, nullptr);
  // The result must point into the table itself, not merely to an equal page.
  EXPECT_EQ(found, config.packaged_pages.data());
  // Near misses: no leading slash, one character short, one too many, and another letter case.
  for (const char* other : {"/other", "index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "", "/"}) {
    EXPECT_EQ(shell::find_page(config.packaged_pages, other), nullptr) << other;
  }
  EXPECT_EQ(shell::find_page({}, "/index.html"), nullptr);
}

TEST_F(PackagedPages, DecompressionRejectsBrokenStreams) {
  const shell::PackagedPage page = index_page();
  const std::vector<std::uint8_t> stored(page.brotli.begin(), page.brotli.end());
  // Ensures that the truncated copy still holds bytes, so it differs from the empty case.
  ASSERT_GT(stored.size(), 2U);

  std::vector<std::uint8_t> truncated(stored.begin(), stored.end() - 1);
  std::vector<std::uint8_t> trailing = stored;
  // The stream is complete before this byte, so decoding alone would succeed; leftover input must
  // be refused too.
  trailing.push_back(0);
  const std::vector<std::uint8_t> garbage(64, 0xff);

  for (const auto& [name, bytes] :
       {std::pair{"empty", std::vector<std::uint8_t>{}}, std::pair{"truncated", truncated},
        std::pair{"trailing byte", trailing}, std::pair{"garbage", garbage}}) {
    const auto result = shell::decompress_page(with_bytes(page, bytes));
    ASSERT_FALSE(result.has_value()) << name;
    // The description names the page so that a start-up diagnostic says which one.
    EXPECT_NE(result.error().description.find("/index.html"), std::string::npos) << name;
  }
}

TEST(DecompressPage, GivesBackWhatWasCompressedWhateverItsSize) {
  // Pages larger than the decoder's output chunk must come back whole and in order.
  std::string large;
  // Numbered lines make every part of the text different, so a lost or swapped chunk changes the
  // result.
  for (int line = 0; large.size() < 100'000; ++line)
    large += "<p>ligne " + std::to_string(line) + "</p>\n";
  // The empty text still compresses to at least one byte, unlike the empty stream refused above.
  for (const std::string& original : {std::string(), std::string("<!DOCTYPE html>\n"), large}) {
    SCOPED_TRACE(original.size());
    std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(original.size()) + 16);
    // Holds the buffer's capacity going in and the compressed length coming out, which the resize
    // below trims the buffer to.
    std::size_t size = compressed.size();
    ASSERT_EQ(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, original.size(),
                                    reinterpret_cast<const std::uint8_t*>(original.data()), &size,
                                    compressed.data()),
              BROTLI_TRUE);
    compressed.resize(size);
    const auto result = shell::decompress_page({"/page.html", "text/html; charset=utf-8", compressed});
    ASSERT_TRUE(result.has_value()) << result.error().description;
    EXPECT_EQ(*result, original);
  }
}

}  // namespace
