#pragma once

#include <string>

namespace shell::gtk {

// Whether a navigation the window refused is a file the page made itself and asked to save:
// a blob: address of the page's own origin, or a data: address, which reach the view only
// through a link with a download attribute or a script's click on one. Those are saved as
// downloads instead of being dropped. `page_origin` is the top frame's serialised origin.
bool is_download_made_by_page(const std::string& uri, const std::string& page_origin);

// The serialised origin of an address, "null" for an opaque one.
std::string serialized_origin(const std::string& uri);

}  // namespace shell::gtk
