/*
 * Tests the character filters for the panel's edit boxes, and typed_char_rule, which picks a
 * filter from the control that received the character. It also covers normalise_byte_text, which
 * reduces a text to a clamped byte value, and on_position_lost_focus, driven on a FakeWindow that
 * records each write. The filters return the code to keep a character and 0 to drop it.
 */
#include "input_rules.h"

#include <gtest/gtest.h>

#include "fake_window.h"
#include "window_description.h"

namespace motor::panel {
namespace {

TEST(FilterAddressChar, TakesHexDigitsBackspaceAndDeleteOnly) {
    // Every code from 0 to 255 is checked, so any byte outside the hex digits, backspace (8) and
    // delete (127) must map to 0.
    for (std::int32_t code = 0; code <= 255; ++code) {
        const bool taken = code == 8 || code == 127 || (code >= '0' && code <= '9') ||
                           (code >= 'A' && code <= 'F') || (code >= 'a' && code <= 'f');
        EXPECT_EQ(filter_address_char(code), taken ? code : 0) << "code " << code;
    }
}

TEST(ByteMode, TakesDigitsAndControlCharactersOnly) {
    for (std::int32_t code = 0; code <= 255; ++code) {
        // All control codes below 32 pass along with delete, so editing keys still work in byte
        // mode; the only printable characters taken are decimal digits.
        const bool taken = code < 32 || code == 127 || (code >= '0' && code <= '9');
        EXPECT_EQ(byte_mode_takes_char(code), taken) << "code " << code;
    }
}

// Which box filters what is the logic's: the front ends report every character typed into any
// edit box.
TEST(TypedCharRule, EachBoxFiltersByItsOwnRuleAndTabAndEscAlwaysPass) {
    using enum Control;
    struct Case {
        Control box;
        std::int32_t typed, kept;
    };
    // The address box applies the hex filter, while the position box takes digits only and drops
    // '-' and letters. In both, 0xB5 and space are dropped but Tab (9) and Esc (27) pass
    // unchanged. 编辑框_通读地址 and 按钮_开 keep 'x', so a control with no rule returns the code as typed.
    const Case cases[] = {
        {编辑框_目标地址, 'f', 'f'}, {编辑框_目标地址, 'F', 'F'}, {编辑框_目标地址, 'g', 0},
        {编辑框_目标地址, '7', '7'}, {编辑框_目标地址, 8, 8},     {编辑框_目标地址, 0xB5, 0},
        {编辑框_目标地址, 9, 9},     {编辑框_目标地址, 27, 27},   {编辑框_目标地址, ' ', 0},
        {编辑框_目标位置, '7', '7'}, {编辑框_目标位置, '-', 0},   {编辑框_目标位置, 'a', 0},
        {编辑框_目标位置, 8, 8},     {编辑框_目标位置, 0xB5, 0},  {编辑框_目标位置, 9, 9},
        {编辑框_目标位置, 27, 27},   {编辑框_通读地址, 'x', 'x'}, {编辑框_实际位置, 'x', 0},
        {编辑框_实际位置, '5', '5'}, {按钮_开, 'x', 'x'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed_char_rule(c.box, c.typed), c.kept)
            << control_name(c.box) << " code " << c.typed;
    }
}

struct TextCase {
    const char* text;
    const char* normal;
};

// GoogleTest finds this overload when printing a parameter, so failures show the text in quotes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class NormaliseByteText : public testing::TestWithParam<TextCase> {};

TEST_P(NormaliseByteText, ClampsTheLeadingIntegerAndEmptiesZero) {
    EXPECT_EQ(normalise_byte_text(GetParam().text), GetParam().normal) << GetParam().text;
}

// Only the leading integer is read, after optional spaces and '+': "12a" gives "12" and "1e3"
// gives "1". Values above 255 clamp, even a 26-digit one. Zero or a leading '-' gives an empty
// text, and "007" loses its zeros to give "7".
INSTANTIATE_TEST_SUITE_P(
    Texts, NormaliseByteText,
    testing::Values(TextCase{"50", "50"}, TextCase{"007", "7"}, TextCase{"999", "255"},
                    TextCase{"256", "255"}, TextCase{"255", "255"}, TextCase{"1", "1"},
                    TextCase{"0", ""}, TextCase{"00", ""}, TextCase{"000", ""}, TextCase{"", ""},
                    TextCase{"4x", "4"}, TextCase{"12a", "12"}, TextCase{"-5", ""},
                    TextCase{"-0", ""}, TextCase{"+7", "7"}, TextCase{"abc", ""},
                    TextCase{"1e3", "1"}, TextCase{"  12", "12"}, TextCase{"- 5", ""},
                    TextCase{"0.9", ""}, TextCase{"99999999999999999999999999", "255"},
                    // GBK double-byte characters: lead and trail bytes are never digits.
                    TextCase{"\xd6\xd0", ""}, TextCase{"3\xd6\xd0", "3"}));

struct FocusCase {
    const char* text;
    // A non-null value is the single text the handler is expected to write into 编辑框_目标位置.
    const char* after;  // nullptr: the field is not written
};

void PrintTo(const FocusCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class PositionLostFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(PositionLostFocus, ShowsZeroForAFieldThatReadsAsZero) {
    test::FakeWindow window;
    window.set_text(Control::编辑框_目标位置, GetParam().text);
    // Clearing after set_text leaves only the handler's own writes to be counted.
    window.writes.clear();
    on_position_lost_focus(window);
    if (GetParam().after) {
        ASSERT_EQ(window.writes.size(), 1u);
        EXPECT_EQ(window.text(Control::编辑框_目标位置), GetParam().after);
    } else {
        EXPECT_TRUE(window.writes.empty());
    }
}

// Empty, non-numeric, "1e-8" and "0.0000001" texts are rewritten as "0". "0.000001" and "-0.5" are
// left untouched, so the zero test is not a sign check.
INSTANTIATE_TEST_SUITE_P(Texts, PositionLostFocus,
                         testing::Values(FocusCase{"", "0"}, FocusCase{"0", "0"},
                                         FocusCase{"abc", "0"}, FocusCase{"1e-8", "0"},
                                         FocusCase{"0.0000001", "0"}, FocusCase{"5", nullptr},
                                         FocusCase{"255", nullptr}, FocusCase{"0.000001", nullptr},
                                         FocusCase{"-0.5", nullptr}));

}  // namespace
}  // namespace motor::panel
