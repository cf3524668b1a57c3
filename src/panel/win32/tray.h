#pragma once
// The tray icon on the notification area: put up once at start, removed on the way out, its
// mouse notifications sent to the window as WM_APP_TRAY; and the popup menu at the pointer.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace motor::panel::win32 {

class Tray {
  public:
    // Notifications reach the window as callback_message, the mouse message in the lParam.
    Tray(HWND window, UINT callback_message)
        : window_(window), callback_message_(callback_message) {}
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Adds the icon, or replaces the picture and tip of the one that is up. The tip is used as it
    // is given, up to what the notification area holds.
    void set_tray_icon(std::span<const std::uint8_t> ico, std::string_view gbk_tip);
    // Removes the icon; nothing when there is none.
    void remove_tray_icon();
    bool has_icon() const { return shown_; }

  private:
    HWND window_;
    UINT callback_message_;
    HICON icon_ = nullptr;
    bool shown_ = false;
};

// A picture from icon data in the icon file format (its first image); nullptr when unreadable.
HICON icon_from_ico(std::span<const std::uint8_t> ico);

// Shows the items of the window's first menu as a popup with its top-right corner 5 pixels up
// and left of the pointer, chosen with the left button only; returns the chosen item's command
// id when one was chosen.
std::optional<UINT> show_tray_menu(HWND window, HMENU menu);

}  // namespace motor::panel::win32
