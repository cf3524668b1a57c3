#pragma once
// The ports this system has: `motorctl ports` lists them, `motorctl link N DEVICE` makes COMn
// open a device (Linux; Windows names its COM ports itself). One implementation per OS.

#include "command_runner.h"
#include "ctl_options.h"
#include "exit_codes.h"

namespace motor::ctl {

ExitCode list_ports(const CtlOptions& options, const Output& output);
ExitCode link_port(const CtlOptions& options, const Output& output);

}  // namespace motor::ctl
