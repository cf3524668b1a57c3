#pragma once
// The command line of motorctl and the lines of its batch mode: options, their checks and the
// help text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange.h"
#include "port_line.h"

namespace motor::ctl {

struct CtlOptions {
    enum class Action { command, batch, ports, link, help, version };
    Action action = Action::command;
    LineChoice line;
    CommandRequest request;
    ExchangeSettings exchange;
    bool json = false;
    bool trace = false;
    bool dry_run = false;
    std::int32_t link_com = 0;  // link N DEVICE
    std::string link_device;
};

struct ParsedCtl {
    CtlOptions options;
    std::string error;  // empty when the arguments were right
};

// The arguments after the program name. "--name=value" and "--name value" are both accepted,
// before and after the command.
ParsedCtl parse_command_line(const std::vector<std::string>& args);

// One line of a batch: "[OPTION]... COMMAND [VALUE]", where the options are those of one
// command (--address, --timeout, --retries); everything else is as `defaults` has it.
ParsedCtl parse_batch_line(std::string_view line, const CtlOptions& defaults);

std::string help_text();

}  // namespace motor::ctl
