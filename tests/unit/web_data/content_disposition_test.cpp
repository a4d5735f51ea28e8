/*
 * Checks how a file name is drawn from a Content-Disposition header and how the header's bytes are
 * recovered beforehand. The parser prefers the extended filename* parameter wherever it stands,
 * falls back to the plain one when the extended value cannot be decoded, and returns UTF-8 or
 * nothing. The byte recovery runs first in the chain: it turns text holding one character per byte
 * back into bytes, so that the parser can judge the encoding itself. The last test joins the two
 * steps.
 */
#include "content_disposition.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace shell::web_data {
namespace {

struct HeaderCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and made of letters,
  // digits or underscores, as GoogleTest requires.
  const char* name;
  // Raw header bytes, not necessarily UTF-8. Some literals are split after an escape, as in "\xa9"
  // "cembre", because a hex escape takes in every hex digit that follows and would swallow the c.
  std::string header;
  // Nothing means that the header gives no usable name. An empty quoted name falls in that case
  // too, so callers never have to expect an empty string from these headers.
  std::optional<std::string> expected;
};

class ContentDispositionFileName : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ContentDispositionFileName, GivesTheNameInUtf8) {
  // In ISO-8859-1'en'%A3%20rates the charset and language end at the apostrophes, and byte A3
  // becomes the pound sign in UTF-8. In UTF-8''d%E9c.csv, E9 is not followed by a continuation
  // byte, so the whole extended value is dropped and the plain name is used. A plain value is
  // likewise judged as a whole: C3 28 is not UTF-8, so both bytes are read as ISO-8859-1.
  EXPECT_EQ(content_disposition_file_name(GetParam().header), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Headers, ContentDispositionFileName, ::testing::Values(
    // The examples of the header's own definition.
    HeaderCase{"BareToken", "Attachment; filename=example.html", "example.html"},
    HeaderCase{"UpperCaseQuoted", "INLINE; FILENAME= \"an example.html\"", "an example.html"},
    HeaderCase{"ExtendedUtf8", "attachment; filename*= UTF-8''%e2%82%ac%20rates", "€ rates"},
    HeaderCase{"BothExtendedWins", "attachment; filename=\"EURO rates\"; filename*=utf-8''%e2%82%ac%20rates",
               "€ rates"},
    HeaderCase{"BothExtendedFirstWins", "attachment; filename*=utf-8''%e2%82%ac%20rates; filename=\"EURO rates\"",
               "€ rates"},
    // Charsets and language tags of the extended form.
    HeaderCase{"ExtendedLatin1", "attachment; filename*=ISO-8859-1'en'%A3%20rates", "£ rates"},
    HeaderCase{"ExtendedLatin1WithRegion", "attachment; filename*=iso-8859-1'fr-FR'facture%20d%E9cembre.csv",
               "facture décembre.csv"},
    HeaderCase{"ExtendedUtf8WithLanguage", "attachment; filename*=UTF-8'fr'%C3%A9t%C3%A9.txt", "été.txt"},
    HeaderCase{"ExtendedBrokenUtf8FallsBack", "attachment; filename*=UTF-8''d%E9c.csv; filename=\"repli.csv\"",
               "repli.csv"},
    HeaderCase{"ExtendedUnknownCharsetFallsBack", "attachment; filename*=koi8-r''%C1.txt; filename=repli.csv",
               "repli.csv"},
    HeaderCase{"ExtendedBadPercentFallsBack", "attachment; filename*=UTF-8''a%2; filename=repli.csv",
               "repli.csv"},
    HeaderCase{"ExtendedWithoutCharsetFallsBack", "attachment; filename*=a.txt; filename=repli.csv", "repli.csv"},
    HeaderCase{"ExtendedEmptyFallsBack", "attachment; filename*=UTF-8''; filename=repli.csv", "repli.csv"},
    HeaderCase{"ExtendedAloneAndBroken", "attachment; filename*=UTF-8''%FF.txt", std::nullopt},
    // The plain form: UTF-8 when it is, else ISO-8859-1.
    HeaderCase{"RawUtf8", "attachment; filename=\"facture d\xc3\xa9" "cembre.csv\"", "facture décembre.csv"},
    HeaderCase{"RawLatin1", "attachment; filename=\"facture d\xe9" "cembre.csv\"", "facture décembre.csv"},
    HeaderCase{"BrokenUtf8IsLatin1", "attachment; filename=\"\xc3\x28.txt\"", "Ã(.txt"},
    HeaderCase{"RawLatin1Token", "attachment; filename=\xc9t\xe9.txt", "Été.txt"},
    HeaderCase{"PercentInPlainFormIsKept", "attachment; filename=\"%C3%A9.txt\"", "%C3%A9.txt"},
    HeaderCase{"QuotedPairs", "attachment; filename=\"a\\\"b\\\\c.txt\"", "a\"b\\c.txt"},
    HeaderCase{"SemicolonInsideQuotes", "attachment; filename=\"x;y.txt\"; size=3", "x;y.txt"},
    HeaderCase{"TrailingBlanksOfAToken", "attachment; filename=a.txt  ; size=3", "a.txt"},
    HeaderCase{"OtherParameterMentioningFilename", "attachment; foo=\"filename=mauvais.txt\"; filename=bon.txt",
               "bon.txt"},
    HeaderCase{"FirstOfRepeatedKept", "attachment; filename=premier.txt; filename=second.txt", "premier.txt"},
    HeaderCase{"UnterminatedQuote", "attachment; filename=\"ouvert.txt", "ouvert.txt"},
    // Headers that give no name.
    HeaderCase{"TypeOnly", "attachment", std::nullopt},
    HeaderCase{"OtherParametersOnly", "attachment; size=3; creation-date=x", std::nullopt},
    HeaderCase{"EmptyName", "attachment; filename=\"\"", std::nullopt},
    HeaderCase{"ParameterWithoutValue", "attachment; filename", std::nullopt},
    HeaderCase{"Empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<HeaderCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

struct ReceivedCase {
  const char* name;
  // The header as handed over, where each character may stand for one byte that was sent.
  std::string text;
  // The bytes expected back, or the text unchanged when it cannot be such a transcription.
  std::string bytes;
};

class ReceivedHeaderBytes : public ::testing::TestWithParam<ReceivedCase> {};

// Characters up to U+00FF each give one byte, so U+00C3 U+00A9 becomes C3 A9. A character beyond
// that range, such as U+20AC, cannot stand for a single byte, and text that is not UTF-8 has no
// characters to map; in both cases the input comes back as it was.
TEST_P(ReceivedHeaderBytes, UndoesOneCharacterPerByte) {
  EXPECT_EQ(received_header_bytes(GetParam().text), GetParam().bytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, ReceivedHeaderBytes, ::testing::Values(
    ReceivedCase{"Ascii", "attachment; filename=a.txt", "attachment; filename=a.txt"},
    // "é" sent in UTF-8 (C3 A9) comes back as "Ã©".
    ReceivedCase{"Utf8SentBytes", "d\xc3\x83\xc2\xa9" "c", "d\xc3\xa9" "c"},
    ReceivedCase{"Latin1SentByte", "d\xc3\xa9" "c", "d\xe9" "c"},
    ReceivedCase{"WiderCharacterKeepsTheText", "\xe2\x82\xac rates", "\xe2\x82\xac rates"},
    ReceivedCase{"NotUtf8KeepsTheText", "d\xe9" "c", "d\xe9" "c"},
    ReceivedCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<ReceivedCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

// What the user ends up with for a name the web view hands back, for both ways of
// sending "é": the chain the download takes.
TEST(ReceivedHeaderBytes, FeedsTheParserBothEncodings) {
  // Here C3 83 C2 A9 shrinks to C3 A9, which the parser accepts as UTF-8.
  EXPECT_EQ(content_disposition_file_name(received_header_bytes("attachment; filename=\"d\xc3\x83\xc2\xa9"
                                                                "c\"")),
            "déc");
  // Here C3 A9 shrinks to the single byte E9, which is not valid UTF-8 before a c, so the parser
  // reads it as ISO-8859-1. Both ways end in the same name.
  EXPECT_EQ(content_disposition_file_name(received_header_bytes("attachment; filename=\"d\xc3\xa9"
                                                                "c\"")),
            "déc");
}

}  // namespace
}  // namespace shell::web_data
