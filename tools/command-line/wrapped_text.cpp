/*
 * Lays space-separated words on lines of at most `width` characters, starting a new line only when
 * the next word would not fit after the ones already there.
 */
#include "wrapped_text.h"

namespace motor::cli {

std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    std::string line(indent, ' ');
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // With indent 2 and width 10, "  ab" plus " cdefgh" makes 11, so the line is ended; a line
        // holding only the indent always takes the word, however long.
        if (line.size() > indent && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
        }
        if (line.size() > indent) line += ' ';
        line += word;
        start = end + 1;
    }
    return out + line + "\n";
}

}  // namespace motor::cli
