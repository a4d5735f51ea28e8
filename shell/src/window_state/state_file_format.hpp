#pragma once

// The text of the window-state file: a JSON object whose members are window labels and
// whose values are records with ten members in a fixed order.

#include <optional>
#include <string>
#include <string_view>

#include "window_record.hpp"

namespace shell::window_state {

// Two-space indented, records in label order, no line feed after the closing brace;
// "{}" when there are no records.
std::string format_records(const WindowRecords& records);

// Nothing unless `text` is one such object in which every record has all ten members with
// values of the right type and range. Members a record does not know are skipped.
std::optional<WindowRecords> parse_records(std::string_view text);

}  // namespace shell::window_state
