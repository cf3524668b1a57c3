// motorctl: the motor protocol from scripts and test benches. See --help.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command_runner.h"
#include "ctl_options.h"
#include "port_line.h"
#include "system_ports.h"
#include "trace_writer.h"

namespace {

using namespace motor;
using namespace motor::ctl;

int run(const CtlOptions& options) {
    std::optional<TraceWriter> trace;
    if (options.trace) trace.emplace(stderr);
    const Output output{stdout, stderr, trace ? &*trace : nullptr};
    const bool batch = options.action == CtlOptions::Action::batch;
    if (options.dry_run) {
        return exit_status(batch ? run_batch(nullptr, options, std::cin, output)
                                 : run_command(nullptr, options, output));
    }
    PortLine line;
    if (const std::string reason = line.open(options.line); !reason.empty()) {
        return exit_status(report_port_unavailable(options, reason, output));
    }
    return exit_status(batch ? run_batch(&line, options, std::cin, output)
                             : run_command(&line, options, output));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedCtl parsed = parse_command_line(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "motorctl: %s\nTry 'motorctl --help'.\n", parsed.error.c_str());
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
    return run(parsed.options);
}
