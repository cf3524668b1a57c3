/*
 * Builds the six-byte command frame and runs one exchange on the line. run_exchange calls
 * one_attempt up to retries+1 times. Each attempt clears pending input, sends the frame, then
 * feeds received bytes through a ReplyScanner until its own deadline. It keeps valid replies from
 * the target, or from anyone when the address is 000000. The loop stops at the first attempt with
 * a kept reply, or when the line is lost. When no reply came, the failure is invalid_reply if any
 * attempt saw stray bytes, else no_reply.
 */
#include "exchange.h"

#include "reply_scanner.h"

namespace motor::ctl {
namespace {

// Any request whose address is 000000 counts, not just read-address. For those, a reply from any
// motor is accepted, though only read-address goes on collecting after the first.
bool is_broadcast(const AddressBytes& a) {
    return a[0] == 0 && a[1] == 0 && a[2] == 0;
}

bool from_address(const Frame& reply, const AddressBytes& a) {
    return reply[0] == a[0] && reply[1] == a[1] && reply[2] == a[2];
}

// What one attempt saw.
struct Attempt {
    std::vector<Frame> replies;
    bool stray_bytes = false;  // bytes that were no valid frame
    bool lost = false;
};

Attempt one_attempt(MotorLine& line, const Frame& frame, bool collect_all,
                    std::chrono::milliseconds timeout, const ExchangeTrace& trace) {
    Attempt attempt;
    const AddressBytes target{frame[0], frame[1], frame[2]};
    const bool anyone = is_broadcast(target);
    // Called before sending, so anything it drops arrived before this frame went out.
    line.discard_received();
    // Traced before the send, so even a send that fails shows up in the trace.
    if (trace.sent) trace.sent(frame);
    if (!line.send(frame)) {
        attempt.lost = true;
        return attempt;
    }
    // Each attempt gets its own deadline, so with 300 ms and 2 retries the exchange can take about
    // 900 ms.
    const auto deadline = Clock::now() + timeout;
    ReplyScanner scanner;
    const auto take = [&](const std::vector<ScanPiece>& pieces, bool at_end) {
        for (const ScanPiece& piece : pieces) {
            if (trace.received) trace.received(piece.bytes, piece.is_frame, at_end);
            if (!piece.is_frame) {
                attempt.stray_bytes = true;
                continue;
            }
            const Frame reply = to_frame(piece.bytes);
            // Later frames are still traced and counted as seen, but only the first matching reply
            // is kept.
            if (!collect_all && !attempt.replies.empty()) continue;  // the first one counts
            // A reply from another motor is not ours; it does not end the wait.
            if (anyone || from_address(reply, target)) attempt.replies.push_back(reply);
        }
    };
    std::vector<std::uint8_t> bytes;
    while (collect_all || attempt.replies.empty()) {
        if (Clock::now() >= deadline) break;
        bytes.clear();
        // A failed receive counts as a lost line; the loop stops and leaves the reason to
        // lost_reason().
        if (!line.receive(deadline, bytes)) {
            attempt.lost = true;
            break;
        }
        take(scanner.feed(bytes), false);
    }
    // Whatever is left in the scanner is handed over with at_end set, whether the loop ended by
    // reply, deadline or loss.
    take(scanner.finish(), true);
    return attempt;
}

}  // namespace

std::string address_text(const AddressBytes& a) {
    return address_bytes_to_text(a[0], a[1], a[2]);
}

Frame command_frame(const CommandRequest& request) {
    const AddressBytes a = request.code == CommandCode::BROADCAST_READ_ADDRESS
                               ? AddressBytes{0, 0, 0}
                               : request.address;
    const auto code = static_cast<std::uint8_t>(request.code);
    return {a[0], a[1],          a[2],
            code, request.value, frame_checksum(a[0], a[1], a[2], code, request.value)};
}

ExchangeResult run_exchange(MotorLine& line, const CommandRequest& request,
                            const ExchangeSettings& settings, const ExchangeTrace& trace) {
    ExchangeResult result;
    result.request = command_frame(request);
    // Only read-address collects until the time-out; every other command stops at its first reply.
    const bool collect_all = request.code == CommandCode::BROADCAST_READ_ADDRESS;
    const auto start = Clock::now();
    bool any_stray = false;
    // retries counts extra sends: 0 gives exactly one attempt.
    for (int attempt = 0; attempt <= settings.retries; ++attempt) {
        ++result.attempts;
        Attempt seen = one_attempt(line, result.request, collect_all, settings.timeout, trace);
        // Stray bytes in any attempt make the final failure invalid_reply, even if the last
        // attempt got nothing.
        any_stray = any_stray || seen.stray_bytes;
        if (!seen.replies.empty()) {
            // A valid reply ends the command: the frame is never sent again after one.
            result.replies = std::move(seen.replies);
            break;
        }
        // Replies are checked first, so an attempt that got a reply before the line went away
        // still succeeds.
        if (seen.lost) {
            result.outcome = ExitCode::port_unavailable;
            result.error = line.lost_reason();
            break;
        }
    }
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // Success and loss return here; what follows only words a time-out.
    if (!result.replies.empty() || result.outcome != ExitCode::ok) return result;

    const AddressBytes target{result.request[0], result.request[1], result.request[2]};
    const std::string from = is_broadcast(target) ? "any motor" : address_text(target);
    // e.g. "no reply from 010203 within 300 ms (3 attempts)"; a single attempt leaves out the
    // count.
    const std::string within =
        " within " + std::to_string(settings.timeout.count()) + " ms" +
        (result.attempts > 1 ? " (" + std::to_string(result.attempts) + " attempts)"
                             : std::string());
    if (any_stray) {
        result.outcome = ExitCode::invalid_reply;
        result.error = "no valid reply from " + from + within + ", only bytes that are none";
    } else {
        result.outcome = ExitCode::no_reply;
        result.error = "no reply from " + from + within;
    }
    return result;
}

}  // namespace motor::ctl
