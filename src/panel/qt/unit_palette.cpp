/*
 * Turns description colours into Qt colours and palettes. to_qcolor unpacks a 0x00BBGGRR value,
 * and system_palette copies the application palette with every role marked as set. unit_palette
 * starts from that palette and sets the background role, plus the text role when one is given,
 * according to the unit's kind.
 */
#include "unit_palette.h"

#include <QApplication>

namespace motor::panel {

QColor to_qcolor(Colour colour) {
    if (colour == DEFAULT_COLOUR) return QApplication::palette().color(QPalette::Button);
    // Red is the low byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QPalette system_palette() {
    QPalette palette = QApplication::palette();
    // An all-ones resolve mask marks every role as set, so a widget given this palette takes no
    // role from its parent.
    palette.setResolveMask(~QPalette::ResolveMask{0});
    return palette;
}

QPalette unit_palette(const Unit& unit) {
    QPalette palette = system_palette();
    switch (unit.kind) {
        case UnitKind::window:
        case UnitKind::label:
        case UnitKind::group_box:
            // The background is always set; when it is DEFAULT_COLOUR it comes out as the system's
            // button face.
            palette.setColor(QPalette::Window, to_qcolor(unit.background));
            if (unit.text_colour != DEFAULT_COLOUR) {
                palette.setColor(QPalette::WindowText, to_qcolor(unit.text_colour));
            }
            break;
        case UnitKind::edit_box:
            palette.setColor(QPalette::Base, to_qcolor(unit.background));
            if (unit.text_colour != DEFAULT_COLOUR) {
                palette.setColor(QPalette::Text, to_qcolor(unit.text_colour));
            }
            break;
        default:
            break;
    }
    return palette;
}

}  // namespace motor::panel
