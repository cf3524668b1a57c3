#pragma once
// The devices behind COM numbers where the system numbers its ports itself (Windows): what the
// system calls each one, whether it is plugged in, whether it is a Bluetooth link. The texts
// built from such a list are OS-independent, so they are tested from tables anywhere; the list
// itself comes from the system (com_port_list.h).

#include <cstdint>
#include <string>
#include <vector>

namespace motor {

struct ComPortDevice {
    std::int32_t com_number = 0;
    std::string name;  // the system's name for it, UTF-8 ("USB-SERIAL CH340 (COM5)"); may be empty
    bool present = true;     // plugged in now; false: known to the system, but away
    bool bluetooth = false;  // a Bluetooth serial link: opening it first connects, for seconds
};

// One entry per number, ascending; for a number listed twice the present entry wins, and a
// name fills in where the other had none.
std::vector<ComPortDevice> merged_port_list(std::vector<ComPortDevice> devices);

// The entry for COMn, or null.
const ComPortDevice* find_com_port(const std::vector<ComPortDevice>& ports, std::int32_t n);

// The numbers whose device is plugged in now, ascending.
std::vector<std::int32_t> numbers_with_device(const std::vector<ComPortDevice>& ports);

// The COM label's tooltip, UTF-8: "COM5 = USB-SERIAL CH340 (COM5)", marked when it is a
// Bluetooth link or unplugged; for a number without a device, that it has none and which numbers
// have one. `com_text` is what the label shows after "COM".
std::string com_port_tip(const std::string& com_text, std::int32_t com_number,
                         const std::vector<ComPortDevice>& ports);

// One line of `motorctl ports`: "COM5    \\.\COM5  USB-SERIAL CH340 (COM5)", with
// "  [Bluetooth]" and "  [not plugged in]" where they hold.
std::string port_list_line(const ComPortDevice& port);

}  // namespace motor
