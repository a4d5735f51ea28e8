// Serving the packaged pages under the local origin.

#include <brotli/encode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_facility.hpp"
#include "shell/app.hpp"
#include "shell/sim/desktop.hpp"

namespace shell {
namespace {

// Holds "<html", the text that error answers are searched for to prove that no page content
// slipped into them.
constexpr std::string_view kPage = "<!doctype html>\n<html lang=\"fr\"><title>Page</title></html>\n";

// Gives the Brotli form in which the table stores its pages. The buffer starts at the encoder's
// worst-case size for this input and is cut to the real length at the end.
std::vector<std::uint8_t> compress(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  // Goes in as the room available and comes back as the number of bytes written.
  std::size_t size = out.size();
  const bool ok = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                                        &size, out.data()) == BROTLI_TRUE;
  // A throw, because a fatal test assertion can't be used in a function that returns a value.
  if (!ok) throw std::runtime_error("cannot compress the test page");
  out.resize(size);
  return out;
}

struct LocalCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  const char* path;
  int status;
  // Only the start is compared, which leaves room for parameters such as a charset after the type.
  std::string mime_prefix;
  std::optional<std::string> body;  // checked when set
};

class LocalPages : public ::testing::TestWithParam<LocalCase> {};

TEST_P(LocalPages, ServeThePackagedTable) {
  const LocalCase& c = GetParam();
  // Static, so the page is compressed once and the bytes outlive the config and the app of each
  // case.
  static const std::vector<std::uint8_t> compressed = compress(kPage);
  static const std::array<std::uint8_t, 4> damaged{0xFF, 0x00, 0x12, 0x34};
  Config config;
  config.packaged_pages = {PackagedPage{"/index.html", "text/html", compressed},
                           PackagedPage{"/damaged.html", "text/html", damaged}};
  sim::Desktop desktop;
  auto app = AppBuilder(desktop.loader(), testing::test_launch()).build(config);
  ASSERT_TRUE(app.has_value()) << app.error().description;
  desktop.then([&](sim::Desktop& d) {
    // Each path in the table brings its own leading slash, so the two texts join into a full URL.
    const auto response = d.fetch_local(std::string(kLocalOrigin) + c.path);
    ASSERT_TRUE(response.has_value()) << "the local scheme is registered under " << kLocalScheme;
    EXPECT_EQ(response->status, c.status);
    EXPECT_THAT(response->mime_type, ::testing::StartsWith(c.mime_prefix));
    if (c.body) {
      EXPECT_EQ(response->body, *c.body);
    } else {
      // An error answer has to say something, yet must not contain the page.
      EXPECT_FALSE(response->body.empty());
      EXPECT_EQ(response->body.find("<html"), std::string::npos);
    }
  });
  static_cast<void>(std::move(app).value().run_until_exit({}));
}

// The root is answered with /index.html and a query doesn't change which entry is found, but
// letter case does. A damaged entry is a 500 and not a 404: it was found, then could not be
// unpacked.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalPages,
    ::testing::Values(LocalCase{"root", "/", 200, "text/html", std::string(kPage)},
                      LocalCase{"index", "/index.html", 200, "text/html", std::string(kPage)},
                      LocalCase{"index_with_query", "/index.html?x=1", 200, "text/html", std::string(kPage)},
                      LocalCase{"missing", "/missing", 404, "text/plain", std::nullopt},
                      LocalCase{"case_differs", "/INDEX.html", 404, "text/plain", std::nullopt},
                      LocalCase{"damaged_entry", "/damaged.html", 500, "text/plain", std::nullopt}),
    [](const ::testing::TestParamInfo<LocalCase>& param_info) { return std::string(param_info.param.name); });

// The two constants are written separately but must agree: pages are requested by the origin and
// the backend registers the scheme.
TEST(LocalOrigin, IsItsOwnSchemeOnLocalhost) {
  auto origin = url::parse(kLocalOrigin);
  ASSERT_TRUE(origin.has_value());
  EXPECT_EQ(origin->scheme(), kLocalScheme);
  EXPECT_EQ(origin->hostname(), "localhost");
}

}  // namespace
}  // namespace shell
