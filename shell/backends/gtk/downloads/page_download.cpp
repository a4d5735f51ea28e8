/*
 * Tells from an address or a response's headers whether content is to be saved rather than shown.
 */
#include "downloads/page_download.hpp"

#include <string_view>

#include <webkit2/webkit2.h>

#include "platform/owned.hpp"

namespace shell::gtk {

std::string serialized_origin(const std::string& uri) {
  const OwnedSecurityOrigin origin(webkit_security_origin_new_for_uri(uri.c_str()));
  const OwnedText text(webkit_security_origin_to_string(origin.get()));
  // WebKit gives no text for an opaque origin; it becomes the word that callers compare with.
  return text ? text.get() : "null";
}

bool is_download_made_by_page(const std::string& uri, const std::string& page_origin, bool link_followed) {
  constexpr std::string_view kBlob = "blob:";
  constexpr std::string_view kData = "data:";
  if (!link_followed) return false;
  // Must come before the blob comparison: two opaque origins both read "null" and would pass as
  // equal.
  if (page_origin == "null") return false;  // no page of ours has loaded
  if (uri.starts_with(kData)) return true;
  // A blob address carries the origin of the document that made it.
  return uri.starts_with(kBlob) && serialized_origin(uri.substr(kBlob.size())) == page_origin;
}

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  // A response that did not come over HTTP can have no headers.
  if (headers == nullptr) return false;
  char* disposition = nullptr;
  if (soup_message_headers_get_content_disposition(headers, &disposition, nullptr) == FALSE) return false;
  // The caller owns the string libsoup returned; this frees it on return.
  const OwnedText owned(disposition);
  // The case is ignored, so "Attachment" counts too, while "inline" does not.
  return g_ascii_strcasecmp(disposition, "attachment") == 0;
}

}  // namespace shell::gtk
