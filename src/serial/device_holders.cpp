#include "device_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace motor {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// A directory under `at`, opened for reading its entries; null when it cannot be.
Dir open_dir_at(int at, const char* name) {
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    Dir dir(fdopendir(fd));
    if (!dir) close(fd);
    return dir;
}

// A process id from a /proc entry name, or 0 for entries that are not processes.
pid_t process_id(const char* name) {
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    return (end != name && *end == '\0' && value > 0) ? static_cast<pid_t>(value) : 0;
}

// The whole of a small /proc file under `at`; empty when it cannot be read.
std::string read_small_file(int at, const std::string& name) {
    const int fd = openat(at, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    std::array<char, 512> chunk;
    for (ssize_t n; (n = read(fd, chunk.data(), chunk.size())) > 0;) {
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The number after "`field`:" in fdinfo text, read in `base` (8 for the flags).
std::optional<unsigned long long> fdinfo_field(std::string_view text, std::string_view field,
                                               int base = 10) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.size() > field.size() && line.starts_with(field) && line[field.size()] == ':') {
            const std::string number(line.substr(field.size() + 1));
            char* parsed = nullptr;
            const unsigned long long value = std::strtoull(number.c_str(), &parsed, base);
            if (parsed != number.c_str()) return value;
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// What a descriptor's link reads, or empty.
std::string link_text(int fds, const char* name) {
    std::array<char, 4096> buffer;
    const ssize_t n = readlinkat(fds, name, buffer.data(), buffer.size());
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

// Whether a descriptor whose link already matched is `file` itself, and one that can read or
// write. Its fdinfo holds numbers only: reading it touches nothing behind the descriptor.
bool same_open_file(int proc, const std::string& fdinfo, const OpenFileName& file) {
    const std::string info = read_small_file(proc, fdinfo);
    if (info.empty()) return false;  // closed meanwhile
    if (const auto flags = fdinfo_field(info, "flags", 8); flags && (*flags & O_PATH)) return false;
    const auto mount_id = fdinfo_field(info, "mnt_id");
    const auto inode = fdinfo_field(info, "ino");
    if (file.mount_id && mount_id && static_cast<std::int64_t>(*mount_id) != *file.mount_id) {
        return false;
    }
    return !(file.inode && inode && *inode != *file.inode);
}

// Whether process `pid` holds `file`. The cost of the whole look is here, once per descriptor
// of every process: one directory read for all of a process's descriptors, one readlink each,
// and nothing more unless the link reads as the device's.
bool holds(int proc, const char* pid, const OpenFileName& file) {
    const std::string process(pid);
    const int fds = openat(proc, (process + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0) return false;  // not ours to read, or already gone
    alignas(dirent64) std::array<char, 8192> entries;
    std::array<char, 4096> link;
    bool found = false;
    for (bool more = true; more && !found;) {
        const long got = syscall(SYS_getdents64, fds, entries.data(), entries.size());
        // Room left for one more entry means there was none: no second call to learn that.
        more = got > 0 && entries.size() - static_cast<std::size_t>(got) < sizeof(dirent64);
        for (long at = 0; got > 0 && !found && at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + at);
            at += entry->d_reclen;
            if (entry->d_name[0] == '.') continue;
            const ssize_t n = readlinkat(fds, entry->d_name, link.data(), link.size());
            found = n == static_cast<ssize_t>(file.link.size()) &&
                    std::memcmp(link.data(), file.link.data(), file.link.size()) == 0 &&
                    same_open_file(proc, process + "/fdinfo/" + entry->d_name, file);
        }
    }
    close(fds);
    return found;
}

std::string command_name(int proc, const char* pid) {
    std::string name = read_small_file(proc, std::string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

}  // namespace

std::optional<OpenFileName> open_file_name(int fd) {
    const std::string number = std::to_string(fd);
    const int self = open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (self < 0) return std::nullopt;
    OpenFileName name{link_text(self, ("fd/" + number).c_str()), {}, {}};
    const std::string info = read_small_file(self, "fdinfo/" + number);
    close(self);
    if (name.link.empty()) return std::nullopt;
    if (const auto mount_id = fdinfo_field(info, "mnt_id")) {
        name.mount_id = static_cast<std::int64_t>(*mount_id);
    }
    name.inode = fdinfo_field(info, "ino");
    return name;
}

std::optional<PortHolder> device_holder(const OpenFileName& file,
                                        const std::filesystem::path& proc) {
    const Dir dir = open_dir_at(AT_FDCWD, proc.c_str());
    if (!dir || file.link.empty()) return std::nullopt;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir.get())) {
        const pid_t pid = process_id(entry->d_name);
        if (pid == 0 || pid == self) continue;
        if (holds(dirfd(dir.get()), entry->d_name, file)) {
            return PortHolder{pid, command_name(dirfd(dir.get()), entry->d_name)};
        }
    }
    return std::nullopt;
}

std::optional<PortHolder> lasting_holder(int device, const OpenFileName& file,
                                         std::chrono::milliseconds grace) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + grace;
    // Watched before the first look, so that no close falls between a look and the wait.
    const int closes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (closes >= 0 &&
        inotify_add_watch(closes, ("/proc/self/fd/" + std::to_string(device)).c_str(),
                          IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        close(closes);
        return device_holder(file);
    }
    std::optional<PortHolder> found = device_holder(file);
    while (found && closes >= 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd closed{closes, POLLIN, 0};
        if (left.count() <= 0 || poll(&closed, 1, static_cast<int>(left.count())) <= 0) break;
        alignas(inotify_event) std::array<char, 4096> events;
        while (read(closes, events.data(), events.size()) > 0) {
        }
        found = device_holder(file);
    }
    if (closes >= 0) close(closes);
    return found;
}

}  // namespace motor
