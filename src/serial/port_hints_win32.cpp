/*
 * Fills only com_tip, from the system's current COM port list; the device and failure go unused.
 */
#include "com_port_list.h"
#include "port_hints.h"

namespace motor {

PortHints port_hints(std::int32_t com_number, const std::string& com_text, const std::string&,
                     PortFailureKind) {
    PortHints hints;
    hints.com_tip = com_port_tip(com_text, com_number, list_com_ports());
    return hints;
}

}  // namespace motor
