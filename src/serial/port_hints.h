#pragma once
// What the machine's present devices add to a port's tooltips: the stable name of the device a
// port stands for, and for a port without a device the command that links an adapter no port
// uses yet. Where the system names its ports itself (Windows), the COM label's whole tooltip
// instead: the device the system has under that number.

#include <cstdint>
#include <string>

#include "port_failure.h"

namespace motor {

struct PortHints {
    std::string stable_name;   // e.g. /dev/serial/by-id/usb-…, when `device` has one
    std::string link_command;  // e.g. ln -sfn /dev/serial/by-id/usb-… ~/.config/…/com3
    std::string com_tip;       // e.g. COM5 = USB-SERIAL CH340 (COM5); empty on Linux
};

// `com_text` is what the COM label shows after "COM".
PortHints port_hints(std::int32_t com_number, const std::string& com_text,
                     const std::string& device, PortFailureKind failure);

}  // namespace motor
