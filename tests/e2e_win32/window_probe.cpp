// Reads a top-level window the way a Windows program reads its own: window_probe TITLE prints
// "left top right bottom screen_width screen_height visible iconic" from GetWindowRect, the
// primary display, IsWindowVisible and IsIconic, or nothing and exit code 1 when no window has
// that title.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    HWND window = FindWindowW(nullptr, argv[1]);
    RECT rect{};
    if (!window || !GetWindowRect(window, &rect)) return 1;
    std::printf("%ld %ld %ld %ld %d %d %d %d\n", rect.left, rect.top, rect.right, rect.bottom,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0);
    return 0;
}
