#pragma once
// The window's texts at the Win32 boundary: the system's texts are GBK bytes, the controls hold
// UTF-16; the description's captions are UTF-8 in the source.

#include <string>
#include <string_view>

namespace motor::panel::win32 {

std::wstring wide_from_gbk(std::string_view gbk);
std::string gbk_from_wide(std::wstring_view text);
std::wstring wide_from_utf8(std::string_view utf8);

}  // namespace motor::panel::win32
