/*
 * Repairs and shortens text, counting characters rather than bytes so that a cut never splits one.
 */
#include "dbus/notice_text.hpp"

#include <cstddef>

#include <glib.h>

namespace shell::gtk {
namespace {

constexpr const char* kEllipsis = "\u2026";

}  // namespace

std::string bounded_text(const char* text, long limit) {
  gchar* valid = g_utf8_make_valid(text != nullptr ? text : "", -1);
  std::string bounded = valid;
  if (g_utf8_strlen(valid, -1) > limit) {
    // One character is given up for the ellipsis: with a limit of 100, a text of 101 characters
    // keeps 99 and the ellipsis.
    const char* cut = g_utf8_offset_to_pointer(valid, limit - 1);
    bounded = std::string(valid, static_cast<std::size_t>(cut - valid)) + kEllipsis;
  }
  g_free(valid);
  return bounded;
}

}  // namespace shell::gtk
