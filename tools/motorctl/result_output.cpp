/*
 * Turns exchange results into plain lines or one-line JSON objects. Every object is built from
 * JsonFields, so its keys always come in one order. The fields are pasted in unescaped, so each
 * builder fills them with json_string text or literal null. For a reply frame, bytes 0 to 2 give
 * the address and byte 4 gives the position.
 */
#include "result_output.h"

#include <cstdio>

#include "address_text.h"

namespace motor::ctl {
namespace {

std::string frame_address(const Frame& frame) {
    // The address text is built from the frame's first three bytes.
    return address_bytes_to_text(frame[0], frame[1], frame[2]);
}

// The fields every object has, in one order; values are JSON already.
struct JsonFields {
    // Unset request, reply, position and error print as null. Command, address and status have no
    // default, and each builder below sets them.
    std::string command, address, position = "null", request = "null", reply = "null";
    int attempts = 0;
    long long elapsed_ms = 0;
    std::string status, error = "null";
};

std::string json_object(const JsonFields& f) {
    return "{\"command\":" + f.command + ",\"address\":" + f.address +
           ",\"position\":" + f.position + ",\"request\":" + f.request + ",\"reply\":" + f.reply +
           ",\"attempts\":" + std::to_string(f.attempts) +
           ",\"elapsed_ms\":" + std::to_string(f.elapsed_ms) + ",\"status\":" + f.status +
           ",\"error\":" + f.error + "}";
}

std::string target_address(const ExchangeResult& result) {
    // With no reply, nothing names a responder, so the failure is reported for the request's
    // target.
    return frame_address(result.request);
}

}  // namespace

std::string_view status_name(ExitCode code) {
    switch (code) {
        case ExitCode::ok:
            return "ok";
        case ExitCode::failure:
            return "failure";
        case ExitCode::usage:
            return "usage";
        case ExitCode::port_unavailable:
            return "port-unavailable";
        case ExitCode::no_reply:
            return "no-reply";
        case ExitCode::invalid_reply:
            return "invalid-reply";
    }
    // Reached only by a value outside the listed enumerators, which falls back to "failure".
    return "failure";
}

std::string frame_hex(const Frame& frame) {
    std::string text;
    for (const std::uint8_t b : frame) {
        char hex[4];
        // Gives two uppercase hex digits per byte, space separated; the buffer of 4 holds the
        // digits and the terminator. A frame gives "03 02 01 00 32 38".
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!text.empty()) text += ' ';
        text += hex;
    }
    return text;
}

std::vector<std::string> plain_lines(const ExchangeResult& result, bool with_failure) {
    std::vector<std::string> lines;
    for (const Frame& reply : result.replies) {
        // Byte 4 is printed in decimal, so a reply ending 2A 30 from 010203 gives "010203 position
        // 42".
        lines.push_back(frame_address(reply) + " position " + std::to_string(reply[4]));
    }
    // The failure line appears only when no reply came; once a reply exists, result.error is not
    // shown.
    if (result.replies.empty() && with_failure) {
        lines.push_back(target_address(result) + " error: " + result.error);
    }
    return lines;
}

std::vector<std::string> json_lines(std::string_view command, const ExchangeResult& result) {
    JsonFields common;
    common.command = json_string(command);
    common.request = json_string(frame_hex(result.request));
    common.attempts = result.attempts;
    common.elapsed_ms = result.elapsed.count();
    std::vector<std::string> lines;
    for (const Frame& reply : result.replies) {
        // Each reply copies the common fields, so several replies to one request each give a full
        // object with the same request, attempts and elapsed time.
        JsonFields f = common;
        f.address = json_string(frame_address(reply));
        f.position = std::to_string(reply[4]);
        f.reply = json_string(frame_hex(reply));
        // A reply that arrived is reported as "ok", whatever result.outcome says.
        f.status = json_string(status_name(ExitCode::ok));
        lines.push_back(json_object(f));
    }
    if (result.replies.empty()) {
        JsonFields f = common;
        f.address = json_string(target_address(result));
        // The status comes from the exchange outcome, for example "no-reply", with its error text.
        f.status = json_string(status_name(result.outcome));
        f.error = json_string(result.error);
        lines.push_back(json_object(f));
    }
    return lines;
}

std::string json_failure(std::string_view command, std::string_view address, const Frame* request,
                         ExitCode status, std::string_view error) {
    JsonFields f;
    // A batch line that named no command, or a port that failed before any: null, not "".
    f.command = command.empty() ? "null" : json_string(command);
    f.address = address.empty() ? "null" : json_string(address);
    // Without a frame the request stays the literal null.
    if (request) f.request = json_string(frame_hex(*request));
    f.status = json_string(status_name(status));
    f.error = json_string(error);
    return json_object(f);
}

std::string json_dry_run(std::string_view command, const Frame& request) {
    JsonFields f;
    f.command = json_string(command);
    f.address = json_string(frame_address(request));
    f.request = json_string(frame_hex(request));
    // "dry-run" is not an exit-code name; reply, position and error stay null and attempts stays
    // 0.
    f.status = json_string("dry-run");
    return json_object(f);
}

}  // namespace motor::ctl
