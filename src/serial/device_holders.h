#pragma once
// Which other processes have a device open, found through /proc/<pid>/fd: flock and TIOCEXCL
// stop only programs that ask for them, while minicom, screen or cat open a line without
// either and would split its replies with us. Linux only.

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "port_failure.h"

namespace motor {

// Every process but this one holding a descriptor of the character device `device` (its
// st_rdev). Processes whose descriptors cannot be read (another user's, without privileges)
// or that end during the look are passed over. A few milliseconds on a desktop.
std::vector<PortHolder> device_holders(dev_t device, const std::filesystem::path& proc = "/proc");

}  // namespace motor
