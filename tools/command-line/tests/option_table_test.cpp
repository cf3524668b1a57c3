/*
 * Tests the option helpers against tables of cases: parse_decimal with a range of 0 to 100,
 * apply_options over a two-row table that writes into Settings, a refusal callback that stops an
 * option before its setter runs, and the help text laid out from the table. Each parameterised
 * case carries its input and exactly what must come back, errors included, so a change of wording
 * shows up as a failure.
 */
#include "option_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace motor::cli {
namespace {

struct DecimalCase {
    const char* text;
    std::optional<double> value;
};

class Decimals : public ::testing::TestWithParam<DecimalCase> {};

// "1e2" equals 100 and is still refused, as are a leading point, a trailing space and every
// spelling of NaN and infinity: only plain decimals in range pass.
TEST_P(Decimals, AreTakenInRangeAndNotANumberNever) {
    EXPECT_EQ(parse_decimal(GetParam().text, 0, 100), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decimals,
    ::testing::Values(DecimalCase{"0", 0.0}, DecimalCase{"2.5", 2.5}, DecimalCase{"100", 100.0},
                      DecimalCase{"100.1", std::nullopt}, DecimalCase{"-1", std::nullopt},
                      DecimalCase{"", std::nullopt}, DecimalCase{".5", std::nullopt},
                      DecimalCase{"1e2", std::nullopt}, DecimalCase{"nan", std::nullopt},
                      DecimalCase{"NaN", std::nullopt}, DecimalCase{"-nan", std::nullopt},
                      DecimalCase{"nan(0x1)", std::nullopt}, DecimalCase{"inf", std::nullopt},
                      DecimalCase{"infinity", std::nullopt}, DecimalCase{"5 ", std::nullopt}));

struct Settings {
    long level = 0;
    bool loud = false;
};

// "level" takes a whole number from 1 to 9 shown as N; "loud" has an empty value name and takes no
// value.
const std::vector<OptionRow<Settings>> table = {
    {"level", "N", "how much",
     integer_setter<Settings>(1, 9, [](Settings& s, long v) { s.level = v; })},
    {"loud", "", "say more", flag_setter<Settings>([](Settings& s) { s.loud = true; })},
};

struct ParseCase {
    std::vector<std::string> args;
    std::string error;
    std::vector<std::string> words;
};

class Arguments : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Arguments, AreSplitIntoOptionsAndWordsWithOneWordingOfErrors) {
    Settings settings;
    std::string error;
    const auto words = apply_options<Settings>(GetParam().args, table, settings, error);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(words, GetParam().words);
}

// The first case takes a value both after "=" and as the next argument, and keeps the other words
// in order; the error cases expect the offending text escaped, so ESC comes back as \x1B and BEL
// as \x07.
INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(
        ParseCase{{"a", "--level=3", "b", "--level", "4", "--loud"}, "", {"a", "b"}},
        ParseCase{{"--level"}, "--level needs a value (N)", {}},
        ParseCase{{"--level=0"}, "--level expects a whole number from 1 to 9, not '0'", {}},
        ParseCase{
            {"--level=\x1b[2J"}, "--level expects a whole number from 1 to 9, not '\\x1B[2J'", {}},
        ParseCase{{"--loud=yes"}, "--loud takes no value", {}},
        ParseCase{{"--quiet\x07"}, "unknown option '--quiet\\x07'", {}}));

// The callback gets the name without its dashes; its string becomes the error and the setter is
// never run, so loud stays false.
TEST(Arguments, AnOptionCanBeRefusedWhereItDoesNotBelong) {
    Settings settings;
    std::string error;
    apply_options<Settings>({"--loud"}, table, settings, error,
                            [](std::string_view name) { return std::string(name) + " not here"; });
    EXPECT_EQ(error, "loud not here");
    EXPECT_FALSE(settings.loud);
}

// The separator goes between name and value name; names are indented two spaces and help text six.
TEST(Help, ListsEachOptionWithItsValueAndWrappedHelp) {
    EXPECT_EQ(options_help<Settings>(table, '='),
              "  --level=N\n      how much\n  --loud\n      say more\n");
    EXPECT_EQ(option_help("level", "N", ' ', "how much"), "  --level N\n      how much\n");
}

}  // namespace
}  // namespace motor::cli
