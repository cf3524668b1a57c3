#include "wide_text.h"

#include "gbk_text.h"

namespace motor::panel::win32 {

// wchar_t is UTF-16 on Windows: the same code units as char16_t.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wide_from_gbk(std::string_view gbk) {
    const std::u16string text = gbk_to_utf16(gbk);
    return {text.begin(), text.end()};
}

std::string gbk_from_wide(std::wstring_view text) {
    return utf16_to_gbk(std::u16string(text.begin(), text.end()));
}

std::wstring wide_from_utf8(std::string_view utf8) {
    return wide_from_gbk(utf8_to_gbk(utf8));
}

}  // namespace motor::panel::win32
