/*
 * Runs the simulated controller without any I/O. Received bytes pass through the FrameAssembler
 * into handle_frame, which lets each addressed motor act and queues its reply with faults drawn
 * from the FaultInjector. take_due_output later turns the queue entries that are due into bytes.
 * The queue holds replies in the order they must go out; the remainder of a paused reply is pushed
 * back at the front with its own due time. next_due tells the caller when to call take_due_output
 * again, and drop_pending forgets everything when the program on the line leaves. Every frame in
 * and every piece out is reported to the trace sink.
 */
#include "simulator.h"

#include <algorithm>
#include <string>

namespace motor::sim {
namespace {

// Builds the bracketed suffixes for the trace. drop_index is shown counting from 1, so an index of
// 5 reads "byte 6 left out".
std::string fault_notes(const ReplyFaults& faults) {
    std::string notes;
    if (faults.corrupt_checksum) notes += " [checksum corrupted]";
    if (faults.drop_index)
        notes += " [byte " + std::to_string(*faults.drop_index + 1) + " left out]";
    return notes;
}

}  // namespace

// An empty sink, which is what main passes with --quiet, is replaced by one that does nothing.
// After that, trace_ can be called without a check.
Simulator::Simulator(const SimulatorSettings& settings, TraceSink trace)
    : reply_delay_(settings.reply_delay),
      pause_(settings.pause),
      faults_(settings.faults, settings.seed),
      trace_(std::move(trace)) {
    if (!trace_) trace_ = [](TraceDirection, std::span<const std::uint8_t>, std::string_view) {};
    for (const MotorSetting& m : settings.motors) {
        motors_.emplace_back(m.address, m.position, settings.steps_per_second);
    }
}

// Bytes go to the assembler one at a time, so a frame that completes in the middle of the span is
// handled before the bytes after it start the next frame.
void Simulator::receive(std::span<const std::uint8_t> bytes, SimTime now) {
    for (std::uint8_t b : bytes) {
        const FrameAssembler::Result result = assembler_.push(b, now);
        trace_dropped(result.dropped);
        if (result.frame) handle_frame(*result.frame, now);
    }
}

// A frame with a bad checksum is traced with no note; no motor acts on it and nothing is queued.
void Simulator::handle_frame(const Frame& frame, SimTime now) {
    if (!checksum_holds(frame)) {
        trace_(TraceDirection::received, frame, command_meaning(frame));
        return;
    }
    std::string note;
    SimTime due = now;
    std::size_t answering = 0;
    for (std::size_t i = 0; i < motors_.size(); ++i) {
        if (!motors_[i].is_addressed_by(frame)) continue;
        ++answering;
        // The limit is checked per motor. In a broadcast, motors before the limit have already
        // acted and queued, while the rest are skipped. answering was already counted, so the
        // flood note is not overwritten by the "no motor" note.
        if (queue_.size() >= reply_queue_limit) {
            // A flood: this frame is neither acted on nor answered, as a busy device would.
            note = " [not answered: " + std::to_string(queue_.size()) + " replies wait already]";
            break;
        }
        motors_[i].command(frame[3], frame[4], now);
        const ReplyFaults faults = faults_.next_reply();
        // A silent reply has already moved the motor and used up its fault draw, but it adds no
        // queue entry and does not advance due.
        if (faults.silent) {
            note += " [" +
                    address_bytes_to_text(motors_[i].address()[0], motors_[i].address()[1],
                                          motors_[i].address()[2]) +
                    " stays silent]";
            continue;
        }
        // Replies queue behind one another, so a paused reply holds back the ones after it.
        due = std::max(due, queue_.empty() ? now : queue_.back().due) + reply_delay_;
        queue_.push_back({due, i, frame[3], faults, {}});
    }
    if (answering == 0) note = " [no motor with this address]";
    trace_(TraceDirection::received, frame, command_meaning(frame) + note);
}

void Simulator::trace_dropped(const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) trace_(TraceDirection::received, bytes, partial_meaning(bytes.size()));
}

// Returns the earlier of the assembler's drop time and the queue front's due time, or nullopt when
// neither exists. Only the front is looked at, because later entries can go no sooner than it.
std::optional<SimTime> Simulator::next_due() const {
    std::optional<SimTime> due = assembler_.drop_time();
    if (!queue_.empty() && (!due || queue_.front().due < *due)) due = queue_.front().due;
    return due;
}

// The expire step comes first, so a partial frame that timed out is traced before any replies that
// fall due at the same moment.
std::vector<std::uint8_t> Simulator::take_due_output(SimTime now) {
    trace_dropped(assembler_.expire(now));
    std::vector<std::uint8_t> out;
    while (!queue_.empty() && queue_.front().due <= now) {
        const Outgoing head = std::move(queue_.front());
        queue_.pop_front();
        if (!head.rest.empty()) {
            trace_(TraceDirection::sent, head.rest, "rest of the reply, after the pause");
            out.insert(out.end(), head.rest.begin(), head.rest.end());
            continue;
        }
        send_reply(head, now, out);
    }
    return out;
}

// The noise byte goes out by itself ahead of the reply frame.
void Simulator::send_reply(const Outgoing& reply, SimTime now, std::vector<std::uint8_t>& out) {
    if (reply.faults.noise) {
        const std::uint8_t noise = *reply.faults.noise;
        trace_(TraceDirection::sent, std::span(&noise, 1), "noise byte");
        out.push_back(noise);
    }
    Frame frame = motors_[reply.motor].reply(reply.code, now);
    const ReplyBytes bytes = apply_faults(frame, reply.faults);
    // apply_faults already put the raised checksum into the outgoing bytes. Raising frame[5] here
    // makes the trace show the same value, and as a uint8_t, 0xFF wraps to 0x00.
    if (reply.faults.corrupt_checksum) ++frame[5];  // as it goes out, for the trace
    std::string meaning = reply_meaning(frame) + fault_notes(reply.faults);
    // The first bytes go out now. The remainder is put at the front of the queue, due pause_
    // later, so no other reply can slip in between. For example, with now = 1000 and a 2000 ms
    // pause, the remainder is due at 3000.
    if (!bytes.rest.empty()) {
        meaning += " [pausing " + std::to_string(pause_.count()) + " ms after byte " +
                   std::to_string(bytes.first.size()) + "]";
        queue_.push_front({now + pause_, reply.motor, reply.code, {}, bytes.rest});
    }
    trace_(TraceDirection::sent, bytes.first, meaning);
    out.insert(out.end(), bytes.first.begin(), bytes.first.end());
}

// Returns how many real replies were dropped, then clears the queue and any half-assembled frame.
std::size_t Simulator::drop_pending() {
    // The rest of a paused reply is no reply of its own.
    const auto replies = std::count_if(queue_.begin(), queue_.end(),
                                       [](const Outgoing& o) { return o.rest.empty(); });
    queue_.clear();
    trace_dropped(assembler_.drop_partial());
    return static_cast<std::size_t>(replies);
}

}  // namespace motor::sim
