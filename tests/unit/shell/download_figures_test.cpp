#include "downloads/download_figures.hpp"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/text_pattern.hpp"

namespace shell::gtk {
namespace {

// Words of a made-up application, so that every figure shows which text it came from.
WindowTexts texts() {
  WindowTexts t;
  t.download_progress = "{received} of {size} ({percent}%)";
  t.download_received = "{received} so far";
  t.data_units = {"{size} B", "{size} kB", "{size} MB", "{size} GB"};
  t.decimal_separator = ",";
  return t;
}

TEST(DataAmount, WholeBytesThenTenthsOfTheLargestUnitBelow) {
  const struct {
    std::uint64_t bytes;
    const char* shown;
  } cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1,0 kB"},
      {1249, "1,2 kB"},
      {1250, "1,3 kB"},  // tenths are rounded
      {999'949, "999,9 kB"},
      {999'950, "1,0 MB"},  // would read 1000,0 kB
      {4'500'000, "4,5 MB"},
      {12'345'678'901, "12,3 GB"},
      {5'000'000'000'000, "5000,0 GB"},  // no unit above: the figure grows
  };
  for (const auto& c : cases)
    EXPECT_EQ(data_amount(texts(), c.bytes), c.shown) << c.bytes;
}

TEST(ProgressFigure, ReceivedOfTheSizeWithTheWholePercentReached) {
  const struct {
    std::uint64_t received;
    std::uint64_t size;
    const char* shown;
  } cases[] = {
      {1'200'000, 4'500'000, "1,2 MB of 4,5 MB (26%)"},
      {0, 4'500'000, "0 B of 4,5 MB (0%)"},
      {4'499'999, 4'500'000, "4,5 MB of 4,5 MB (99%)"},  // not done before the last byte
      {4'500'000, 4'500'000, "4,5 MB of 4,5 MB (100%)"},
      {5'000'000, 4'500'000, "5,0 MB of 4,5 MB (100%)"},  // a server that said too little
      {700, 0, "700 B so far"},                           // the size is unknown
  };
  for (const auto& c : cases)
    EXPECT_EQ(progress_figure(texts(), c.received, c.size), c.shown) << c.received;
}

TEST(Filled, ReplacesOnlyTheKeysItIsGiven) {
  EXPECT_EQ(filled("Open {name} ({name})", {{"name", "a{name}.pdf"}}), "Open a{name}.pdf (a{name}.pdf)");
  EXPECT_EQ(filled("{count} {other} {count", {{"count", "3"}}), "3 {other} {count");
  EXPECT_EQ(filled("", {{"name", "x"}}), "");
}

}  // namespace
}  // namespace shell::gtk
