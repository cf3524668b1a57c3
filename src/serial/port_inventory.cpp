/*
 * Scans a device directory, its serial/by-id links and an optional port directory to build a
 * PortInventory. A Collector keyed by path merges every name for one device into a single
 * PresentDevice, so devices come out once each and sorted by path. Entries named com1 to com255
 * attach their number to the device they resolve to, or land in `absent` when the target is
 * missing. With ttys_fallback, numbers without an entry fall back to ttyS<n-1> when it is a real
 * UART. find_device, unmapped_adapter and link_command read the result.
 */
#include "port_inventory.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <system_error>

namespace motor {
namespace {

namespace fs = std::filesystem;

// Sizes has_entry to 256 slots, with index 0 unused, and bounds the fallback loop.
constexpr std::int32_t highest_com = 255;

// canonical follows every link and fails when the end is missing, which is how a dangling entry is
// told from a present one.
std::optional<fs::path> existing_target(const fs::path& entry) {
    std::error_code ec;
    fs::path target = fs::canonical(entry, ec);
    if (ec) return std::nullopt;
    return target;
}

bool name_starts_with(const fs::path& path, std::string_view prefix) {
    return path.filename().string().starts_with(prefix);
}

// "com12" -> 12; nullopt for any other name ("com12.lock", "COM3", "com0").
std::optional<std::int32_t> com_number_of(const std::string& name) {
    // "com" alone has nothing to parse. "com256" exceeds highest_com and "com-1" falls below 1, so
    // both give nullopt; "com03" parses as 3.
    if (!name.starts_with("com") || name.size() == 3) return std::nullopt;
    std::int32_t n = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data() + 3, end, n);
    if (error != std::errc() || stop != end || n < 1 || n > highest_com) return std::nullopt;
    return n;
}

// The kernel writes the UART type of every ttyS in sysfs; 0 is PORT_UNKNOWN, a node with no
// UART behind it. Without sysfs, ask the device itself.
bool is_real_uart(const fs::path& device, const fs::path& sys_tty) {
    std::ifstream type_file(sys_tty / device.filename() / "type");
    // The sysfs type is tried first; only when it cannot be read as an integer is the device
    // opened.
    if (int type = 0; type_file >> type) return type != 0;
    // O_NOCTTY keeps the node from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open from waiting on the line.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool uart = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    close(fd);
    return uart;
}

// An error ends the listing quietly, so a missing directory gives an empty list; sorting makes the
// scan order fixed.
std::vector<fs::path> entries_of(const fs::path& dir) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

class Collector {
  public:
    // operator[] creates the entry on first sight, so every name for one path lands in the same
    // record.
    PresentDevice& device(const fs::path& path) {
        PresentDevice& found = devices_[path];
        found.device = path;
        return found;
    }
    bool has(const fs::path& path) const { return devices_.contains(path); }

    // The map's order makes the list sorted by path; the devices are moved out, so take is called
    // once.
    std::vector<PresentDevice> take() {
        std::vector<PresentDevice> list;
        for (auto& [path, device] : devices_) {
            std::sort(device.by_id.begin(), device.by_id.end());
            std::sort(device.com_numbers.begin(), device.com_numbers.end());
            list.push_back(std::move(device));
        }
        return list;
    }

  private:
    std::map<fs::path, PresentDevice> devices_;
};

}  // namespace

// ttys_fallback follows whether the environment set port_dir, not whether port_directory found
// one.
InventoryPlaces InventoryPlaces::of_system(const PortEnvironment& env) {
    InventoryPlaces places;
    places.port_dir = port_directory(env);
    places.ttys_fallback = !env.port_dir;
    return places;
}

// by_id is sorted by take(), so the front is the lowest-sorting name.
fs::path PresentDevice::stable_name() const {
    return by_id.empty() ? device : by_id.front();
}

PortInventory take_port_inventory(const InventoryPlaces& places) {
    Collector found;
    std::error_code ec;
    // Spelled as the by-id and port entries resolve, so each device is found once.
    const fs::path dev = fs::weakly_canonical(places.dev, ec);
    for (const fs::path& node : entries_of(dev)) {
        if (name_starts_with(node, "ttyUSB") || name_starts_with(node, "ttyACM")) {
            found.device(node);
        } else if (name_starts_with(node, "ttyS") && is_real_uart(node, places.sys_tty)) {
            found.device(node);
        }
    }
    // A by-id name whose target was not among the scanned nodes still adds that target as a
    // device.
    for (const fs::path& name : entries_of(dev / "serial" / "by-id")) {
        if (const auto target = existing_target(name)) found.device(*target).by_id.push_back(name);
    }

    PortInventory inventory;
    // Any com entry, present or dangling, marks its number, so the fallback never hands a dangling
    // port's number to a ttyS node.
    std::vector<bool> has_entry(highest_com + 1, false);
    if (places.port_dir) {
        for (const fs::path& entry : entries_of(*places.port_dir)) {
            const auto com = com_number_of(entry.filename().string());
            if (!com) continue;
            has_entry[*com] = true;
            if (const auto target = existing_target(entry)) {
                found.device(*target).com_numbers.push_back(*com);
                continue;
            }
            // read_symlink fails for a non-link, and the entry itself is then recorded. A link
            // ports/com3 to "../x" records ports/../x normalized to x beside ports.
            const fs::path link = fs::read_symlink(entry, ec);
            const fs::path target = ec ? entry : (entry.parent_path() / link).lexically_normal();
            inventory.absent.push_back({*com, entry, target});
        }
    }
    if (places.ttys_fallback) {
        // For example, com=1 maps to ttyS0, but only when ttyS0 was already collected as a real
        // UART and no com1 entry exists.
        for (std::int32_t com = 1; com <= highest_com; ++com) {
            const fs::path uart = dev / ("ttyS" + std::to_string(com - 1));
            if (!has_entry[com] && found.has(uart)) found.device(uart).com_numbers.push_back(com);
        }
    }
    inventory.present = found.take();
    return inventory;
}

// A linear search on the exact path, so `device` must be spelled like the collected paths.
const PresentDevice* find_device(const PortInventory& inventory, const fs::path& device) {
    for (const PresentDevice& present : inventory.present) {
        if (present.device == device) return &present;
    }
    return nullptr;
}

// Returns the first match in path order; a by-id name alone counts as USB, whatever the node is
// called.
const PresentDevice* unmapped_adapter(const PortInventory& inventory) {
    for (const PresentDevice& present : inventory.present) {
        const bool usb = !present.by_id.empty() || name_starts_with(present.device, "ttyUSB") ||
                         name_starts_with(present.device, "ttyACM");
        if (usb && present.com_numbers.empty()) return &present;
    }
    return nullptr;
}

// Stable name /dev/serial/by-id/a, number 3 and directory /p give "ln -sfn /dev/serial/by-id/a
// /p/com3".
std::string link_command(const PresentDevice& device, std::int32_t com_number,
                         const fs::path& port_dir) {
    return "ln -sfn " + device.stable_name().string() + " " +
           (port_dir / ("com" + std::to_string(com_number))).string();
}

}  // namespace motor
