#include "device_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace motor {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// A process id from a /proc entry name, or 0 for entries that are not processes.
pid_t process_id(const char* name) {
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    return (end != name && *end == '\0' && value > 0) ? static_cast<pid_t>(value) : 0;
}

bool holds(const std::filesystem::path& process, dev_t device) {
    const int fds = open((process / "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0) return false;  // not ours to read, or already gone
    Dir dir(fdopendir(fds));
    if (!dir) {
        close(fds);
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        struct stat target {};
        // Follows the descriptor's link to the open file itself.
        if (fstatat(fds, entry->d_name, &target, 0) != 0) continue;
        if (S_ISCHR(target.st_mode) && target.st_rdev == device) return true;
    }
    return false;
}

std::string command_name(const std::filesystem::path& process) {
    std::string name;
    std::getline(std::ifstream(process / "comm"), name);
    return name;
}

}  // namespace

std::vector<PortHolder> device_holders(dev_t device, const std::filesystem::path& proc) {
    std::vector<PortHolder> found;
    Dir dir(opendir(proc.c_str()));
    if (!dir) return found;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir.get())) {
        const pid_t pid = process_id(entry->d_name);
        if (pid == 0 || pid == self) continue;
        const std::filesystem::path process = proc / entry->d_name;
        if (holds(process, device)) found.push_back({pid, command_name(process)});
    }
    return found;
}

}  // namespace motor
