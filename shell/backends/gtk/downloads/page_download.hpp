#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Whether a navigation the window refused is a file the page made itself and asked to save:
// a blob: address of the page's own origin, or a data: address, followed as a link (one with
// a download attribute, clicked by the user or by a script). Those are saved as downloads
// instead of being dropped. Any other way to such an address, a frame sending itself there
// for one, is no download. `page_origin` is the top frame's serialised origin.
bool is_download_made_by_page(const std::string& uri, const std::string& page_origin, bool link_followed);

// Whether the server asks for `response` to be saved rather than shown, as WebKit reads it:
// those are the responses it makes downloads of.
bool is_attachment(WebKitURIResponse* response);

// The serialised origin of an address, "null" for an opaque one.
std::string serialized_origin(const std::string& uri);

}  // namespace shell::gtk
