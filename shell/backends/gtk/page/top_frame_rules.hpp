#pragma once

// The content rules that keep a web view's top frame on its own origin: every document the
// top frame would load is blocked inside the web process, before its request is sent,
// unless its address is on the origin given here. A blocked load fails at once, and the
// failure is what puts the navigation to the window's hook. Sub-frames are left alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell::gtk {

// The origin as WebKit canonicalizes addresses: a lower-case scheme, the host as it appears
// in the address (IPv6 in brackets), and the port only when it is not the scheme's default.
struct TopFrameOrigin {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
};

// The rule list's JSON source. Without a scheme nothing is let through.
std::string top_frame_rules(const TopFrameOrigin& origin);

}  // namespace shell::gtk
