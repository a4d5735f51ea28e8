/*
 * Writes window records as JSON text in a fixed member order and reads them back from parser
 * events. For each value the reader asks where() what is due, then stores it, skips it or ends the
 * parse by returning false. A record enters the map only when its object closes with all known
 * members seen, so one incomplete record refuses the whole text. Writer and reader share kMembers;
 * a new member needs an entry there, an enumerator and a case in the switches.
 */
#include "state_file_format.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include <nlohmann/json.hpp>

namespace shell::window_state {
namespace {

// Each value is also the member's bit number in members_seen_, so the values must run from zero
// without gaps and match kMembers in count.
enum class Member : std::uint8_t {
  width,
  height,
  x,
  y,
  prev_x,
  prev_y,
  maximized,
  visible,
  decorated,
  fullscreen
};

// The file's member order.
constexpr std::array<std::pair<std::string_view, Member>, 10> kMembers{{
    {"width", Member::width},
    {"height", Member::height},
    {"x", Member::x},
    {"y", Member::y},
    {"prev_x", Member::prev_x},
    {"prev_y", Member::prev_y},
    {"maximized", Member::maximized},
    {"visible", Member::visible},
    {"decorated", Member::decorated},
    {"fullscreen", Member::fullscreen},
}};

// Ten members give (1 << 10) - 1 = 0x3FF. The 16-bit type sets the ceiling at sixteen members.
constexpr std::uint16_t kAllMembersSeen = (1U << kMembers.size()) - 1U;

// Deep enough for any value a later version might add to a record, shallow enough that a
// hostile file cannot make the reader's bookkeeping grow with its size.
constexpr std::size_t kMaxDepth = 32;

std::string value_text(const WindowRecord& record, Member member) {
  const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  switch (member) {
    case Member::width:
      return std::to_string(record.width);
    case Member::height:
      return std::to_string(record.height);
    case Member::x:
      return std::to_string(record.x);
    case Member::y:
      return std::to_string(record.y);
    case Member::prev_x:
      return std::to_string(record.prev_x);
    case Member::prev_y:
      return std::to_string(record.prev_y);
    case Member::maximized:
      return flag(record.maximized);
    case Member::visible:
      return flag(record.visible);
    case Member::decorated:
      return flag(record.decorated);
    case Member::fullscreen:
      return flag(record.fullscreen);
  }
  return {};
}

// The result includes the surrounding quotes and escapes, so it can be placed in the text
// directly.
std::string json_string(std::string_view text) {
  // Labels come from code, but a label that is not UTF-8 must still yield a readable file.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Builds the records straight from the parser's events, so the reader never holds more than
// one record and a depth counter, whatever the file holds.
class RecordsReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  // Empties the reader, so it is called once, after a successful parse.
  WindowRecords take_records() { return std::move(records_); }

  bool null() override { return where() == Where::skipped; }
  bool boolean(bool value) override {
    // A flag outside a known member is accepted only in skipped content; `{"main": true}` is
    // refused because a record was due.
    if (where() != Where::known_member) return where() == Where::skipped;
    bool* target = boolean_target(*member_);
    // The member is known but numeric, such as "width": true, and that refuses the text.
    if (target == nullptr) return false;
    *target = value;
    return mark_seen();
  }
  bool number_integer(number_integer_t value) override {
    if (where() != Where::known_member) return where() == Where::skipped;
    return store_integer(value);
  }
  bool number_unsigned(number_unsigned_t value) override {
    // The parser reports non-negative integers here and negative ones through number_integer, so
    // both must lead to store_integer.
    if (where() != Where::known_member) return where() == Where::skipped;
    // Checked before the cast, which would turn larger values negative and let them pass as
    // positions or fail for the wrong reason.
    if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) return false;
    return store_integer(static_cast<std::int64_t>(value));
  }
  // No known member takes a fraction, so even "width": 800.0 is refused.
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
    return where() == Where::skipped;
  }
  bool string(string_t& /*value*/) override { return where() == Where::skipped; }
  bool binary(binary_t& /*value*/) override { return false; }

  bool start_object(std::size_t /*size*/) override {
    switch (where()) {
      case Where::top:
        break;
      case Where::record:
        // Both resets are needed: without them, members seen in the previous record would count
        // for this one and their old values would stay.
        record_ = WindowRecord{};
        members_seen_ = 0;
        break;
      case Where::known_member:
        return false;
      case Where::skipped:
        break;
    }
    return enter();
  }
  bool key(string_t& name) override {
    // The depth test keeps keys inside skipped values from overwriting the label or the member. At
    // record level an unknown name clears member_, which is what makes its value skipped.
    if (depth_ == kInRecords) label_ = name;
    if (depth_ == kInRecord) member_ = member_named(name);
    return true;
  }
  bool end_object() override {
    --depth_;
    // The lowered depth tells which object closed: 1 means a record, 0 the whole file, and 2 or
    // more something inside a skipped value.
    if (depth_ == kInRecords) {
      if (members_seen_ != kAllMembersSeen) return false;
      // A label that appears twice keeps its later record.
      records_.insert_or_assign(label_, record_);
    }
    return true;
  }
  // Arrays are accepted only within skipped values, so a list in place of the file's object or of
  // a record is refused.
  bool start_array(std::size_t /*size*/) override { return where() == Where::skipped && enter(); }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) override {
    return false;
  }

 private:
  static constexpr std::size_t kInRecords = 1;  // inside the file's object
  static constexpr std::size_t kInRecord = 2;   // inside one record

  // What the next value is: the file itself, a record, a member the reader knows, or
  // something it skips (an unknown member's value and everything inside it).
  enum class Where : std::uint8_t { top, record, known_member, skipped };

  // In {"main": {"width": 800, "note": [1]}}, the inner object is met at depth 1 as a record, 800
  // at depth 2 as a known member, and the array and its 1 as skipped.
  [[nodiscard]] Where where() const {
    if (depth_ == 0) return Where::top;
    if (depth_ == kInRecords) return Where::record;
    if (depth_ == kInRecord && member_) return Where::known_member;
    return Where::skipped;
  }

  static std::optional<Member> member_named(std::string_view name) {
    for (const auto& [known, member] : kMembers) {
      if (known == name) return member;
    }
    return std::nullopt;
  }

  bool enter() {
    ++depth_;
    // Level 32 is still accepted and level 33 ends the parse.
    return depth_ <= kMaxDepth;
  }

  bool mark_seen() {
    // Setting a bit twice changes nothing, so a repeated member is accepted and its last value
    // stays.
    members_seen_ = static_cast<std::uint16_t>(members_seen_ | (1U << static_cast<unsigned>(*member_)));
    return true;
  }

  bool* boolean_target(Member member) {
    switch (member) {
      case Member::maximized:
        return &record_.maximized;
      case Member::visible:
        return &record_.visible;
      case Member::decorated:
        return &record_.decorated;
      case Member::fullscreen:
        return &record_.fullscreen;
      default:
        return nullptr;
    }
  }

  std::int32_t* position_target(Member member) {
    switch (member) {
      case Member::x:
        return &record_.x;
      case Member::y:
        return &record_.y;
      case Member::prev_x:
        return &record_.prev_x;
      case Member::prev_y:
        return &record_.prev_y;
      default:
        return nullptr;
    }
  }

  bool store_integer(std::int64_t value) {
    if (*member_ == Member::width || *member_ == Member::height) {
      // Tested while still 64 bits wide, because narrowing first would turn 4294967296 into 0.
      if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
      (*member_ == Member::width ? record_.width : record_.height) = static_cast<std::uint32_t>(value);
      return mark_seen();
    }
    std::int32_t* target = position_target(*member_);
    if (target == nullptr) return false;  // a flag given as a number
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      return false;
    }
    *target = static_cast<std::int32_t>(value);
    return mark_seen();
  }

  WindowRecords records_;
  WindowRecord record_;
  std::string label_;
  std::optional<Member> member_;  // the member whose value comes next; nothing when unknown
  std::uint16_t members_seen_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace

std::string format_records(const WindowRecords& records) {
  if (records.empty()) return "{}";
  std::string text = "{\n";
  bool first_record = true;
  for (const auto& [label, record] : records) {
    // The comma is written before every record but the first, so none is left after the last one,
    // which JSON forbids.
    if (!first_record) text += ",\n";
    first_record = false;
    text += "  " + json_string(label) + ": {\n";
    for (std::size_t index = 0; index < kMembers.size(); ++index) {
      const auto& [key, member] = kMembers[index];
      text += "    \"";
      text += key;
      text += "\": " + value_text(record, member);
      text += index + 1 < kMembers.size() ? ",\n" : "\n";
    }
    text += "  }";
  }
  text += "\n}";
  return text;
}

std::optional<WindowRecords> parse_records(std::string_view text) {
  RecordsReader reader;
  try {
    // The parser must reach the end of the text, so anything but white space after the closing
    // brace is refused too. Records gathered before a failure are dropped with the reader.
    if (!nlohmann::json::sax_parse(text, &reader)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    // Running out of memory gives the same answer as malformed text, so the caller has one failure
    // to handle.
    return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return reader.take_records();
}

}  // namespace shell::window_state
