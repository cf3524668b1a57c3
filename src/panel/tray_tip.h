#pragma once
// The tray icon's tip as the notification area takes it.

#include <string_view>

namespace motor::panel {

// The tip the creation handler puts up with the icon, UTF-8.
inline constexpr std::string_view tray_tip = "电机增量控制程序";

// The first 62 bytes of a GBK tip, never half a double-byte character.
std::string_view tray_tip_bytes(std::string_view gbk_tip);

}  // namespace motor::panel
