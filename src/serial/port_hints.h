#pragma once
// What the machine's present devices add to a port's tooltips: the stable name of the device a
// port stands for, and for a port without a device the command that links an adapter no port
// uses yet. Empty where the system offers neither (Windows names its ports itself).

#include <cstdint>
#include <string>

#include "port_failure.h"

namespace motor {

struct PortHints {
    std::string stable_name;   // e.g. /dev/serial/by-id/usb-…, when `device` has one
    std::string link_command;  // e.g. ln -sfn /dev/serial/by-id/usb-… ~/.config/…/com3
};

PortHints port_hints(std::int32_t com_number, const std::string& device, PortFailureKind failure);

}  // namespace motor
