// Zoom steps: one step from wherever the view stands, and no further than the ends.

#include "policies/zoom_levels.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

struct ZoomCase {
  double from;
  double in;
  double out;
};

class ZoomSteps : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomSteps, MoveOneStep) {
  const ZoomCase& c = GetParam();
  EXPECT_DOUBLE_EQ(zoom_in_from(c.from), c.in) << c.from;
  EXPECT_DOUBLE_EQ(zoom_out_from(c.from), c.out) << c.from;
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomSteps,
                         ::testing::Values(ZoomCase{1.0, 1.1, 0.9}, ZoomCase{1.1, 1.2, 1.0},
                                           // A level stored a hair off a step counts as the step.
                                           ZoomCase{1.0999999, 1.2, 1.0}, ZoomCase{1.3300001, 1.5, 1.2},
                                           // Between steps: the nearest step on each side.
                                           ZoomCase{1.05, 1.1, 1.0}, ZoomCase{0.2, 0.3, 0.3},
                                           // The ends hold.
                                           ZoomCase{0.3, 0.5, 0.3}, ZoomCase{3.0, 3.0, 2.4},
                                           ZoomCase{5.0, 3.0, 3.0}));

TEST(ZoomSteps, GoBackWhereTheyCameFrom) {
  for (const double level : kZoomLevels) {
    if (level != kZoomLevels.back()) {
      EXPECT_DOUBLE_EQ(zoom_out_from(zoom_in_from(level)), level);
    }
    if (level != kZoomLevels.front()) {
      EXPECT_DOUBLE_EQ(zoom_in_from(zoom_out_from(level)), level);
    }
  }
}

}  // namespace
}  // namespace shell
