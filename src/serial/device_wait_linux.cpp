// Waiting for a lost device on Linux: inotify on every directory where it may reappear, so the
// waiting thread sleeps in poll() until something there changes. No polling, no timer: an idle
// wait costs no wake-ups.

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "serial_backend.h"

namespace motor::serial_backend {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t changes =
    IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB | IN_ONLYDIR;

// Where a device under `name` can appear or change: the directory of the name and of every
// link on the way (a port entry, a by-id name), and /dev with its by-id names, where a USB
// adapter comes back. The directory of the final device is left out unless it is one of those:
// watching /dev/pts would wake us for every terminal anyone opens.
std::set<fs::path> watched_directories(const fs::path& name) {
    std::set<fs::path> dirs{"/dev", "/dev/serial", "/dev/serial/by-id"};
    fs::path at = name;
    for (int hop = 0; hop < 8; ++hop) {
        dirs.insert(at.parent_path());
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) break;
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) break;
        const fs::path next = target.is_absolute() ? target : at.parent_path() / target;
        if (!fs::is_symlink(fs::symlink_status(next, ec))) break;  // the device itself
        at = next.lexically_normal();
    }
    return dirs;
}

class InotifyDeviceWait final : public DeviceWait {
  public:
    InotifyDeviceWait(int inotify, int stop, std::string name, DeviceIdentity last_seen,
                      bool from_now, std::function<void()> back)
        : inotify_(inotify),
          stop_(stop),
          name_(std::move(name)),
          dirs_(watched_directories(name_)),
          last_seen_(last_seen),
          back_(std::move(back)) {
        // The watches and the first look come before the constructor returns, so a change made
        // by anyone once the wait exists is seen, however late the thread starts to sleep.
        watch_directories();
        // The first look only notes what is there, unless the caller counts it too.
        if (is_back() && from_now) {
            back_();
            return;
        }
        worker_ = std::thread([this] { wait(); });
        pthread_setname_np(worker_.native_handle(), "serial-replug");
    }

    ~InotifyDeviceWait() override {
        if (worker_.joinable()) {
            const std::uint64_t one = 1;
            if (write(stop_, &one, sizeof one) < 0) std::terminate();  // else join would hang
            worker_.join();
        }
        close(stop_);
        close(inotify_);
    }

    InotifyDeviceWait(const InotifyDeviceWait&) = delete;
    InotifyDeviceWait& operator=(const InotifyDeviceWait&) = delete;

  private:
    void wait() {
        for (;;) {
            std::array<pollfd, 2> fds{{{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}}};
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
            alignas(inotify_event) std::array<char, 4096> events;
            while (read(inotify_, events.data(), events.size()) > 0) {
            }
            watch_directories();
            if (is_back()) {
                back_();
                return;
            }
        }
    }

    // Directories missing so far (/dev/serial/by-id before the first adapter) are watched from
    // the change that makes them; adding a watch twice changes nothing.
    void watch_directories() {
        for (const fs::path& dir : dirs_) inotify_add_watch(inotify_, dir.c_str(), changes);
    }

    bool is_back() {
        const DeviceIdentity now = identify_device(name_);
        if (!now.present) {
            seen_gone_ = true;
            return false;
        }
        return seen_gone_ || now != last_seen_;
    }

    const int inotify_;
    const int stop_;
    const std::string name_;
    const std::set<fs::path> dirs_;
    const DeviceIdentity last_seen_;
    const std::function<void()> back_;
    bool seen_gone_ = false;  // the wait's thread only, once it runs
    std::thread worker_;
};

}  // namespace

DeviceIdentity identify_device(const std::string& name) {
    struct stat device {};
    if (name.empty() || stat(name.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return {};
    return {
        true, device.st_rdev, device.st_ino,
        static_cast<std::int64_t>(device.st_ctim.tv_sec) * 1'000'000'000 + device.st_ctim.tv_nsec};
}

std::unique_ptr<DeviceWait> wait_for_device(const std::string& name,
                                            const DeviceIdentity& last_seen, bool from_now,
                                            std::function<void()> back) {
    if (name.empty()) return nullptr;
    const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0) return nullptr;
    const int stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop < 0) {
        close(inotify);
        return nullptr;
    }
    return std::make_unique<InotifyDeviceWait>(inotify, stop, name, last_seen, from_now,
                                               std::move(back));
}

}  // namespace motor::serial_backend
