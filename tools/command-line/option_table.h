#pragma once
// The options of a command-line tool as a table: "--name=VALUE" and "--name VALUE", the checks
// of numbers and rates, one wording for every error, and the lines of the help text.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace motor::cli {

// Sets one option of `Target` from its value; an error text when the value is wrong
// ("expects a whole number from 1 to 255").
template <class Target>
using Setter = std::function<std::string(Target&, std::string_view value)>;

template <class Target>
struct OptionRow {
    std::string_view name;   // "timeout", given as --timeout
    std::string_view value;  // its placeholder in the help ("MS"); empty: the option takes none
    std::string_view help;
    Setter<Target> set;
};

// A whole number in decimal digits, with a minus sign if any, from low to high; nothing else.
std::optional<long> parse_integer(std::string_view text, long low, long high);
// A number in decimal digits with an optional fraction ("2.5"), from low to high. Not a number
// (NaN), infinities and exponents are refused.
std::optional<double> parse_decimal(std::string_view text, double low, double high);

// The error texts, worded alike in every tool. Values from the command line are shown with
// their control characters escaped.
std::string unknown_option(std::string_view name);
std::string unexpected_argument(std::string_view word);
std::string wrong_value(std::string_view name, std::string_view why, std::string_view value);
// "motor-sim: ERROR" and how to get help, two lines for standard error.
std::string usage_error(std::string_view program, std::string_view error);

// "--name=VALUE" or "--name" split in two; nullopt for a word that is no option.
struct OptionWord {
    std::string_view name;
    std::optional<std::string_view> value;
};
std::optional<OptionWord> option_word(std::string_view arg);

// The value of an option from "=VALUE" or the next argument (then `next` moves past it); an
// error text when it has none, or has one it does not take.
std::string option_value(const OptionWord& word, std::string_view placeholder,
                         const std::vector<std::string>& args, std::size_t& next,
                         std::string_view& value);

template <class Target>
Setter<Target> integer_setter(long low, long high, std::function<void(Target&, long)> store) {
    return [=](Target& target, std::string_view text) -> std::string {
        const auto value = parse_integer(text, low, high);
        if (!value) {
            return "expects a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
        }
        store(target, *value);
        return {};
    };
}

template <class Target>
Setter<Target> flag_setter(std::function<void(Target&)> set) {
    return [=](Target& target, std::string_view) {
        set(target);
        return std::string();
    };
}

// Refuses an option where it does not belong (its error text), or takes it (empty).
using AdmitOption = std::function<std::string(std::string_view name)>;

// Applies the options among `args` to `target` and returns the other words in order. On a
// wrong option `error` says why and nothing is returned.
template <class Target>
std::vector<std::string> apply_options(const std::vector<std::string>& args,
                                       std::span<const OptionRow<Target>> table, Target& target,
                                       std::string& error, const AdmitOption& admit = {}) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto option = option_word(args[i]);
        if (!option) {
            words.push_back(args[i]);
            continue;
        }
        const auto row = std::find_if(table.begin(), table.end(),
                                      [&](const auto& r) { return r.name == option->name; });
        if (row == table.end()) {
            error = unknown_option(option->name);
            return {};
        }
        if (admit) error = admit(row->name);
        std::string_view value;
        if (error.empty()) error = option_value(*option, row->value, args, i, value);
        if (error.empty()) {
            if (const std::string why = row->set(target, value); !why.empty()) {
                error = wrong_value(row->name, why, value);
            }
        }
        if (!error.empty()) return {};
    }
    return words;
}

// One option's lines in a help text: "  --name=VALUE" (separator '=') or "  --name VALUE"
// (' '), then its help wrapped below, indented.
std::string option_help(std::string_view name, std::string_view value, char separator,
                        std::string_view help, std::size_t width = 79);

template <class Target>
std::string options_help(std::span<const OptionRow<Target>> table, char separator,
                         std::size_t width = 79) {
    std::string text;
    for (const auto& row : table)
        text += option_help(row.name, row.value, separator, row.help, width);
    return text;
}

}  // namespace motor::cli
