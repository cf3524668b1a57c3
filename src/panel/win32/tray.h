#pragma once
// The tray icon on the notification area: put up once at start, removed on the way out, its
// mouse notifications sent to the window as WM_APP_TRAY; and the popup menu at the pointer.
// The icon outlives the taskbar: when Explorer restarts it has forgotten every icon, and when
// the program starts before the taskbar exists (at log-on) the first add fails. Either way the
// icon is added again, so that a window hidden in the tray can always be reached.

#include <windows.h>

#include <shellapi.h>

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

    // A new taskbar was announced ("TaskbarCreated"), or the retry timer ticked: the icon that
    // should be up is added again. While that fails, the retry timer runs. True when it is up.
    bool add_again();
    // The window's timer that retries a failed add (WM_TIMER with this id goes to add_again).
    static constexpr UINT_PTR retry_timer_id = 0x7E00;

  private:
    bool add();

    HWND window_;
    UINT callback_message_;
    HICON icon_ = nullptr;
    NOTIFYICONDATAW data_{};  // the icon as last set, to add it again
    bool wanted_ = false;     // set, and not removed since
    bool shown_ = false;      // the notification area has it
};

// A picture from icon data in the icon file format (its first image); nullptr when unreadable.
HICON icon_from_ico(std::span<const std::uint8_t> ico);

// Shows the items of the window's first menu as a popup with its top-right corner 5 pixels up
// and left of the pointer, chosen with the left button only; returns the chosen item's command
// id when one was chosen.
std::optional<UINT> show_tray_menu(HWND window, HMENU menu);

}  // namespace motor::panel::win32
