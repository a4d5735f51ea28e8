/*
 * Answers a request path with a packaged page, decompressed anew for each request, or with a
 * plain-text 404 or 500.
 */
#include "local_pages.hpp"

#include "shell/packaged_pages.hpp"

namespace shell::detail {

namespace {

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

}  // namespace

platform::LocalResponse not_found_response() {
  return {404, std::string(kPlainText), "not found\n"};
}

platform::LocalResponse server_error_response() {
  return {500, std::string(kPlainText), "the packaged page cannot be read\n"};
}

platform::LocalResponse serve_local_page(std::span<const PackagedPage> pages, std::string_view path) {
  // A query or fragment names no other page.
  path = path.substr(0, path.find_first_of("?#"));
  // "/?lang=en" has been cut to "/" by now and "?x" to nothing, so both get the index page.
  if (path.empty() || path == "/") path = "/index.html";
  const PackagedPage* page = find_page(pages, path);
  if (page == nullptr) return not_found_response();
  Result<std::string> body = decompress_page(*page);
  // The page is known but its stored bytes cannot be unpacked, hence 500 and not 404.
  if (!body) return server_error_response();
  return {200, std::string(page->mime_type), std::move(body).value()};
}

}  // namespace shell::detail
