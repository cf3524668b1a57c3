#pragma once
// Runs the commands of one motorctl invocation on an open line: one from the command line, or
// a batch read line by line, each result written as soon as it is known.

#include <cstdio>
#include <istream>

#include "ctl_options.h"
#include "exit_codes.h"
#include "motor_line.h"
#include "trace_writer.h"

namespace motor::ctl {

struct Output {
    std::FILE* out = stdout;  // results
    std::FILE* err = stderr;  // messages
    TraceWriter* trace = nullptr;
};

// Runs the command of `options` on `line`; for --dry-run prints its frame (line may be null).
ExitCode run_command(MotorLine* line, const CtlOptions& options, const Output& output);

// Runs one command per line of `in` (batch mode) with `defaults` for what a line does not say.
// Stops early only when the port goes away. 0 when every command got its reply, else the status
// of the first one that failed.
ExitCode run_batch(MotorLine* line, const CtlOptions& defaults, std::istream& in,
                   const Output& output);

// Reports a port that did not open: on stderr, and as a JSON object with --json.
ExitCode report_port_unavailable(const CtlOptions& options, const std::string& reason,
                                 const Output& output);

}  // namespace motor::ctl
