// motorctl: the motor protocol from scripts and test benches. See --help.

#include <cstdio>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "command_runner.h"
#include "ctl_options.h"
#include "option_table.h"
#include "port_line.h"
#include "stop_signals.h"
#include "system_ports.h"
#include "trace_writer.h"

namespace {

using namespace motor;
using namespace motor::ctl;

int run(const CtlOptions& options) {
    std::string error;
    if (!cli::install_stop_signals(error))
        std::fprintf(stderr, "motorctl: note: %s\n", error.c_str());
    std::istream& input = cli::standard_input_until_stopped();
    std::optional<TraceWriter> trace;
    if (options.trace) trace.emplace(stderr);
    const Output output{stdout, stderr, trace ? &*trace : nullptr};
    const bool batch = options.action == CtlOptions::Action::batch;
    if (options.dry_run) {
        return exit_status(batch ? run_batch(nullptr, options, input, output)
                                 : run_command(nullptr, options, output));
    }
    PortLine line;
    // A stop signal closes the port between two waits of this thread, as a lost line would
    // be closed; the watch ends before the line does.
    const cli::StopWatch watch([&line] { line.post_stop(); });
    if (const std::string reason = line.open(options.line); !reason.empty()) {
        return exit_status(report_port_unavailable(options, reason, output));
    }
    return exit_status(batch ? run_batch(&line, options, input, output)
                             : run_command(&line, options, output));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedCtl parsed = parse_command_line(args);
    if (!parsed.error.empty()) {
        std::fputs(cli::usage_error("motorctl", parsed.error).c_str(), stderr);
        return exit_status(ExitCode::usage);
    }
    switch (parsed.options.action) {
        case CtlOptions::Action::help:
            std::fputs(help_text().c_str(), stdout);
            return 0;
        case CtlOptions::Action::version:
            std::printf("motorctl %s\n", MOTOR_PANEL_VERSION);
            return 0;
        case CtlOptions::Action::ports:
            return exit_status(list_ports(parsed.options, Output{}));
        case CtlOptions::Action::link:
            return exit_status(link_port(parsed.options, Output{}));
        case CtlOptions::Action::command:
        case CtlOptions::Action::batch:
            break;
    }
    const int status = run(parsed.options);
    // Stopped: the port is closed by now, and the program ends the way the signal ends one.
    if (const int signal = cli::stop_signal_received()) cli::end_by_signal(signal);
    return status;
}
