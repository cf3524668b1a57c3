#include "main_window.h"

#include "window_description.h"

namespace motor::panel::win32 {

// The whole box, frame included, is repainted in the new colour.
void MainWindow::set_background(Control c, Colour colour) {
    const auto i = static_cast<std::size_t>(c);
    if (!control(c)) return;
    backgrounds_[i] = colour;
    if (background_brushes_[i]) DeleteObject(background_brushes_[i]);
    background_brushes_[i] = CreateSolidBrush(
        colour == DEFAULT_COLOUR ? GetSysColor(COLOR_BTNFACE) : static_cast<COLORREF>(colour));
    RedrawWindow(control(c), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

// Labels and group boxes: black text without a background of its own over the window's
// colour. Edit boxes: black text on their own background colour.
LRESULT MainWindow::on_control_colour(HWND hwnd, HDC dc) {
    const std::optional<Control> name = name_of(hwnd);
    if (!name) return 0;
    const Unit& unit = unit_of(*name);
    if (unit.kind == UnitKind::edit_box) {
        const auto i = static_cast<std::size_t>(*name);
        const Colour colour = backgrounds_[i];
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, colour == DEFAULT_COLOUR ? GetSysColor(COLOR_BTNFACE) : colour);
        return reinterpret_cast<LRESULT>(background_brushes_[i]);
    }
    if (unit.kind == UnitKind::label || unit.kind == UnitKind::group_box) {
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(window_brush_);
    }
    return 0;
}
}  // namespace motor::panel::win32
