/*
 * Runs motorctl's commands on an already open line and writes their results. run_command handles a
 * single command. run_batch reads input lines, skips blank and comment lines, parses each against
 * the command-line defaults, runs it and flushes its result before reading on. It keeps the first
 * failing status and stops only when the port is lost. When a trace writer is given,
 * exchange_trace turns it into callbacks that log each frame sent and each received piece with a
 * meaning from received_meaning.
 */
#include "command_runner.h"

#include <string>

#include "command_words.h"
#include "reply_scanner.h"
#include "result_output.h"
#include "shown_text.h"
#include "trace_format.h"

namespace motor::ctl {
namespace {

using cli::write_line;

// A piece marked as a frame, or exactly frame_size bytes long, is decoded as a reply. A shorter
// piece at the end is reported as partial. Any other piece is counted as skipped, e.g. 1 gives "1
// byte skipped: ..." and 3 gives "3 bytes skipped: ...".
std::string received_meaning(std::span<const std::uint8_t> bytes, bool is_frame, bool at_end) {
    if (is_frame || bytes.size() == frame_size) return reply_meaning(to_frame(bytes));
    if (at_end && bytes.size() < frame_size) return partial_meaning(bytes.size());
    const std::size_t n = bytes.size();
    return std::to_string(n) + (n == 1 ? " byte" : " bytes") +
           " skipped: no valid reply starts there";
}

ExchangeTrace exchange_trace(TraceWriter* trace) {
    // Without a trace writer both callbacks stay empty; one_attempt checks each before calling, so
    // nothing is traced.
    if (!trace) return {};
    return {[trace](const Frame& frame) { trace->frame_sent(frame); },
            [trace](std::span<const std::uint8_t> bytes, bool is_frame, bool at_end) {
                trace->write(TraceDirection::received, bytes,
                             received_meaning(bytes, is_frame, at_end));
            }};
}

// Runs one command and writes its lines; in batch mode a failure has its result line too.
ExitCode run_one(MotorLine* line, const CtlOptions& options, bool batch, const Output& output) {
    // word_of gives an empty word for a code missing from its table.
    const std::string_view word = word_of(options.request.code);
    // A dry run never touches the line, which is why a null line is allowed here.
    if (options.dry_run) {
        const Frame frame = command_frame(options.request);
        write_line(output.out, options.json ? json_dry_run(word, frame) : frame_hex(frame));
        return ExitCode::ok;
    }
    const ExchangeResult result =
        run_exchange(*line, options.request, options.exchange, exchange_trace(output.trace));
    const auto lines = options.json ? json_lines(word, result) : plain_lines(result, batch);
    for (const std::string& text : lines) write_line(output.out, text);
    // Only a single command reports its failure on err. In a batch the result lines carry it, and
    // err is kept for the stop message.
    if (result.outcome != ExitCode::ok && !batch) {
        std::fprintf(output.err, "motorctl: %s: %s\n", std::string(word).c_str(),
                     cli::shown(result.error).c_str());
    }
    return result.outcome;
}

// A line of only spaces, tabs or carriage returns (as CRLF input leaves) is skipped, and so is one
// whose first other character is '#'.
bool skipped_line(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    return first == std::string::npos || text[first] == '#';
}

}  // namespace

ExitCode run_command(MotorLine* line, const CtlOptions& options, const Output& output) {
    const ExitCode status = run_one(line, options, false, output);
    // Flushes so the result is written out before the caller moves on to its exit status or
    // messages.
    std::fflush(output.out);
    return status;
}

ExitCode run_batch(MotorLine* line, const CtlOptions& defaults, std::istream& in,
                   const Output& output) {
    ExitCode first_failure = ExitCode::ok;
    // Only the first non-ok status is kept: statuses 4 then 5 make the batch return 4.
    const auto note = [&](ExitCode status) {
        if (first_failure == ExitCode::ok) first_failure = status;
    };
    std::string text;
    // number counts every line read, skipped ones included, so messages point at the real input
    // line.
    for (int number = 1; std::getline(in, text); ++number) {
        if (skipped_line(text)) continue;
        const ParsedCtl parsed = parse_batch_line(text, defaults);
        if (!parsed.error.empty()) {
            const std::string error = "line " + std::to_string(number) + ": " + parsed.error;
            // A line that does not parse gets a usage result with no command or address. The batch
            // then goes on with the next line.
            write_line(output.out, defaults.json
                                       ? json_failure("", "", nullptr, ExitCode::usage, error)
                                       : "error: " + error);
            std::fflush(output.out);
            note(ExitCode::usage);
            continue;
        }
        const ExitCode status = run_one(line, parsed.options, true, output);
        // A bench waits for each result before it sends the next line.
        std::fflush(output.out);
        if (status == ExitCode::ok) continue;
        note(status);
        // A lost port ends the batch: the reason is written to err with the line number, and no
        // further lines are read. Any other failure lets the batch continue.
        if (status == ExitCode::port_unavailable) {
            std::fprintf(output.err, "motorctl: line %d: %s; stopping\n", number,
                         cli::shown(line->lost_reason()).c_str());
            break;
        }
    }
    return first_failure;
}

ExitCode report_port_unavailable(const CtlOptions& options, const std::string& reason,
                                 const Output& output) {
    if (options.json) {
        // A batch has no one command to name.
        const bool batch = options.action == CtlOptions::Action::batch;
        // The frame is built even though no port opened, so the JSON shows the address actually
        // sent, 000000 for read-address.
        const Frame frame = command_frame(options.request);
        write_line(output.out,
                   batch ? json_failure("", "", nullptr, ExitCode::port_unavailable, reason)
                         : json_failure(word_of(options.request.code),
                                        address_text({frame[0], frame[1], frame[2]}), &frame,
                                        ExitCode::port_unavailable, reason));
        std::fflush(output.out);
    }
    // The reason may name another process, whose name is whatever it chose.
    std::fprintf(output.err, "motorctl: cannot open the port: %s\n", cli::shown(reason).c_str());
    return ExitCode::port_unavailable;
}

}  // namespace motor::ctl
