#pragma once
// Symbolic links in a port directory, made and removed with no moment in which another
// program's entry there could be replaced or removed by mistake: the link is moved in with
// renameat2 (no-replace, or a swap), and what it displaced is looked at afterwards and put
// back when it was not ours to displace. Linux.

#include <filesystem>
#include <functional>
#include <string>

namespace motor::cli {

struct LinkPlacement {
    enum class Outcome { made, replaced, refused, failed };
    Outcome outcome = Outcome::failed;
    std::string error;  // failed: why, as "cannot link ENTRY: REASON"; refused: a note, if any
};

// Makes `entry` a symbolic link to `target`. An entry already there is replaced only when
// `replaceable` accepts it, looked at where it was moved to; else it stays (refused).
LinkPlacement place_link(const std::filesystem::path& entry, const std::filesystem::path& target,
                         const std::function<bool(const std::filesystem::path&)>& replaceable);

// Removes `entry` if it is a symbolic link to `target` at the moment it goes; anything else
// there stays. Empty, or what went wrong.
std::string remove_link(const std::filesystem::path& entry, const std::filesystem::path& target);

}  // namespace motor::cli
