/*
 * A fixed table pairs each command word with its CommandCode, and both lookups scan it linearly.
 * With a duplicate word or code, the first match would win, so each must appear once for the two
 * directions to agree.
 */
#include "command_words.h"

#include <algorithm>
#include <array>

namespace motor::ctl {
namespace {

// help_text lists the commands in this order.
constexpr std::array<CommandWord, 14> words = {{
    {"read-position", CommandCode::READ_POSITION},
    {"open", CommandCode::OPEN},
    {"stop", CommandCode::STOP},
    {"close", CommandCode::CLOSE},
    {"proportional", CommandCode::PROPORTIONAL_CONTROL},
    {"pull-start-on", CommandCode::PULL_START_ON},
    {"pull-start-off", CommandCode::PULL_START_OFF},
    {"read-address", CommandCode::BROADCAST_READ_ADDRESS},
    {"pairing", CommandCode::PAIRING},
    {"restore-factory-direction", CommandCode::RESTORE_FACTORY_DIRECTION},
    {"reserved-on", CommandCode::RESERVED_ON},
    {"reserved-off", CommandCode::RESERVED_OFF},
    {"restore-factory-reserved", CommandCode::RESTORE_FACTORY_RESERVED},
    {"change-direction", CommandCode::CHANGE_DIRECTION},
}};

}  // namespace

std::span<const CommandWord> command_words() {
    return words;
}

// The match is exact and case-sensitive: "Open" or "open " gives nullopt.
std::optional<CommandCode> command_from_word(std::string_view word) {
    const auto found = std::find_if(words.begin(), words.end(),
                                    [&](const CommandWord& w) { return w.word == word; });
    if (found == words.end()) return std::nullopt;
    return found->code;
}

std::string_view word_of(CommandCode code) {
    const auto found = std::find_if(words.begin(), words.end(),
                                    [&](const CommandWord& w) { return w.code == code; });
    // A code that is not in the table yields an empty view rather than failing.
    return found == words.end() ? std::string_view() : found->word;
}

}  // namespace motor::ctl
