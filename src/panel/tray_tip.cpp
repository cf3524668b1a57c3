/*
 * Cuts a GBK tip to at most 62 bytes without splitting a double-byte character.
 */
#include "tray_tip.h"

#include <cstddef>

namespace motor::panel {
namespace {

constexpr std::size_t tip_limit = 62;

}  // namespace

std::string_view tray_tip_bytes(std::string_view tip) {
    if (tip.size() <= tip_limit) return tip;
    std::size_t end = 0;
    while (end < tip.size()) {
        // A byte of 0x80 or above starts a two-byte character: after 61 single bytes, such a lead
        // byte would reach 63, so the cut falls at 61.
        const std::size_t len = static_cast<unsigned char>(tip[end]) >= 0x80 ? 2 : 1;
        if (end + len > tip_limit) break;
        end += len;
    }
    return tip.substr(0, end);
}

}  // namespace motor::panel
