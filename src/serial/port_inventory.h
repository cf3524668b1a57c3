#pragma once
// Which serial devices this machine has now, and which COM number leads to each: USB adapters
// (ttyUSB*, ttyACM*, and whatever /dev/serial/by-id names), on-board UARTs (ttyS* where the
// kernel found a real UART; most ttyS* nodes have none behind them), and the devices the port
// directory links. Port entries whose device is absent are listed too: an unplugged adapter.
// Linux only. The places are parameters so that tests point it at a tree of their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "port_paths.h"

namespace motor {

struct InventoryPlaces {
    std::filesystem::path dev = "/dev";
    std::filesystem::path sys_tty = "/sys/class/tty";  // the kernel's view of each UART
    // Where the comN entries lie; none: no entries.
    std::optional<std::filesystem::path> port_dir;
    // COMn without an entry is /dev/ttyS<n-1> (not so under MOTOR_PANEL_PORT_DIR).
    bool ttys_fallback = true;

    // The machine's own places, with the port directory the environment gives.
    static InventoryPlaces of_system(const PortEnvironment& env);
};

struct PresentDevice {
    std::filesystem::path device;              // "/dev/ttyUSB0"
    std::vector<std::filesystem::path> by_id;  // stable names that lead to it, sorted
    std::vector<std::int32_t> com_numbers;     // the COM numbers that open it, ascending

    // The name to link a port entry to: the first by-id name, which survives re-plugging and
    // the order adapters are found in, else the device itself.
    std::filesystem::path stable_name() const;
};

struct AbsentMapping {
    std::int32_t com_number = 0;
    std::filesystem::path entry;   // ".../motor-panel/ports/com3"
    std::filesystem::path target;  // where it leads, which is not there
};

struct PortInventory {
    std::vector<PresentDevice> present;  // by device path
    std::vector<AbsentMapping> absent;   // by COM number
};

PortInventory take_port_inventory(const InventoryPlaces& places);

// The entry for `device` (a resolved path), or null when it is not present.
const PresentDevice* find_device(const PortInventory& inventory,
                                 const std::filesystem::path& device);

// The first USB adapter (ttyUSB, ttyACM or one with a by-id name) that no COM number opens: the
// one to suggest linking when a port has no device. On-board UARTs are never suggested; the
// first of them is often the machine's console.
const PresentDevice* unmapped_adapter(const PortInventory& inventory);

// The command that makes COMn open `device` by its stable name:
// "ln -sfn /dev/serial/by-id/usb-FTDI_…-port0 /home/alice/.config/motor-panel/ports/com3".
std::string link_command(const PresentDevice& device, std::int32_t com_number,
                         const std::filesystem::path& port_dir);

}  // namespace motor
