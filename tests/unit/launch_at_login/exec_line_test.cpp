// The Exec reader is the yardstick of the autostart writer's quoting, so it must itself
// reject what the rules forbid rather than guess.

#include "exec_line.hpp"

#include <gtest/gtest.h>

namespace login_item_test {
namespace {

struct ExecCase {
  const char* stored;
  std::optional<std::vector<std::string>> expected;
};

class ExecReader : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecReader, SplitsOrRejects) {
  EXPECT_EQ(exec_arguments(GetParam().stored), GetParam().expected);
}

using Arguments = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Rules, ExecReader,
    ::testing::Values(ExecCase{"/bin/app --x", Arguments{"/bin/app", "--x"}},
                      ExecCase{R"("/a b/app" "")", Arguments{"/a b/app", ""}},
                      ExecCase{R"("/a\\\\b" "\\"q\\"" "\\$\\`")", Arguments{R"(/a\b)", R"("q")", "$`"}},
                      ExecCase{"/bin/100%% \"%%\"", Arguments{"/bin/100%", "%"}},
                      ExecCase{"\"a\\nb\"", Arguments{"a\nb"}}, ExecCase{"/a b", Arguments{"/a", "b"}},
                      // Each of these breaks a rule and must not be read as some argument list.
                      ExecCase{"/bin/a$b", std::nullopt}, ExecCase{"/bin/a&b", std::nullopt},
                      ExecCase{R"("a\"b")", std::nullopt},    // quote escaped for Exec only
                      ExecCase{R"("a\\b")", std::nullopt},    // backslash escaped for the string only
                      ExecCase{"/bin/app %u", std::nullopt},  // a field code
                      ExecCase{"/bin/50%", std::nullopt},     // a lone percent sign
                      ExecCase{"\"/bin/app", std::nullopt},   // an unclosed quote
                      ExecCase{"\"a\"b", std::nullopt},       // text after the closing quote
                      ExecCase{"/bin/app ", std::nullopt}));  // a trailing separator

TEST(ExecReaderEntry, FindsTheKeyOnlyInTheMainGroup) {
  const std::string entry = "[Desktop Action x]\nExec=/other\n[Desktop Entry]\nName=N\nExec=/bin/app\n";
  EXPECT_EQ(entry_value(entry, "Exec"), "/bin/app");
  EXPECT_EQ(entry_value(entry, "Icon"), std::nullopt);
}

}  // namespace
}  // namespace login_item_test
