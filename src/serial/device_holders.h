#pragma once
// Which other processes have a device open, found through /proc/<pid>/fd: flock and TIOCEXCL
// stop only programs that ask for them, while minicom, screen or cat open a line without
// either and would split its replies with us. Linux only.
//
// The look reads the descriptors' links and nothing behind them: a stat of another process's
// open file can block in the kernel for good (a stuck FUSE or NFS mount), beyond SIGKILL.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "port_failure.h"

namespace motor {

// An open file as /proc shows it: what a descriptor's link reads ("/dev/ttyUSB0"), and the
// mount and inode numbers its fdinfo gives, which tell two files of the same name apart.
struct OpenFileName {
    std::string link;
    std::optional<std::int64_t> mount_id;
    std::optional<std::uint64_t> inode;
};

// The name of the file open as this process's descriptor `fd` (an O_PATH one will do);
// nullopt when /proc cannot tell.
std::optional<OpenFileName> open_file_name(int fd);

// The first process but this one found holding a descriptor of `file`. O_PATH descriptors
// are passed over: they can neither read nor write the line. So are processes whose
// descriptors cannot be read (another user's, without privileges) or that end during the look.
std::optional<PortHolder> device_holder(const OpenFileName& file,
                                        const std::filesystem::path& proc = "/proc");

// A holder that stays: another program that opened the device at the same moment as this
// one, and lost the race for its lock, still has a descriptor while it gives up. Each close
// of the device (`device` is a descriptor of it) looks again, until `grace` has passed.
std::optional<PortHolder> lasting_holder(int device, const OpenFileName& file,
                                         std::chrono::milliseconds grace);

}  // namespace motor
