#pragma once
// The window at the system's DPI. The description's pixels are those of 96 DPI; the program
// declares itself DPI aware and scales rectangles, fonts and its outer size by DPI / 96 itself,
// in the proportion Windows would bitmap-stretch a program that declares nothing, but crisp.

#include <windows.h>

#include "window_description.h"

namespace motor::panel::win32 {

class DpiScale {
  public:
    explicit DpiScale(int dpi) : dpi_(dpi) {}
    int dpi() const { return dpi_; }

    int operator()(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    // Edges are scaled, not sizes, so that neighbours that touch at 96 DPI still touch.
    RECT rect(const Geometry& g) const {
        return {(*this)(g.left), (*this)(g.top), (*this)(g.left + g.width),
                (*this)(g.top + g.height)};
    }

  private:
    int dpi_;
};

// The system DPI (the primary display's when the program started; 96 when unreadable).
int system_dpi();

// The DPI of the display the window is on (Windows 10 1607 on, for a program aware of each
// display's DPI); the system DPI where Windows does not tell.
int window_dpi(HWND window);

// The outer size of a window with this frame (style, extended style, with or without a menu bar)
// whose outer size at 96 DPI is `outer_96`: its client area at 96 DPI scaled, plus the frame
// at the given DPI as the window system measures it. Exactly `outer_96` at 96 DPI.
SIZE scaled_outer_size(SIZE outer_96, DWORD style, DWORD ex_style, bool menu,
                       const DpiScale& scale);

}  // namespace motor::panel::win32
