#pragma once
// The command words of motorctl, one per command code: the code's name in lower-case words.

#include <optional>
#include <span>
#include <string_view>

#include "frame.h"

namespace motor::ctl {

struct CommandWord {
    std::string_view word;  // "read-position"
    CommandCode code;
};

// All fourteen, in the order of their codes.
std::span<const CommandWord> command_words();

std::optional<CommandCode> command_from_word(std::string_view word);
std::string_view word_of(CommandCode code);

}  // namespace motor::ctl
