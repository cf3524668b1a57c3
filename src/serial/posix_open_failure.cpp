/*
 * Builds a PortFailure from the errno of a failed open, adding what the operator can act on.
 * open_failure picks the kind by error. Missing-device errors check whether the name is a dangling
 * link and name its target. Permission errors stat the device and record its group, whether this
 * process has that group now, and whether the user database lists the user in it. EBUSY opens the
 * node with O_PATH and asks device_holders who holds it. Every builder starts from simple_failure,
 * which fills in the device and the system's text.
 */
#include "posix_open_failure.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "device_holders.h"

namespace motor {
namespace {

namespace fs = std::filesystem;

std::string group_name(gid_t gid) {
    // A group entry that needs more than 4096 bytes makes getgrgid_r fail, and the numeric id is
    // shown instead.
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::to_string(gid);
    }
    return found->gr_name;
}

bool in_session_groups(gid_t gid) {
    // The effective group is checked first, since getgroups may leave it out.
    if (getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    // Only the first `got` entries are searched, in case fewer came back than were counted.
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The user's name, and whether the group database lists the user in `gid`: true while the
// session lacks the group means the user was added since logging in.
bool listed_in_group(gid_t gid, std::string& user) {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return false;
    }
    user = found->pw_name;
    // Too small a buffer makes getgrouplist return -1 and set count to the size needed, so one
    // retry with that size follows.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
    }
    // Shrinks the list to the groups actually filled in.
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

PortFailure permission_failure(const std::string& path, int error) {
    PortFailure failure = simple_failure(PortFailureKind::permission, path, error);
    struct stat device {};
    // When stat fails, the failure carries no group, and all group fields keep their defaults.
    if (stat(path.c_str(), &device) != 0) return failure;
    failure.group = group_name(device.st_gid);
    failure.in_group_now = in_session_groups(device.st_gid);
    failure.in_group_listed = listed_in_group(device.st_gid, failure.user);
    return failure;
}

PortFailure missing_failure(const std::string& path, int error) {
    PortFailure failure = simple_failure(PortFailureKind::no_device, path, error);
    std::error_code ec;
    // Looks at the link itself: a link whose target is gone still counts here.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        // An unplugged adapter: name what is missing, the place the link leads to.
        failure.dangling_link = true;
        const fs::path target = fs::read_symlink(path, ec);
        // A relative target is read from the link's own directory: /x/ports/com3 pointing to
        // ../dev/ttyUSB0 names /x/dev/ttyUSB0. An absolute target replaces the directory entirely,
        // and on an error device stays the link's path.
        if (!ec)
            failure.device = (fs::path(path).parent_path() / target).lexically_normal().string();
    }
    return failure;
}

}  // namespace

PortFailure simple_failure(PortFailureKind kind, const std::string& path, int error) {
    PortFailure failure;
    failure.kind = kind;
    failure.device = path;
    // With error 0, detail stays empty.
    if (error != 0) failure.detail = std::system_category().message(error);
    return failure;
}

PortFailure open_failure(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
        case ENXIO:  // a device node without hardware behind it
        case ENODEV:
            return missing_failure(path, error);
        case EACCES:
        case EPERM:
            return permission_failure(path, error);
        case EBUSY: {  // another opener set TIOCEXCL
            // O_PATH looks up the node without opening the device; when even that fails, the
            // result is busy with no holder.
            const int node = open(path.c_str(), O_PATH | O_CLOEXEC);
            if (node < 0) return simple_failure(PortFailureKind::busy, path, error);
            PortFailure busy = busy_failure(path, node);
            close(node);
            return busy;
        }
        default:
            return simple_failure(PortFailureKind::other, path, error);
    }
}

PortFailure busy_failure(const std::string& path, const std::optional<PortHolder>& holder) {
    PortFailure failure = simple_failure(PortFailureKind::busy, path);
    failure.holder = holder;
    return failure;
}

PortFailure busy_failure(const std::string& path, int node) {
    const std::optional<OpenFileName> file = open_file_name(node);
    // When the open file's name cannot be found, no holder lookup is made.
    return busy_failure(path, file ? device_holder(*file) : std::nullopt);
}

bool device_gone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

}  // namespace motor
