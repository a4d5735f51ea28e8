#include "protocol.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unistd.h>

namespace shell::single_instance {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kSeparator{"\0\0", 2};

// The length of the well-formed sequence at the start of `bytes`, or the length of its
// maximal ill-formed prefix negated (at least one byte), following the Unicode table of
// well-formed byte sequences so overlong forms, surrogates and values past U+10FFFF fail.
int sequence_length(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80U) return 1;
  int length = 0;
  std::uint8_t second_low = 0x80U;
  std::uint8_t second_high = 0xBFU;
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    if (lead == 0xE0U) second_low = 0xA0U;
    if (lead == 0xEDU) second_high = 0x9FU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    if (lead == 0xF0U) second_low = 0x90U;
    if (lead == 0xF4U) second_high = 0x8FU;
  } else {
    return -1;
  }
  for (int index = 1; index < length; ++index) {
    if (static_cast<std::size_t>(index) >= bytes.size()) return -index;
    const auto byte = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(index)]);
    const std::uint8_t low = index == 1 ? second_low : std::uint8_t{0x80U};
    const std::uint8_t high = index == 1 ? second_high : std::uint8_t{0xBFU};
    if (byte < low || byte > high) return -index;
  }
  return length;
}

}  // namespace

std::size_t largest_message_bytes() {
  // Linux passes at least 128 KiB of arguments and never more than three quarters of 8 MiB,
  // whatever the stack limit from which sysconf derives its figure: an unlimited stack
  // makes that figure huge, and a failed sysconf says -1.
  constexpr long kKernelFloor = 128L << 10U;
  constexpr long kKernelCeiling = 6L << 20U;
  const long argument_bytes = std::clamp(::sysconf(_SC_ARG_MAX), kKernelFloor, kKernelCeiling);
  const auto text_bytes = static_cast<std::size_t>(argument_bytes) + PATH_MAX;
  return 3 * text_bytes + kSeparator.size();
}

std::string socket_file_name(std::string_view identifier) {
  std::string name;
  for (const char character : identifier)
    name += (character == '.' || character == '-') ? '_' : character;
  name += "_si.sock";
  return name;
}

std::string socket_path_for(std::string_view identifier) {
  return "/tmp/" + socket_file_name(identifier);
}

std::string repair_utf8(std::string_view bytes) {
  std::string repaired;
  repaired.reserve(bytes.size());
  while (!bytes.empty()) {
    const int length = sequence_length(bytes);
    if (length > 0) {
      repaired.append(bytes.substr(0, static_cast<std::size_t>(length)));
    } else {
      repaired.append(kReplacementCharacter);
    }
    bytes.remove_prefix(static_cast<std::size_t>(length > 0 ? length : -length));
  }
  return repaired;
}

std::string encode_message(std::string_view working_directory, const std::vector<std::string>& arguments) {
  std::string message = repair_utf8(working_directory);
  message.append(kSeparator);
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (index > 0) message.push_back('\0');
    message.append(repair_utf8(arguments[index]));
  }
  return message;
}

std::optional<HandOff> decode_message(std::string_view message) {
  const std::size_t separator = message.find(kSeparator);
  if (separator == std::string_view::npos) return std::nullopt;
  HandOff hand_off{repair_utf8(message.substr(0, separator)), {}};
  std::string_view rest = message.substr(separator + kSeparator.size());
  if (rest.empty()) return hand_off;
  while (true) {
    const std::size_t end = rest.find('\0');
    hand_off.arguments.push_back(repair_utf8(rest.substr(0, end)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return hand_off;
}

}  // namespace shell::single_instance
