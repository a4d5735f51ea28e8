#pragma once

// The file name a Content-Disposition header gives a download. Servers send it three ways:
// `filename*` with its charset and percent-encoded bytes, a quoted or bare `filename` in
// UTF-8, and a `filename` in ISO-8859-1 from servers that predate UTF-8 headers.

#include <optional>
#include <string>
#include <string_view>

namespace shell::web_data {

// The header's name in UTF-8, before the rules of plain_file_name: `filename*` when its
// charset is UTF-8 or ISO-8859-1 and its bytes decode, else `filename`, taken as UTF-8
// when it is valid UTF-8 and as ISO-8859-1 when it is not. Nothing when neither is usable.
std::optional<std::string> content_disposition_file_name(std::string_view header);

// The bytes of a header that reached us as text with each received byte made one
// character (U+0000 to U+00FF) written in UTF-8, which is how the web view hands its
// response headers back. Text holding any other character is returned as it is.
std::string received_header_bytes(std::string_view text);

}  // namespace shell::web_data
