#include "port_hints.h"

namespace motor {

PortHints port_hints(std::int32_t, const std::string&, PortFailureKind) {
    return {};
}

}  // namespace motor
