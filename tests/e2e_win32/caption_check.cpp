// Builds the panel's window as motor-panel.exe builds it, at the display's DPI (the prefix's
// LogPixels under Wine), hidden and without the panel logic, so no port is opened. Into the
// labels and boxes that the panel writes while it runs goes the widest text it writes there;
// then every caption is measured in its control's own font, which only this process can select:
//
//   "id room_width room_height need_width need_height"
//
// one line per control with a caption: the room the control gives its caption and what the
// caption takes. A push button breaks a wide caption into lines, so its need is the wrapped
// text's. The first line is "dpi client_width client_height" of the window.
//
//   caption_check --moved-to DPI   the same, after the window was told it moved to a display
//                                  of that DPI (WM_DPICHANGED, as Windows 10 and 11 send it)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

#include "gbk_text.h"
#include "ignored_panel_events.h"
#include "main_window.h"
#include "port_selection.h"

namespace {

using motor::Control;

// Handlers that do nothing: this program looks at the window, it does not run the panel.
class NoPanel final : public motor::panel::IgnoredPanelEvents {};

std::wstring class_of(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK print_caption(HWND control, LPARAM) {
    wchar_t text[256]{};
    const int length = GetWindowTextW(control, text, 256);
    if (length == 0) return TRUE;
    RECT client{};
    GetClientRect(control, &client);
    int room_width = client.right, room_height = client.bottom;
    const std::wstring cls = class_of(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const bool button = _wcsicmp(cls.c_str(), L"Button") == 0;
    const bool push_button = button && (style & BS_TYPEMASK) != BS_GROUPBOX;
    if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
        const LRESULT margins = SendMessageW(control, EM_GETMARGINS, 0, 0);
        room_width -= LOWORD(margins) + HIWORD(margins);
    }
    if (push_button) {  // the raised edge and the focus rectangle inside it
        const int inset = 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
        room_width -= inset;
        room_height -= inset;
    }
    HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT need{0, 0, room_width, 0};
    if (push_button) {
        DrawTextW(dc, text, length, &need, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    } else {
        SIZE extent{};
        GetTextExtentPoint32W(dc, text, length, &extent);
        need = {0, 0, extent.cx, extent.cy};
        if (button) room_width -= 2 * extent.cy;  // a group box's title sits in from its frame
    }
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    std::printf("%d %d %d %ld %ld\n", GetDlgCtrlID(control), room_width, room_height, need.right,
                need.bottom);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    motor::panel::win32::MainWindow window(GetModuleHandleW(nullptr));
    NoPanel panel;
    if (!window.create_window(panel)) return 1;
    // The widest texts the panel writes while it runs: the highest port, and its failure.
    window.set_text(Control::标签_COM, motor::port_label_text("255"));
    window.set_text(Control::标签_端口选择, motor::port_status_text("255", false));
    window.set_text(Control::编辑框_通读地址, "FFFFFF");
    window.set_text(Control::编辑框_目标地址, "FFFFFF");
    window.set_text(Control::编辑框_实际位置, "255");
    window.set_text(Control::编辑框_目标位置, "255");

    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (argc == 3 && std::wcscmp(argv[1], L"--moved-to") == 0) {
        dpi = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
        RECT suggested{};
        GetWindowRect(window.handle(), &suggested);
        SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
    }
    RECT client{};
    GetClientRect(window.handle(), &client);
    std::printf("%d %ld %ld\n", dpi, client.right, client.bottom);
    EnumChildWindows(window.handle(), print_caption, 0);
    std::fflush(stdout);
    window.destroy_window();
    return 0;
}
