#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "entry_link.h"

namespace motor::cli {
namespace {

namespace fs = std::filesystem;
using Outcome = LinkPlacement::Outcome;

// A name beside `entry` that only this process uses.
fs::path private_name(const fs::path& entry, const char* what) {
    return entry.parent_path() /
           ("." + entry.filename().string() + "." + what + "." + std::to_string(::getpid()));
}

bool moves(const fs::path& from, const fs::path& to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0;
}

bool is_link_to(const fs::path& path, const fs::path& target) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec)) && fs::read_symlink(path, ec) == target &&
           !ec;
}

LinkPlacement failed(const fs::path& entry, const std::string& reason) {
    return {Outcome::failed, "cannot link " + entry.string() + ": " + reason};
}

// For a file system that cannot swap (EINVAL: some network file systems): the look comes
// before the move, as well as it can be done there.
LinkPlacement place_without_swap(const fs::path& staged, const fs::path& entry,
                                 const std::function<bool(const fs::path&)>& replaceable) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(entry, ec)) && !replaceable(entry)) {
        fs::remove(staged, ec);
        return {Outcome::refused, {}};
    }
    if (!moves(staged, entry, 0)) {
        const std::string reason = std::strerror(errno);
        fs::remove(staged, ec);
        return failed(entry, reason);
    }
    return {Outcome::replaced, {}};
}

}  // namespace

LinkPlacement place_link(const fs::path& entry, const fs::path& target,
                         const std::function<bool(const fs::path&)>& replaceable) {
    const fs::path staged = private_name(entry, "new");
    std::error_code ec;
    fs::remove(staged, ec);
    fs::create_symlink(target, staged, ec);
    if (ec) return failed(entry, ec.message());
    // The entry may come and go meanwhile: each turn looks again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (moves(staged, entry, RENAME_NOREPLACE)) return {Outcome::made, {}};
        if (errno == EINVAL) return place_without_swap(staged, entry, replaceable);
        if (errno != EEXIST) break;
        if (!moves(staged, entry, RENAME_EXCHANGE)) {
            if (errno == ENOENT) continue;  // gone since: try to make it anew
            if (errno == EINVAL) return place_without_swap(staged, entry, replaceable);
            break;
        }
        // Ours is in place; what it displaced is at `staged` now.
        if (replaceable(staged)) {
            fs::remove(staged, ec);
            return {Outcome::replaced, {}};
        }
        if (!moves(staged, entry, RENAME_EXCHANGE)) {
            return failed(entry, "could not put back what was there, now " + staged.string() +
                                     ": " + std::strerror(errno));
        }
        // Normally our own link came back; one that took its place meanwhile may go as ours
        // would have; anything else stays where it is, and is named.
        if (is_link_to(staged, target) || replaceable(staged)) {
            fs::remove(staged, ec);
            return {Outcome::refused, {}};
        }
        return {Outcome::refused, "what took the place meanwhile is now " + staged.string()};
    }
    const std::string reason = std::strerror(errno);
    fs::remove(staged, ec);
    return failed(entry, reason);
}

std::string remove_link(const fs::path& entry, const fs::path& target) {
    const fs::path aside = private_name(entry, "old");
    if (!moves(entry, aside, 0)) {
        if (errno == ENOENT) return {};
        return "cannot remove " + entry.string() + ": " + std::strerror(errno);
    }
    std::error_code ec;
    if (is_link_to(aside, target)) {
        fs::remove(aside, ec);
        return {};
    }
    if (!moves(aside, entry, RENAME_NOREPLACE)) {
        return "left " + aside.string() + " (it was at " + entry.string() +
               ", which is taken again): " + std::strerror(errno);
    }
    return {};
}

}  // namespace motor::cli
