#pragma once
// Help texts of the command-line tools: words laid on lines of at most `width` characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace motor::cli {

// Words of `text` on lines of at most `width` characters, each line indented by `indent`
// spaces and ended with a line feed. A word longer than a line stands on a line of its own.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width = 79);

}  // namespace motor::cli
