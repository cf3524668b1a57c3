// Reads and nudges a top-level window from another Windows program in the same prefix:
//
//   window_probe TITLE              "left top right bottom screen_width screen_height visible
//                                   iconic" from GetWindowRect, the primary display,
//                                   IsWindowVisible and IsIconic
//   window_probe --focus TITLE      the control id of the window's control with the keyboard focus
//                                   (0 when none has it)
//   window_probe --foreground TITLE 1 when the window is Windows' foreground window (the one
//                                   keys go to), else 0
//   window_probe --close TITLE      posts a close request, as the close box does
//   window_probe --tray-left TITLE  posts the tray icon's notification of a left click (button
//   window_probe --tray-right TITLE down, then up), as the notification area does: on the
//                                   program's callback message, WM_APP + 2, for icon 1
//   window_probe --tooltip TITLE    "1 width height" when a tooltip of the window's program is
//                                   shown, else "0"
//   window_probe --tray-forget TITLE removes the window's tray icon 1 from the notification
//                                   area, as a restarted Explorer has forgotten it
//   window_probe --taskbar-created TITLE broadcasts "TaskbarCreated", as a new taskbar does
//   window_probe --device-change TITLE  posts "the device tree changed" (WM_DEVICECHANGE,
//                                   DBT_DEVNODES_CHANGED), as Windows broadcasts it, to the
//                                   hidden windows where the program's serial layer hears it
//   window_probe --text ID TITLE    the text of the window's control ID, in UTF-8
//
// Exit code 1 when no window has that title.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr UINT tray_callback_message = WM_APP + 2;  // as motor-panel.exe registers its icon
constexpr UINT devnodes_changed = 0x0007;           // DBT_DEVNODES_CHANGED
constexpr wchar_t device_notices_class[] = L"motor-panel device notices";

// Posts the device change to every device-notices window of the process that owns `window`;
// how many there were.
int post_device_change(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    int posted = 0;
    for (HWND at = nullptr; (at = FindWindowExW(nullptr, at, device_notices_class, nullptr));) {
        DWORD owner = 0;
        GetWindowThreadProcessId(at, &owner);
        if (owner == process && PostMessageW(at, WM_DEVICECHANGE, devnodes_changed, 0)) ++posted;
    }
    return posted;
}

int print_text(HWND control) {
    if (!control) return 1;
    wchar_t text[512] = {};
    SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    char utf8[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
    return 0;
}

bool post_click(HWND window, UINT down, UINT up) {
    return PostMessageW(window, tray_callback_message, 1, down) &&
           PostMessageW(window, tray_callback_message, 1, up);
}

std::wstring class_of(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return name;
}

struct TooltipSearch {
    DWORD process = 0;
    RECT shown{};
    bool found = false;
};

BOOL CALLBACK find_shown_tooltip(HWND window, LPARAM l) {
    auto* search = reinterpret_cast<TooltipSearch*>(l);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window) &&
        _wcsicmp(class_of(window).c_str(), L"tooltips_class32") == 0) {
        GetWindowRect(window, &search->shown);
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 4) return 2;
    HWND window = FindWindowW(nullptr, argv[argc - 1]);
    if (!window) return 1;
    if (argc == 4) {
        if (std::wcscmp(argv[1], L"--text") != 0) return 2;
        return print_text(GetDlgItem(window, static_cast<int>(std::wcstol(argv[2], nullptr, 10))));
    }
    if (argc == 3) {
        const wchar_t* action = argv[1];
        bool posted = false;
        if (std::wcscmp(action, L"--focus") == 0) {
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui)) return 1;
            std::printf("%d\n", gui.hwndFocus ? GetDlgCtrlID(gui.hwndFocus) : 0);
            return 0;
        }
        if (std::wcscmp(action, L"--foreground") == 0) {
            std::printf("%d\n", GetForegroundWindow() == window ? 1 : 0);
            return 0;
        }
        if (std::wcscmp(action, L"--tooltip") == 0) {
            TooltipSearch search;
            GetWindowThreadProcessId(window, &search.process);
            EnumWindows(find_shown_tooltip, reinterpret_cast<LPARAM>(&search));
            if (!search.found) {
                std::printf("0\n");
            } else {
                std::printf("1 %ld %ld\n", search.shown.right - search.shown.left,
                            search.shown.bottom - search.shown.top);
            }
            return 0;
        }
        if (std::wcscmp(action, L"--tray-forget") == 0) {
            NOTIFYICONDATAW icon{};
            icon.cbSize = sizeof icon;
            icon.hWnd = window;
            icon.uID = 1;
            return Shell_NotifyIconW(NIM_DELETE, &icon) ? 0 : 2;
        }
        if (std::wcscmp(action, L"--taskbar-created") == 0) {
            const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
            return message && PostMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 2;
        }
        if (std::wcscmp(action, L"--close") == 0) posted = PostMessageW(window, WM_CLOSE, 0, 0);
        if (std::wcscmp(action, L"--device-change") == 0) posted = post_device_change(window) > 0;
        if (std::wcscmp(action, L"--tray-left") == 0) {
            posted = post_click(window, WM_LBUTTONDOWN, WM_LBUTTONUP);
        }
        if (std::wcscmp(action, L"--tray-right") == 0) {
            posted = post_click(window, WM_RBUTTONDOWN, WM_RBUTTONUP);
        }
        return posted ? 0 : 2;
    }
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return 1;
    std::printf("%ld %ld %ld %ld %d %d %d %d\n", rect.left, rect.top, rect.right, rect.bottom,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0);
    return 0;
}
