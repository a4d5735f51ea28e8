#pragma once

// The zoom steps of a web view, as browsers offer them: the zoom keys move one step from
// wherever the view is, also from a level that is not a step.

#include <array>

namespace shell {

inline constexpr std::array kZoomLevels{0.3, 0.5,  0.67, 0.8, 0.9, 1.0, 1.1,
                                        1.2, 1.33, 1.5,  1.7, 2.0, 2.4, 3.0};
inline constexpr double kDefaultZoom = 1.0;

namespace zoom_detail {
// Levels closer than this count as the same, so that 1.1 stored as 1.0999999 is a step.
inline constexpr double kSameLevel = 0.005;
}  // namespace zoom_detail

inline double zoom_in_from(double level) {
  for (const double step : kZoomLevels) {
    if (step > level + zoom_detail::kSameLevel) return step;
  }
  return kZoomLevels.back();
}

inline double zoom_out_from(double level) {
  double lower = kZoomLevels.front();
  for (const double step : kZoomLevels) {
    if (step < level - zoom_detail::kSameLevel) lower = step;
  }
  return lower;
}

}  // namespace shell
