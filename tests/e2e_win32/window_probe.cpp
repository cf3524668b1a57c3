// Reads a top-level window the way a Windows program reads its own: window_probe TITLE prints
// "left top right bottom screen_width screen_height visible iconic" from GetWindowRect, the
// primary display, IsWindowVisible and IsIconic; window_probe --close TITLE posts the window a
// close request, as its close box does. Exit code 1 when no window has that title.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const bool close = argc == 3 && std::wcscmp(argv[1], L"--close") == 0;
    if (argc != 2 && !close) return 2;
    HWND window = FindWindowW(nullptr, argv[argc - 1]);
    if (!window) return 1;
    if (close) return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return 1;
    std::printf("%ld %ld %ld %ld %d %d %d %d\n", rect.left, rect.top, rect.right, rect.bottom,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0);
    return 0;
}
