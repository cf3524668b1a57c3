#pragma once
// Text that came from elsewhere (another process's name, a path, a word from the command line
// or a batch line) made safe to write: nothing in it can steer a terminal, cut a line short or
// make a JSON line invalid.

#include <cstdio>
#include <string>
#include <string_view>

namespace motor::cli {

// As it may go to a terminal: control characters (C0, DEL, C1) and bytes that are no part of
// valid UTF-8 as \xNN, with upper-case hex digits; everything else as it is.
std::string shown(std::string_view text);

// "'text'", shown.
std::string quoted(std::string_view text);

// A JSON string, quotes included, valid UTF-8 whatever the bytes: '"' and '\' escaped, control
// characters as \u00NN, and a byte that is no part of valid UTF-8 as the four characters \xNN.
std::string json_string(std::string_view text);

// Writes the whole line, NUL bytes and all, and a line feed.
void write_line(std::FILE* to, std::string_view line);

}  // namespace motor::cli
