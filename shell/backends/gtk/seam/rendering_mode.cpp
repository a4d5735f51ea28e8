#include "seam/rendering_mode.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include <glib.h>

namespace shell::gtk {
namespace {

// A render node we may open is what WebKit's DMA-BUF renderer needs to draw on the GPU.
bool has_usable_render_node() {
  std::error_code error;
  std::filesystem::directory_iterator entries("/dev/dri", error);
  if (error) {
    return false;
  }
  return std::ranges::any_of(entries, [](const std::filesystem::directory_entry& entry) {
    if (!entry.path().filename().string().starts_with("renderD")) return false;
    const int descriptor =
        open(entry.path().c_str(), O_RDWR | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
  });
}

}  // namespace

void choose_rendering_mode() {
  if (has_usable_render_node()) {
    return;  // hardware acceleration works: WebKit's default is the right one
  }
  // Without a GPU the DMA-BUF renderer falls back to software buffers it still copies
  // between processes, which costs start-up time and memory for nothing; WebKit's shared
  // memory path renders the same pages faster. A value the user set explicitly is kept.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

}  // namespace shell::gtk
