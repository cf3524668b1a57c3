#include "shown_text.h"

#include <gtest/gtest.h>

namespace motor::cli {
namespace {

struct TextCase {
    std::string text;
    std::string shown;
    std::string json;
};

class ShownText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ShownText, EscapesWhatCouldSteerATerminalOrBreakUtf8) {
    EXPECT_EQ(shown(GetParam().text), GetParam().shown);
    EXPECT_EQ(json_string(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShownText,
    ::testing::Values(
        TextCase{"motor-panel", "motor-panel", "\"motor-panel\""},
        TextCase{"端口列表.TXT", "端口列表.TXT", "\"端口列表.TXT\""},
        TextCase{"\\\\.\\COM3", "\\\\.\\COM3", "\"\\\\\\\\.\\\\COM3\""},
        TextCase{"say \"hi\"", "say \"hi\"", "\"say \\\"hi\\\"\""},
        TextCase{std::string("a\0b", 3), "a\\x00b", "\"a\\u0000b\""},
        TextCase{"\x1b[2J\a\t\n\x7f", "\\x1B[2J\\x07\\x09\\x0A\\x7F",
                 "\"\\u001B[2J\\u0007\\u0009\\u000A\x7f\""},
        // C1 controls (U+009B is CSI) are escaped for a terminal; JSON may carry them.
        TextCase{"\xc2\x9b"
                 "2J",
                 "\\xC2\\x9B2J",
                 "\"\xc2\x9b"
                 "2J\""},
        // Not UTF-8: a stray continuation byte, a lead byte cut short, an overlong slash, a
        // surrogate, beyond U+10FFFF, 0xFF.
        TextCase{"\x80", "\\x80", "\"\\\\x80\""},
        TextCase{"\xe2\x82", "\\xE2\\x82", "\"\\\\xE2\\\\x82\""},
        TextCase{"\xc0\xaf", "\\xC0\\xAF", "\"\\\\xC0\\\\xAF\""},
        TextCase{"\xed\xa0\x80", "\\xED\\xA0\\x80", "\"\\\\xED\\\\xA0\\\\x80\""},
        TextCase{"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\"\\\\xF4\\\\x90\\\\x80\\\\x80\""},
        TextCase{"x\xff", "x\\xFF", "\"x\\\\xFF\""},
        TextCase{"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""}));

TEST(ShownText, QuotesShownText) {
    EXPECT_EQ(quoted("bo\x1bgus"), "'bo\\x1Bgus'");
}

}  // namespace
}  // namespace motor::cli
