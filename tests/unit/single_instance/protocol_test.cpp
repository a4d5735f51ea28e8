/*
 * Pins down the text rules of a hand-off with tables of inputs and exact results: how an
 * identifier becomes a socket path, how invalid UTF-8 is repaired, and how a folder and its
 * arguments are laid out. A message is the folder, two zero bytes, then the arguments with one
 * zero byte between them. Encoding is held against literal bytes, decoding against a round trip
 * and raw messages.
 */
#include "protocol.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell::single_instance {
namespace {

using namespace std::string_literals;

// U+FFFD in UTF-8, expected once for each bad piece and not once for each bad byte.
const std::string replacement = "\xEF\xBF\xBD";

TEST(SocketPath, ReplacesDotsAndHyphensOnly) {
  struct Case {
    std::string identifier;
    std::string path;
  };
  // Each character is replaced on its own and runs are kept: "x..y--" gives "x__y__", and the
  // suffix adds its own underscore.
  const std::vector<Case> cases = {
      {"fr.uxa.desktop", "/tmp/fr_uxa_desktop_si.sock"},
      {"a-b.c-d", "/tmp/a_b_c_d_si.sock"},
      {"x..y--", "/tmp/x__y___si.sock"},
      {"Already_Fine9", "/tmp/Already_Fine9_si.sock"},
      {"d\xC3\xA9j\xC3\xA0", "/tmp/d\xC3\xA9j\xC3\xA0_si.sock"},
      {"", "/tmp/_si.sock"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(socket_path_for(test.identifier), test.path) << test.identifier;
}

TEST(RepairUtf8, KeepsValidTextAndReplacesEachMaximalBadSubpart) {
  struct Case {
    const char* what;
    std::string input;
    std::string expected;
  };
  // A bad piece is the longest start of a sequence that could still have become valid. E2 82 only
  // lacks its last byte, so it gives one replacement; E0 cannot be followed by 80, so E0 80 AF
  // gives three.
  const std::vector<Case> cases = {
      {"ascii", "plain /path", "plain /path"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"zero bytes are text", "a\0b"s, "a\0b"s},
      {"lone continuation byte", "a\x80z", "a" + replacement + "z"},
      {"byte never used", "\xFF\xFE", replacement + replacement},
      {"truncated at the end", "ok\xE2\x82", "ok" + replacement},
      {"truncated before ascii",
       "\xF0\x9F\x98"
       "A",
       replacement + "A"},
      {"overlong two-byte form", "\xC0\xAF", replacement + replacement},
      {"overlong three-byte form", "\xE0\x80\xAF", replacement + replacement + replacement},
      {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
      {"past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lead byte then lead byte", "\xC3\xC3\xA9", replacement + "\xC3\xA9"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(repair_utf8(test.input), test.expected) << test.what;
}

TEST(HandOffMessage, EncodesTheExactWireBytes) {
  struct Case {
    const char* what;
    std::string working_directory;
    std::vector<std::string> arguments;
    std::string wire;
  };
  // An empty argument also puts two zero bytes side by side, as in "p\0\0q", so only the first
  // such pair can be the separator.
  const std::vector<Case> cases = {
      {"program and link",
       "/home/u",
       {"/usr/bin/app", "uxa://auth?code=x"},
       "/home/u\0\0/usr/bin/app\0uxa://auth?code=x"s},
      {"no arguments", "/w", {}, "/w\0\0"s},
      {"empty working folder", "", {"p"}, "\0\0p"s},
      {"empty argument kept in place", "/w", {"p", "", "q"}, "/w\0\0p\0\0q"s},
      {"invalid bytes replaced", "/w\xFF", {"a\xC3"}, "/w" + replacement + "\0\0a"s + replacement},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(encode_message(test.working_directory, test.arguments), test.wire) << test.what;
  }
}

TEST(HandOffMessage, DecodesWhatWasEncoded) {
  // The empty folder with an empty first argument starts with three zero bytes: two separate, and
  // the third ends that argument.
  const std::vector<HandOff> cases = {
      {"/home/user/dossier avec espaces", {"/opt/app/bin", "--au-demarrage"}},
      {"/tmp/\xC3\xA9t\xC3\xA9", {"/usr/bin/app", "uxa://auth?code=\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
      {"/", {}},
      {"", {"", "after an empty program path"}},
      {"/w", {"p", "", "", "q", ""}},
  };
  for (const HandOff& hand_off : cases) {
    EXPECT_EQ(decode_message(encode_message(hand_off.working_directory, hand_off.arguments)), hand_off)
        << hand_off.working_directory;
  }
}

TEST(HandOffMessage, RejectsMessagesWithoutTheSeparator) {
  // The third message has zero bytes, but no two of them adjacent.
  for (const std::string& message : {""s, "no separator"s, "/w\0p\0q"s, "\0"s}) {
    EXPECT_FALSE(decode_message(message).has_value()) << message.size();
  }
}

TEST(HandOffMessage, SplitsAtTheFirstSeparatorAndRepairsForeignBytes) {
  // The first two of the three zero bytes separate, and the third ends an empty argument.
  // Splitting one byte later would leave a zero byte in the folder and lose that argument.
  const auto decoded = decode_message("/w\xC3\0\0\0b\xFF"s);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->working_directory, "/w" + replacement);
  EXPECT_EQ(decoded->arguments, (std::vector<std::string>{"", "b" + replacement}));
}

}  // namespace
}  // namespace shell::single_instance
