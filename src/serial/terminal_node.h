#pragma once
// Whether a device node is a terminal, found out without opening it: opening a device can
// act (opening a watchdog arms it), so a port's path is opened only once this holds. Linux.

#include <sys/stat.h>

namespace motor {

// True for a character device of the terminal subsystem (/sys/dev/char/MAJ:MIN/subsystem
// leads to "tty") and for a pseudo-terminal, which has no entry there but lies on a devpts
// file system. `node` is a descriptor of the node itself (O_PATH), `status` its fstat.
bool is_terminal_node(int node, const struct stat& status);

}  // namespace motor
