#pragma once
// The system's own words for an error code, as UTF-8. FormatMessageA would give them in the
// ANSI code page (936 on Chinese Windows), which reads as garbage once taken for UTF-8; the
// UTF-16 text converts exactly.

#include <windows.h>

#include <string>
#include <string_view>

namespace motor {

std::string utf8_from_utf16(std::wstring_view text);

// A message as FormatMessageW gives it, without its line end and closing full stop.
std::string system_message_text(std::wstring_view message);

// "error 2: 系统找不到指定的文件" (the system's language), "error 2" when it has no text.
std::string error_text(DWORD error);

}  // namespace motor
