/*
 * Works out DPI values and window sizes for a program that scales itself. Functions found only on
 * newer Windows are looked up in user32 at run time; without them the frame is measured at the
 * system DPI and scaled in proportion, and a window's DPI falls back to the system DPI.
 * scaled_outer_size takes the 96-DPI frame off the 96-DPI outer size, scales the client area left,
 * then adds the frame measured at the target DPI.
 */
#include "dpi_scale.h"

namespace motor::panel::win32 {
namespace {

// Windows 10 (1607) measures a frame for any DPI; older systems only for the system DPI. Looked
// up at run time: the program starts on Windows 7.
using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using DpiForWindow = UINT(WINAPI*)(HWND);

template <typename Function>
Function user32_function(const char* name) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const FARPROC found = user32 ? GetProcAddress(user32, name) : nullptr;
    // A missing module or name gives a null function, which callers test before calling.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

AdjustForDpi adjust_for_dpi() {
    // Looked up once, on the first call.
    static const auto function = user32_function<AdjustForDpi>("AdjustWindowRectExForDpi");
    return function;
}

// The frame's thickness on each side (left and top negative) at a DPI.
RECT frame_at(int dpi, DWORD style, DWORD ex_style, bool menu) {
    RECT frame{};
    if (const AdjustForDpi adjust = adjust_for_dpi()) {
        adjust(&frame, style, menu, ex_style, static_cast<UINT>(dpi));
        return frame;
    }
    AdjustWindowRectEx(&frame, style, menu, ex_style);
    const int system = system_dpi();
    if (dpi != system) {
        // For example, a left edge of -8 at a system DPI of 96 becomes -12 at 144.
        frame = {MulDiv(frame.left, dpi, system), MulDiv(frame.top, dpi, system),
                 MulDiv(frame.right, dpi, system), MulDiv(frame.bottom, dpi, system)};
    }
    return frame;
}

}  // namespace

int system_dpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int read = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen) ReleaseDC(nullptr, screen);
        // A missing screen DC or a non-positive reading gives 96.
        return read > 0 ? read : 96;
    }();
    return dpi;
}

int window_dpi(HWND window) {
    static const auto dpi_for_window = user32_function<DpiForWindow>("GetDpiForWindow");
    const UINT dpi = dpi_for_window && window ? dpi_for_window(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : system_dpi();
}

SIZE scaled_outer_size(SIZE outer_96, DWORD style, DWORD ex_style, bool menu,
                       const DpiScale& scale) {
    const RECT frame_96 = frame_at(96, style, ex_style, menu);
    const RECT frame = frame_at(scale.dpi(), style, ex_style, menu);
    const int client_width = outer_96.cx - (frame_96.right - frame_96.left);
    const int client_height = outer_96.cy - (frame_96.bottom - frame_96.top);
    // For example, an outer width of 400 with a 16-pixel frame leaves a client width of 384, which
    // becomes 576 at 144 DPI, plus that DPI's frame.
    return {scale(client_width) + (frame.right - frame.left),
            scale(client_height) + (frame.bottom - frame.top)};
}

}  // namespace motor::panel::win32
