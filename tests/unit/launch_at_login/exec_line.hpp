#pragma once

// A reader of desktop entries written for the tests, apart from the writer, so that the
// writer's quoting is checked against the freedesktop rules and not against itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace login_item_test {

// The value of `key` in the [Desktop Entry] group of `entry`, as stored (escapes kept).
std::optional<std::string> entry_value(std::string_view entry, std::string_view key);

// An Exec value as stored, split into its arguments: the string escapes are undone first,
// then the quoting. Nothing when the value breaks a rule (a reserved character outside
// quotes, an unknown escape, a field code other than "%%", an unclosed quote).
std::optional<std::vector<std::string>> exec_arguments(std::string_view stored_value);

}  // namespace login_item_test
