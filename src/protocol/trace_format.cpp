/*
 * Formats trace lines as a timestamp, TX or RX, the bytes in hex padded to one frame's width, and
 * their meaning. local_trace_time splits a clock reading into local calendar fields plus
 * milliseconds. The command and reply meanings check the checksum first, and a frame that fails it
 * is described only by the expected checksum.
 */
#include "trace_format.h"

#include <cstdio>
#include <ctime>

#include "address_text.h"

namespace motor {
namespace {

// Two hex digits per byte with one space between. The six bytes of the example take 6*3-1 = 17
// characters.
constexpr std::size_t bytes_column_width = frame_size * 3 - 1;  // "03 02 01 01 32 39"

std::string hex_byte(std::uint8_t b) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // High nibble first, then the low one: 0x3A gives "3A".
    return {digits[b >> 4], digits[b & 0x0F]};
}

std::string frame_address(const Frame& frame) {
    return address_bytes_to_text(frame[0], frame[1], frame[2]);
}

std::string bad_checksum(const Frame& frame) {
    return "bad checksum (expected " +
           hex_byte(frame_checksum(frame[0], frame[1], frame[2], frame[3], frame[4])) + ")";
}

}  // namespace

TraceTime local_trace_time(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto since_epoch = moment.time_since_epoch();
    // floor rather than truncation, so for times before the epoch the seconds round down and the
    // milliseconds below stay within 0..999.
    const std::time_t seconds =
        static_cast<std::time_t>(floor<std::chrono::seconds>(since_epoch).count());
    // std::localtime shares one buffer per process; every trace line is written from one
    // thread (the panel's event thread, the simulator's only thread), and it is portable.
    const std::tm* local = std::localtime(&seconds);
    // When the time cannot be converted, an empty TraceTime is returned.
    if (local == nullptr) return {};
    // The fields are copied at once, before any later localtime call can overwrite the shared
    // buffer.
    const std::tm parts = *local;
    const auto millis =
        duration_cast<milliseconds>(since_epoch - floor<std::chrono::seconds>(since_epoch));
    return {parts.tm_year + 1900,
            parts.tm_mon + 1,
            parts.tm_mday,
            parts.tm_hour,
            parts.tm_min,
            parts.tm_sec,
            static_cast<int>(millis.count())};
}

namespace {

std::string time_stamp(const TraceTime& time) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second, time.millisecond);
    return stamp;
}

}  // namespace

std::string trace_note_line(const TraceTime& time, std::string_view text) {
    return time_stamp(time) + " -- " + std::string(text);
}

std::string trace_line(const TraceTime& time, TraceDirection direction,
                       std::span<const std::uint8_t> bytes, std::string_view meaning) {
    std::string line = time_stamp(time);
    line += direction == TraceDirection::sent ? " TX " : " RX ";
    std::string hex;
    for (std::uint8_t b : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += hex_byte(b);
    }
    // Short byte lists are padded so that the meanings line up in one column: 3 bytes, 8
    // characters, become 17. Longer lists are not cut.
    if (hex.size() < bytes_column_width) hex.resize(bytes_column_width, ' ');
    line += hex;
    line += "  ";
    line += meaning;
    return line;
}

std::string command_meaning(const Frame& frame) {
    if (!checksum_holds(frame)) return bad_checksum(frame);
    const std::string_view name = command_name(frame[3]);
    // A command with no name shows its hex code, for example "unknown command 7F".
    std::string meaning =
        name.empty() ? "unknown command " + hex_byte(frame[3]) : std::string(name);
    meaning += " value " + std::to_string(frame[4]) + " to " + frame_address(frame);
    // The address 0,0,0 is marked as a broadcast.
    if (frame[0] == 0 && frame[1] == 0 && frame[2] == 0) meaning += " (broadcast)";
    return meaning;
}

std::string reply_meaning(const Frame& frame) {
    if (!checksum_holds(frame)) return bad_checksum(frame);
    return "reply from " + frame_address(frame) + " position " + std::to_string(frame[4]);
}

std::string partial_meaning(std::size_t count) {
    // For a count of 4 this reads "partial frame dropped (4 of " followed by frame_size and "
    // bytes)".
    return "partial frame dropped (" + std::to_string(count) + " of " + std::to_string(frame_size) +
           " bytes)";
}

}  // namespace motor
