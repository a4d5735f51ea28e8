/*
 * Pins the JSON text that format_records produces and what parse_records accepts back. Two fixed
 * records, each with its member text spelled out by hand, serve the writing tests, so a change in
 * member order, indentation or number form shows as a text mismatch. Most reading tests build
 * their input with members_with and record_with, which start from a valid record and replace or
 * drop one member. A refused text is expected to give nullopt for the whole file, not a partial
 * set of records.
 */
#include "state_file_format.hpp"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace shell::window_state {
namespace {

// All six numbers differ, so swapping any two of them on writing or reading changes the result;
// two are negative to cover the sign.
constexpr WindowRecord kMain{.width = 2400,
                             .height = 1640,
                             .x = -12,
                             .y = 48,
                             .prev_x = 100,
                             .prev_y = -200,
                             .maximized = true,
                             .visible = true,
                             .decorated = false,
                             .fullscreen = false};

// Sits on the limits: the largest 32-bit unsigned width and both ends of the signed 32-bit range.
// The lowest value is written as a subtraction because the literal 2147483648 does not fit a
// 32-bit int, so negating it would start from a wider type.
constexpr WindowRecord kTool{.width = 4294967295U,
                             .height = 0,
                             .x = -2147483647 - 1,
                             .y = 2147483647,
                             .prev_x = 0,
                             .prev_y = 0,
                             .maximized = false,
                             .visible = false,
                             .decorated = true,
                             .fullscreen = true};

// Each record's members as the file has them, indented for their place in it.
constexpr const char* kMainMembers =
    "    \"width\": 2400,\n"
    "    \"height\": 1640,\n"
    "    \"x\": -12,\n"
    "    \"y\": 48,\n"
    "    \"prev_x\": 100,\n"
    "    \"prev_y\": -200,\n"
    "    \"maximized\": true,\n"
    "    \"visible\": true,\n"
    "    \"decorated\": false,\n"
    "    \"fullscreen\": false\n";

// Has to be kept in step with kTool by hand. The last member carries no comma, because the closing
// brace follows it.
constexpr const char* kToolMembers =
    "    \"width\": 4294967295,\n"
    "    \"height\": 0,\n"
    "    \"x\": -2147483648,\n"
    "    \"y\": 2147483647,\n"
    "    \"prev_x\": 0,\n"
    "    \"prev_y\": 0,\n"
    "    \"maximized\": false,\n"
    "    \"visible\": false,\n"
    "    \"decorated\": true,\n"
    "    \"fullscreen\": true\n";

TEST(StateFileFormat, WritesNoRecordsAsAnEmptyObject) {
  EXPECT_EQ(format_records({}), "{}");
}

TEST(StateFileFormat, WritesOneRecordMembersInOrderWithoutFinalLineFeed) {
  EXPECT_EQ(format_records({{"main", kMain}}), std::string("{\n  \"main\": {\n") + kMainMembers + "  }\n}");
}

TEST(StateFileFormat, WritesRecordsInLabelOrderSeparatedByCommas) {
  const std::string expected =
      std::string("{\n  \"main\": {\n") + kMainMembers + "  },\n  \"tool\": {\n" + kToolMembers + "  }\n}";
  // Inserted in the opposite order: the output must not depend on it.
  WindowRecords records;
  records.emplace("tool", kTool);
  records.emplace("main", kMain);
  EXPECT_EQ(format_records(records), expected);
}

TEST(StateFileFormat, EscapesLabels) {
  const std::string text = format_records({{"a\"b\\c\n\x01", WindowRecord{}}});
  EXPECT_THAT(text, ::testing::StartsWith("{\n  \"a\\\"b\\\\c\\n\\u0001\": {\n"));
  const auto back = parse_records(text);
  // ASSERT instead of EXPECT, because the next line dereferences the optional and must not run
  // when it is empty.
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->contains("a\"b\\c\n\x01"));
}

TEST(StateFileFormat, ReadsBackWhatItWrites) {
  // The third label is not ASCII and its record is left at the defaults, so the round trip also
  // covers UTF-8 labels and default values.
  const WindowRecords records{{"main", kMain}, {"tool", kTool}, {"é", WindowRecord{}}};
  const auto back = parse_records(format_records(records));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, records);
  // An empty object is a valid file without records, which must stay distinct from the nullopt of
  // a refused one.
  EXPECT_EQ(parse_records("{}"), WindowRecords{});
}

TEST(StateFileFormat, IgnoresUnknownMembersOfAnyShape) {
  // The unknown members stand between known ones, and one nests objects and arrays, so the reader
  // has to leave the nesting at the right depth to find prev_x and the flags after it.
  const auto back = parse_records(R"({"main": {"width": 2400, "height": 1640, "x": -12, "y": 48,
      "monitor": {"name": "DP-1", "modes": [[1, 2], {"deep": [null, 1.5, "s"]}]},
      "prev_x": 100, "prev_y": -200, "maximized": true, "visible": true, "tag": "x",
      "decorated": false, "fullscreen": false, "ratio": 1.5, "list": []}})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (WindowRecords{{"main", kMain}}));
}

// A record's members as text, with `key` given `value` instead, or left out when `value` is
// null. Everything else is valid.
std::string members_with(std::string_view key, const char* value) {
  // A key that matches none of these names changes nothing, so passing "" yields a wholly valid
  // record.
  const std::pair<std::string_view, const char*> members[] = {{"width", "1"},
                                                              {"height", "2"},
                                                              {"x", "3"},
                                                              {"y", "4"},
                                                              {"prev_x", "5"},
                                                              {"prev_y", "6"},
                                                              {"maximized", "false"},
                                                              {"visible", "true"},
                                                              {"decorated", "true"},
                                                              {"fullscreen", "false"}};
  std::string text;
  for (const auto& [name, normal] : members) {
    const char* chosen = name == key ? value : normal;
    // Skipped before the separator is added, so a missing member leaves no stray comma: without
    // width, the text begins directly with the height member.
    if (chosen == nullptr) continue;
    if (!text.empty()) text += ", ";
    // The value goes in as raw JSON, so a text value has to bring its own quotes, as "\"10\""
    // does.
    text += "\"" + std::string(name) + "\": " + chosen;
  }
  return text;
}

// Adds only the braces; callers that want something extra inside the record use members_with
// directly.
std::string record_with(std::string_view key, const char* value) {
  return "{" + members_with(key, value) + "}";
}

// The name becomes the suffix of the generated test, so it must be unique in the table and hold
// only letters, digits and underscores.
struct BadMember {
  const char* name;
  const char* key;
  const char* value;  // null: the member is missing
};

// The range rows lie just past a limit: 4294967296 is 2^32, one more than the largest width, and
// 18446744073709551616 is 2^64, which does not fit even a 64-bit integer. The exponent form is
// refused although 1e3 is a whole number.
constexpr BadMember kBadMembers[] = {
    {"negative_width", "width", "-1"},
    {"width_past_32_bits", "width", "4294967296"},
    {"width_past_64_bits", "width", "18446744073709551616"},
    {"fractional_width", "width", "1.5"},
    {"width_in_exponent_form", "width", "1e3"},
    {"width_as_text", "width", "\"10\""},
    {"null_width", "width", "null"},
    {"width_as_object", "width", "{}"},
    {"height_as_array", "height", "[2]"},
    {"x_past_int32", "x", "2147483648"},
    {"prev_y_below_int32", "prev_y", "-2147483649"},
    {"flag_as_number", "maximized", "0"},
    {"flag_as_text", "decorated", "\"true\""},
    {"position_as_flag", "x", "true"},
    {"missing_width", "width", nullptr},
    {"missing_prev_x", "prev_x", nullptr},
    {"missing_fullscreen", "fullscreen", nullptr},
};

class StateFileRejectsMember : public ::testing::TestWithParam<BadMember> {};

// One wrong member of one record refuses the whole file, even beside a good record.
TEST_P(StateFileRejectsMember, AsAWhole) {
  // The good record comes first, so a reader that returned what it had gathered before the bad one
  // would fail here.
  const std::string text = "{\"good\": " + record_with("", nullptr) +
                           ", \"bad\": " + record_with(GetParam().key, GetParam().value) + "}";
  EXPECT_EQ(parse_records(text), std::nullopt) << text;
}

INSTANTIATE_TEST_SUITE_P(Table, StateFileRejectsMember, ::testing::ValuesIn(kBadMembers),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(StateFileFormat, AcceptsTheEdgesOfEachRange) {
  // These are the accepted neighbours of rows in kBadMembers: 4294967295 passes where 4294967296
  // fails, and -2147483648 passes for x where -2147483649 fails for prev_y.
  const auto widest = parse_records("{\"main\": " + record_with("width", "4294967295") + "}");
  ASSERT_TRUE(widest.has_value());
  EXPECT_EQ(widest->at("main").width, 4294967295U);
  const auto leftmost = parse_records("{\"main\": " + record_with("x", "-2147483648") + "}");
  ASSERT_TRUE(leftmost.has_value());
  EXPECT_EQ(leftmost->at("main").x, -2147483647 - 1);
  // JSON allows "-0", so it has to be read as the integer 0 and not refused.
  const auto negative_zero = parse_records("{\"main\": " + record_with("y", "-0") + "}");
  ASSERT_TRUE(negative_zero.has_value());
  EXPECT_EQ(negative_zero->at("main").y, 0);
}

TEST(StateFileFormat, RejectsTextThatIsNotAnObjectOfRecords) {
  const std::string record = record_with("", nullptr);
  // The plain literals are wrapped in std::string because a braced list in a range-based for needs
  // one element type, and the concatenated entries are already strings.
  for (const std::string& text : {
           std::string(""), std::string("{"), std::string("not json"), std::string("[]"), std::string("null"),
           std::string("42"), std::string("\"main\""),
           "{\"main\": " + record + ",}",                  // trailing comma
           "{\"main\": " + record + "} {}",                // two values
           "{\"main\": " + record + "}}",                  // stray brace
           std::string("{\"main\": [1]}"),                 // a record that is not an object
           std::string("{\"main\": 1}"),                   //
           std::string("{\"main\": null}"),                //
           "{\"main\": " + record + ", \"other\": true}",  // one good record does not save the rest
           "{\"main\": {" + members_with("", nullptr) + " /* c */}}",
           std::string("{\"m\xff\": ") + record + "}",  // not UTF-8
       }) {
    EXPECT_EQ(parse_records(text), std::nullopt) << text;
  }
}

TEST(StateFileFormat, RejectsDeepNestingWithoutExhaustingMemory) {
  const std::string opening = R"({"main": {"extra": )";
  // The brackets are balanced, so the text is well-formed JSON at a depth of 200000; a reader that
  // recursed once per bracket could run out of stack instead of returning nullopt.
  const std::string deep = opening + std::string(200000, '[') + std::string(200000, ']') + "}}";
  EXPECT_EQ(parse_records(deep), std::nullopt);
  // Moderate nesting inside an unknown member is still fine.
  const std::string shallow = "{\"main\": {" + members_with("", nullptr) +
                              ", \"extra\": " + std::string(20, '[') + std::string(20, ']') + "}}";
  EXPECT_TRUE(parse_records(shallow).has_value());
}

TEST(StateFileFormat, LaterDuplicateWins) {
  // The first record has width 1 and the second 7, so the value read shows which one was kept. A
  // repeated label is not an error.
  const auto back = parse_records("{\"main\": " + record_with("", nullptr) +
                                  ", \"main\": " + record_with("width", "7") + "}");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->at("main").width, 7U);
}

TEST(WindowRecord, OnlyTheUntouchedRecordIsDefault) {
  EXPECT_TRUE(WindowRecord{}.is_default());
  // Each record differs from the default in one member. The shown and decorated flags are tested
  // with false and the other two with true, since those are the values that differ from their
  // defaults.
  for (const WindowRecord& changed : {WindowRecord{.width = 1}, WindowRecord{.prev_y = -1},
                                      WindowRecord{.visible = false}, WindowRecord{.decorated = false},
                                      WindowRecord{.fullscreen = true}, WindowRecord{.maximized = true}}) {
    EXPECT_FALSE(changed.is_default());
  }
}

}  // namespace
}  // namespace shell::window_state
