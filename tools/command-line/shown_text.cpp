#include "shown_text.h"

#include <cstdint>
#include <cstdio>

namespace motor::cli {
namespace {

// The length of the valid UTF-8 sequence that starts at `at`; 0 when the byte begins none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<std::uint8_t>(text[at + i]) : 0;
    };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    // The range of the second byte, which rules out overlong forms and surrogates.
    std::uint8_t low = 0x80, high = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

bool is_control(std::string_view sequence) {
    const auto lead = static_cast<std::uint8_t>(sequence[0]);
    if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
    // U+0080 to U+009F, the C1 controls (CSI among them).
    return sequence.size() == 2 && lead == 0xC2 && static_cast<std::uint8_t>(sequence[1]) < 0xA0;
}

std::string escaped_bytes(std::string_view bytes, const char* format) {
    std::string out;
    for (const char c : bytes) {
        char text[8];
        std::snprintf(text, sizeof text, format,
                      static_cast<unsigned>(static_cast<std::uint8_t>(c)));
        out += text;
    }
    return out;
}

// Walks `text` one character (or one invalid byte) at a time.
template <class Visit>
void each_sequence(std::string_view text, Visit visit) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequence_length(text, at);
        visit(text.substr(at, length == 0 ? 1 : length), length != 0);
        at += length == 0 ? 1 : length;
    }
}

}  // namespace

std::string shown(std::string_view text) {
    std::string out;
    each_sequence(text, [&](std::string_view sequence, bool valid) {
        if (!valid || is_control(sequence)) {
            out += escaped_bytes(sequence, "\\x%02X");
        } else {
            out += sequence;
        }
    });
    return out;
}

std::string quoted(std::string_view text) {
    return "'" + shown(text) + "'";
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    each_sequence(text, [&](std::string_view sequence, bool valid) {
        if (!valid) {
            out += escaped_bytes(sequence, "\\\\x%02X");
        } else if (sequence == "\"" || sequence == "\\") {
            out += '\\';
            out += sequence;
        } else if (static_cast<std::uint8_t>(sequence[0]) < 0x20) {
            out += escaped_bytes(sequence, "\\u%04X");
        } else {
            out += sequence;
        }
    });
    return out + "\"";
}

void write_line(std::FILE* to, std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), to);
    std::fputc('\n', to);
}

}  // namespace motor::cli
