/*
 * Percent-decodes a string, copying the bytes between escapes in whole runs.
 */
#include "percent_encoding.hpp"

namespace url::detail {

void append_percent_decoded(std::string& out, std::string_view input) {
  std::size_t run_start = 0;
  // An escape needs two bytes after "%", so a trailing "%4" is left to the final append and stays
  // as written.
  for (std::size_t i = 0; i + 2 < input.size(); ++i) {
    if (input[i] != '%') continue;
    const int high = hex_value(input[i + 1]);
    const int low = hex_value(input[i + 2]);
    if (high < 0 || low < 0) continue;
    out.append(input.data() + run_start, i - run_start);
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
    run_start = i + 1;
  }
  out.append(input.data() + run_start, input.size() - run_start);
}

}  // namespace url::detail
