/*
 * Implements the non-template parts of the option table: strict number parsing, the shared error
 * wording, splitting an argument into name and value, and one help entry. apply_options calls
 * option_word and then option_value for each argument, and reports a setter's refusal through
 * wrong_value.
 */
#include "option_table.h"

#include <charconv>

#include "shown_text.h"
#include "wrapped_text.h"

namespace motor::cli {

std::optional<long> parse_integer(std::string_view text, long low, long high) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus but no plus or spaces. The end check refuses trailing text
    // ("12x"), and overflow fails with result_out_of_range.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

std::optional<double> parse_decimal(std::string_view text, double low, double high) {
    // Digits first: from_chars would take "nan" and "inf" in any format.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    double value = 0;
    // The fixed format stops at an exponent, so "1e3" leaves "e3" unread and fails the end check.
    // The digit check above also refuses "-1" and ".5".
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Written so that NaN, which compares false with everything, fails it too.
    if (error != std::errc{} || end != text.data() + text.size() ||
        !(value >= low && value <= high))
        return std::nullopt;
    return value;
}

std::string unknown_option(std::string_view name) {
    return "unknown option " + quoted("--" + std::string(name));
}

std::string unexpected_argument(std::string_view word) {
    return "unexpected argument " + quoted(word);
}

std::string wrong_value(std::string_view name, std::string_view why, std::string_view value) {
    return "--" + std::string(name) + " " + std::string(why) + ", not " + quoted(value);
}

std::string usage_error(std::string_view program, std::string_view error) {
    const std::string name(program);
    // For example, "motor-sim" and "bad" give "motor-sim: bad\nTry 'motor-sim --help'.\n".
    return name + ": " + std::string(error) + "\nTry '" + name + " --help'.\n";
}

std::optional<OptionWord> option_word(std::string_view arg) {
    if (!arg.starts_with("--")) return std::nullopt;
    arg.remove_prefix(2);
    const std::size_t equals = arg.find('=');
    // A bare "--" gives an empty name, which no table row matches.
    if (equals == std::string_view::npos) return OptionWord{arg, std::nullopt};
    return OptionWord{arg.substr(0, equals), arg.substr(equals + 1)};
}

std::string option_value(const OptionWord& word, std::string_view placeholder,
                         const std::vector<std::string>& args, std::size_t& next,
                         std::string_view& value) {
    const std::string option = "--" + std::string(word.name);
    // An empty placeholder marks a flag, so "--verbose=yes" is an error and the value is left
    // empty.
    if (placeholder.empty()) {
        if (word.value) return option + " takes no value";
        value = {};
        return {};
    }
    // "--timeout=" yields an empty value for the setter to judge. The value is a view into `args`,
    // so it lives only as long as they do.
    if (word.value) {
        value = *word.value;
    } else if (next + 1 < args.size()) {
        value = args[++next];
    } else {
        return option + " needs a value (" + std::string(placeholder) + ")";
    }
    return {};
}

std::string option_help(std::string_view name, std::string_view value, char separator,
                        std::string_view help, std::size_t width) {
    std::string head = "  --" + std::string(name);
    // For example, "timeout", "MS" and '=' give "  --timeout=MS".
    if (!value.empty()) head += separator + std::string(value);
    return head + "\n" + wrapped(help, 6, width);
}

}  // namespace motor::cli
