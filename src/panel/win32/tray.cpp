#include "tray.h"

#include <shellapi.h>

#include <algorithm>
#include <string>

#include "wide_text.h"

namespace motor::panel::win32 {
namespace {

constexpr UINT tray_icon_id = 1;

std::uint32_t little_endian_32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

HICON icon_from_ico(std::span<const std::uint8_t> ico) {
    // Header (6 bytes), then the directory entries (16 bytes): size at 8, offset at 12.
    if (ico.size() < 22) return nullptr;
    const std::uint32_t size = little_endian_32(&ico[6 + 8]);
    const std::uint32_t offset = little_endian_32(&ico[6 + 12]);
    if (offset > ico.size() || size > ico.size() - offset) return nullptr;
    return CreateIconFromResourceEx(const_cast<PBYTE>(ico.data() + offset), size, TRUE, 0x00030000,
                                    ico[6], ico[7], LR_DEFAULTCOLOR);
}

Tray::~Tray() {
    remove_tray_icon();
    if (icon_) DestroyIcon(icon_);
}

void Tray::set_tray_icon(std::span<const std::uint8_t> ico, std::string_view gbk_tip) {
    HICON old = icon_;
    icon_ = icon_from_ico(ico);
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = tray_icon_id;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = callback_message_;
    data.hIcon = icon_;
    const std::wstring tip = wide_from_gbk(gbk_tip);
    const std::size_t length = std::min(tip.size(), std::size(data.szTip) - 1);
    std::copy_n(tip.begin(), length, data.szTip);
    data_ = data;
    wanted_ = true;
    if (shown_ && Shell_NotifyIconW(NIM_MODIFY, &data_)) {
        if (old) DestroyIcon(old);
        return;
    }
    add();
    if (old) DestroyIcon(old);
}

bool Tray::add_again() {
    return wanted_ && add();
}

// Adds the icon; one that is still there (a taskbar that only announced itself again) is
// taken as it is. Until one of the two succeeds, the retry timer runs.
bool Tray::add() {
    shown_ = Shell_NotifyIconW(NIM_ADD, &data_) || Shell_NotifyIconW(NIM_MODIFY, &data_);
    if (shown_) {
        KillTimer(window_, retry_timer_id);
    } else {
        SetTimer(window_, retry_timer_id, 2000, nullptr);
    }
    return shown_;
}

void Tray::remove_tray_icon() {
    wanted_ = false;
    KillTimer(window_, retry_timer_id);
    if (!shown_) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = tray_icon_id;
    Shell_NotifyIconW(NIM_DELETE, &data);
    shown_ = false;
}

std::optional<UINT> show_tray_menu(HWND window, HMENU menu) {
    HMENU popup = CreatePopupMenu();
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t caption[64]{};
        GetMenuStringW(menu, static_cast<UINT>(i), caption, 64, MF_BYPOSITION);
        AppendMenuW(popup, MF_STRING, GetMenuItemID(menu, i), caption);
    }
    POINT pointer{};
    GetCursorPos(&pointer);
    // The popup closes on a click elsewhere only when its window is the foreground window.
    SetForegroundWindow(window);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(popup, TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD,
                       pointer.x - 5, pointer.y - 5, 0, window, nullptr));
    // The empty message lets the popup's end settle before anything else runs.
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(popup);
    if (chosen == 0) return std::nullopt;
    return chosen;
}

}  // namespace motor::panel::win32
