#include "downloads/download_figures.hpp"

#include <algorithm>
#include <cmath>

namespace shell::gtk {

std::string filled(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(pattern.size());
  std::size_t at = 0;
  while (at < pattern.size()) {
    bool replaced = false;
    if (pattern[at] == '{') {
      for (const auto& [key, value] : values) {
        const std::string_view rest = pattern.substr(at + 1);
        if (rest.starts_with(key) && rest.substr(key.size()).starts_with('}')) {
          out += value;
          at += key.size() + 2;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += pattern[at++];
  }
  return out;
}

std::string data_amount(const WindowTexts& texts, std::uint64_t bytes) {
  constexpr double kStep = 1000;
  if (bytes < 1000) return filled(texts.data_units[0], {{"size", std::to_string(bytes)}});
  std::size_t unit = 1;
  double scale = kStep;
  // A unit whose figure would round to a thousand gives way to the next.
  auto tenths = std::llround(static_cast<double>(bytes) / scale * 10);
  while (tenths >= 10000 && unit + 1 < texts.data_units.size()) {
    ++unit;
    scale *= kStep;
    tenths = std::llround(static_cast<double>(bytes) / scale * 10);
  }
  const std::string figure =
      std::to_string(tenths / 10) + texts.decimal_separator + std::to_string(tenths % 10);
  return filled(texts.data_units.at(unit), {{"size", figure}});
}

std::string progress_figure(const WindowTexts& texts, std::uint64_t received, std::uint64_t size) {
  const std::string got = data_amount(texts, received);
  if (size == 0) return filled(texts.download_received, {{"received", got}});
  // The whole percent reached so far: 100 only once everything is there.
  const std::uint64_t percent =
      received >= size
          ? 100
          : std::min<std::uint64_t>(99, static_cast<std::uint64_t>(static_cast<double>(received) * 100 /
                                                                   static_cast<double>(size)));
  return filled(
      texts.download_progress,
      {{"received", got}, {"size", data_amount(texts, size)}, {"percent", std::to_string(percent)}});
}

}  // namespace shell::gtk
