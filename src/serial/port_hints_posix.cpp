/*
 * Builds a port's tooltip hints from a fresh inventory of the machine's serial devices: the stable
 * name of the device the port opens and, for a port without a device, a link command for an unused
 * USB adapter.
 */
#include "port_hints.h"

#include "port_inventory.h"
#include "port_paths.h"

namespace motor {

// com_text goes unused and com_tip stays empty here.
PortHints port_hints(std::int32_t com_number, const std::string&, const std::string& device,
                     PortFailureKind failure) {
    const PortEnvironment env = port_environment();
    const PortInventory inventory = take_port_inventory(InventoryPlaces::of_system(env));
    PortHints hints;
    if (const PresentDevice* present = find_device(inventory, device)) {
        hints.stable_name = present->stable_name().string();
    }
    // Never an on-board UART (often the console): only an adapter that no port uses.
    const auto dir = port_directory(env);
    const PresentDevice* adapter = unmapped_adapter(inventory);
    // With no port directory, no command is suggested.
    if (failure == PortFailureKind::no_device && dir && adapter) {
        hints.link_command = link_command(*adapter, com_number, *dir);
    }
    return hints;
}

}  // namespace motor
