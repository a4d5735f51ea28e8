#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Names this run's sockets and folders; a death test's child inherits it.
  ::setenv("UXA_SIM_TEST_TOKEN", std::to_string(::getpid()).c_str(), 0);  // NOLINT(concurrency-mt-unsafe)
  // The application starts a listening thread: death tests must re-run the binary rather
  // than fork a copy of a multi-threaded process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
