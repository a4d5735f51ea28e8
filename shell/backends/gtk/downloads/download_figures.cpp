/*
 * Turns byte counts into the text a download card shows, with wording, unit names and decimal
 * separator all taken from WindowTexts. progress_figure builds on data_amount for both of its
 * amounts.
 */
#include "downloads/download_figures.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text_pattern.hpp"

namespace shell::gtk {

std::string data_amount(const WindowTexts& texts, std::uint64_t bytes) {
  constexpr double kStep = 1000;
  if (bytes < 1000) return filled(texts.data_units[0], {{"size", std::to_string(bytes)}});
  std::size_t unit = 1;
  double scale = kStep;
  // A unit whose figure would round to a thousand gives way to the next.
  auto tenths = std::llround(static_cast<double>(bytes) / scale * 10);
  // 999960 bytes give 10000 tenths in unit 1, so unit 2 is tried and gives 10, shown as 1 and 0
  // around the separator. Each try divides the original count, so rounding does not add up. The
  // last unit has no successor and may show a thousand or more.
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
  // Leaves before the division below, which needs a size above zero.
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
