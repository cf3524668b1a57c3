#pragma once
// The COM ports this Windows machine knows: from the device manager's records (SetupAPI: the
// name, whether it is plugged in, whether it is a Bluetooth link), completed by the DOS device
// names the system has now, which also cover ports that no driver records (Wine's ports).

#include <cstdint>
#include <vector>

#include "com_port_devices.h"

namespace motor {

std::vector<ComPortDevice> list_com_ports();

// Whether the system has the name COMn now, i.e. its device is there.
bool com_port_present(std::int32_t com_number);

}  // namespace motor
