#pragma once

// The hand-off message between a later launch and the running instance, kept free of any
// I/O so every byte of the format can be checked on its own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::single_instance {

// The longest message a launch can send: its working folder and the longest argument list
// the kernel passes to a program, each byte of which may have become a three-byte
// replacement character, with the separators. The listener drops longer ones.
std::size_t largest_message_bytes();

struct HandOff {
  std::string working_directory;
  std::vector<std::string> arguments;
  friend bool operator==(const HandOff&, const HandOff&) = default;
};

// The identifier with "." and "-" made "_", then "_si.sock".
std::string socket_file_name(std::string_view identifier);

// "/tmp/" + the socket's file name: the place every copy can reach when the session offers
// no private runtime folder.
std::string socket_path_for(std::string_view identifier);

// The text with each maximal ill-formed UTF-8 subsequence replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);

// Working folder, two zero bytes, then the arguments joined by single zero bytes.
std::string encode_message(std::string_view working_directory, const std::vector<std::string>& arguments);

// The message split back; nothing when it has no "\0\0" separator. An empty argument part
// means no arguments. Text that is not UTF-8 is repaired, since any local process of the
// same user can write here.
std::optional<HandOff> decode_message(std::string_view message);

}  // namespace shell::single_instance
