// Whole writes and bounded reads on pipes and socket pairs, where each failure can be
// caused on purpose; the errors must carry the errno of the call that failed.

#include "posix/io.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "posix/descriptor.hpp"

namespace shell::posix {
namespace {

// Pipes and socket pairs are driven into known states, such as full, empty, closed at one end or
// larger than the kernel's buffer, and then the read and write helpers are called on them. A Pair
// owns both ends, and assigning an empty Descriptor to one closes it, which is how the tests
// produce an end of file or a lost peer. Failures are checked by the errno stored in the returned
// error.
struct Pair {
  Descriptor first;
  Descriptor second;
};

// `first` is the read end and `second` the write end, in the order pipe2 fills them. `flags` adds
// to O_CLOEXEC; O_NONBLOCK makes an empty or full pipe fail with EAGAIN instead of waiting.
Pair make_pipe(int flags) {
  std::array<int, 2> ends{-1, -1};
  // EXPECT, not ASSERT, because a fatal assertion returns without a value and so does not compile
  // in a function that returns one.
  EXPECT_EQ(::pipe2(ends.data(), flags | O_CLOEXEC), 0);
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

Pair make_socket_pair() {
  std::array<int, 2> ends{-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), 0);
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

TEST(DescriptorTest, ClosesOnceAndReportsAFailedClose) {
  Pair pipe = make_pipe(0);
  // The plain number is kept so that the kernel can be asked about it after its owner has closed
  // it.
  const int read_end = pipe.first.get();
  Descriptor moved = std::move(pipe.first);
  EXPECT_FALSE(pipe.first.valid());
  EXPECT_EQ(moved.get(), read_end);
  ASSERT_TRUE(moved.close());
  EXPECT_FALSE(moved.valid());
  EXPECT_EQ(::fcntl(read_end, F_GETFD), -1) << "the descriptor is closed";

  const Status second = moved.close();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().system_code, EBADF);
}

TEST(IoTest, WritesAndReadsMoreThanOnePipeBufferWhole) {
  Pair pipe = make_pipe(0);
  const std::string bytes(300000, 'z');
  // 300000 bytes exceed the default Linux pipe capacity of 65536, so a write from the reading
  // thread would block for ever.
  std::thread writer([&] {
    EXPECT_TRUE(write_all(pipe.second.get(), bytes));
    // Ends the stream; while a write end is open, the reader would keep waiting for more.
    pipe.second = Descriptor();
  });
  const Result<std::string> received = read_bounded(pipe.first.get(), bytes.size());
  // Joined before the fatal assertion, since leaving the test with a joinable thread would
  // terminate the program.
  writer.join();
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, bytes);
}

TEST(IoTest, AReadBeyondTheLimitFailsWithEmsgsize) {
  Pair pipe = make_pipe(0);
  ASSERT_TRUE(write_all(pipe.second.get(), "0123456789"));
  pipe.second = Descriptor();
  // Ten bytes against a limit of 9; the test above shows that a limit equal to the size succeeds.
  const Result<std::string> received = read_bounded(pipe.first.get(), 9);
  ASSERT_FALSE(received);
  EXPECT_EQ(received.error().system_code, EMSGSIZE);
}

TEST(IoTest, ReadingWhatIsAvailableStopsWhenNothingMoreIsThere) {
  Pair pipe = make_pipe(O_NONBLOCK);
  std::string received;
  // The result tells whether the end was reached. The value_or argument is the opposite of what is
  // expected, so an error cannot pass as the right answer.
  EXPECT_EQ(read_available(pipe.first.get(), received, 100).value_or(true), false);
  ASSERT_TRUE(write_all(pipe.second.get(), "abc"));
  EXPECT_EQ(read_available(pipe.first.get(), received, 100).value_or(true), false);
  EXPECT_EQ(received, "abc");
  ASSERT_TRUE(write_all(pipe.second.get(), "def"));
  pipe.second = Descriptor();
  // New bytes are appended to `received`, and the data and the end are both taken in a single
  // call.
  EXPECT_EQ(read_available(pipe.first.get(), received, 100).value_or(false), true) << "the end is seen";
  EXPECT_EQ(received, "abcdef");

  // Waiting is not read_bounded's job: a descriptor that would block is an error.
  Pair empty = make_pipe(O_NONBLOCK);
  const Result<std::string> blocked = read_bounded(empty.first.get(), 100);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().system_code, EAGAIN);
}

TEST(IoTest, ASendToAPeerThatHasGoneFailsWithoutASignal) {
  Pair sockets = make_socket_pair();
  sockets.second = Descriptor();
  // A SIGPIPE would end the test program here.
  const Status sent = send_all(sockets.first.get(), std::string(100000, 'x'));
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().system_code, EPIPE);
}

TEST(IoTest, AWriteThatCannotGoOnKeepsItsErrno) {
  Pair full = make_pipe(O_NONBLOCK);
  // 4 << 20 is 4194304 bytes; with nobody reading, the pipe fills part-way and the next write gets
  // EAGAIN.
  const Status written = write_all(full.second.get(), std::string(std::size_t{4} << 20U, 'x'));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().system_code, EAGAIN);

  const Status closed = write_all(-1, "x");
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().system_code, EBADF);
  EXPECT_EQ(closed.error().kind, ErrorKind::system);
}

}  // namespace
}  // namespace shell::posix
