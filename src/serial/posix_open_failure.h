#pragma once
// Turns what went wrong while opening a terminal into a PortFailure the operator can act on:
// which device, and for "permission denied" the group to join, for "busy" who holds it.

#include <sys/types.h>

#include <string>

#include "device_holders.h"
#include "port_failure.h"

namespace motor {

// open(path) failed with `error` (an errno value).
PortFailure open_failure(int error, const std::string& path);

// The device is held by someone else (flock, TIOCEXCL, or a plain descriptor found in /proc),
// by `holder` when it was found.
PortFailure busy_failure(const std::string& path, const std::optional<PortHolder>& holder);

// The device `node` (a descriptor of it, O_PATH will do) is held by someone else: who, found
// in /proc.
PortFailure busy_failure(const std::string& path, int node);

// Whether an error from a device that was there a moment ago means it has gone: a terminal
// whose hardware was pulled, or whose other end closed, answers EIO, ENXIO or ENODEV.
bool device_gone(int error);

// A failure of kind `kind` on `path`, with the system's text for `error` (0: none).
PortFailure simple_failure(PortFailureKind kind, const std::string& path, int error = 0);

}  // namespace motor
