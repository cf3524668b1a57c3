/*
 * Decides whether a described character device is a terminal, first by the file system of its node
 * and then by the kernel's sysfs subsystem link for its device number.
 */
#include "terminal_node.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

namespace motor {

bool is_terminal_node(int node, const struct stat& status) {
    if (!S_ISCHR(status.st_mode)) return false;
    struct statfs file_system {};
    // A failing fstatfs does not reject the node; it only falls through to the sysfs test.
    if (fstatfs(node, &file_system) == 0 && file_system.f_type == DEVPTS_SUPER_MAGIC) return true;
    const std::string subsystem = "/sys/dev/char/" + std::to_string(major(status.st_rdev)) + ":" +
                                  std::to_string(minor(status.st_rdev)) + "/subsystem";
    std::array<char, 256> target;
    const ssize_t n = readlink(subsystem.c_str(), target.data(), target.size());
    // readlink does not add a terminator; a missing sysfs entry or a read error means "not a
    // terminal".
    if (n <= 0) return false;
    const std::string_view link(target.data(), static_cast<std::size_t>(n));
    return link == "tty" || link.ends_with("/tty");
}

}  // namespace motor
