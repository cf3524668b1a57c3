/*
 * Turns Windows error codes, and the UTF-16 text FormatMessageW gives for them, into UTF-8
 * strings.
 */
#include "win32_error_text.h"

#include <array>

namespace motor {

std::string utf8_from_utf16(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // This first call has a null buffer, so it only measures the UTF-8 byte count; zero means the
    // conversion failed.
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), n, nullptr, nullptr);
    return out;
}

std::string system_message_text(std::wstring_view message) {
    // Western messages end in ". \r\n", Chinese ones in "。\r\n".
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
            message.back() == L'.' || message.back() == L'\x3002')) {
        // Repeated, so "Access is denied. \r\n" loses all four trailing characters and ends in
        // "denied".
        message.remove_suffix(1);
    }
    return utf8_from_utf16(message);
}

std::string error_text(DWORD error) {
    std::array<wchar_t, 512> text{};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text.data(), text.size(), nullptr);
    std::string message = "error " + std::to_string(error);
    const std::string said = system_message_text(std::wstring_view(text.data(), length));
    if (!said.empty()) message += ": " + said;
    return message;
}

}  // namespace motor
