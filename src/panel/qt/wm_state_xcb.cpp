/*
 * Reads and writes X11 window manager properties over the xcb connection Qt holds.
 * iconic_by_window_manager looks up the WM_STATE atom and reads the first field of that property.
 * map_next_as_normal reads the existing WM_HINTS, sets the state flag and the initial state to
 * normal, and writes all nine fields back. When the platform is not xcb, both return at once
 * without touching any property.
 */
#include "wm_state.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace motor::panel {
namespace {

constexpr std::uint32_t normal_state = 1;  // WM_STATE's and WM_HINTS' NormalState
constexpr std::uint32_t iconic_state = 3;  // IconicState

// WM_HINTS: nine 32-bit fields; the flags come first, the initial state third.
constexpr std::size_t hints_fields = 9;
// Bit 1 of the WM_HINTS flags marks the initial-state field as valid; without it that field is
// ignored.
constexpr std::uint32_t state_hint_flag = 1u << 1;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Null unless the window system is X11: another platform (offscreen, Wayland) may still answer
// for X11, without a connection.
xcb_connection_t* x11_connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

std::optional<bool> iconic_by_window_manager(QWidget& window) {
    xcb_connection_t* connection = x11_connection();
    if (!connection) return std::nullopt;
    constexpr char name[] = "WM_STATE";
    // only_if_exists is 1, so looking up the atom never creates it.
    const ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;  // no window manager set one yet
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Reads at most two 32-bit fields of type WM_STATE, the state and the icon window; only the
    // state is used.
    const ReplyPtr<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, atom->atom, atom->atom, 0, 2), nullptr),
        &std::free);
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4) {
        return false;  // withdrawn, or not yet managed
    }
    const auto* state = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    // Any state other than IconicState, NormalState included, reads as not iconic.
    return state[0] == iconic_state;
}

void map_next_as_normal(QWidget& window) {
    xcb_connection_t* connection = x11_connection();
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const ReplyPtr<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS,
                                                XCB_ATOM_WM_HINTS, 0, hints_fields),
                               nullptr),
        &std::free);
    // Zero-filled, so a window without WM_HINTS, or with a shorter value, gets zeros in the
    // missing fields.
    std::array<std::uint32_t, hints_fields> hints{};
    if (property && property->format == 32) {
        // The byte length divided by 4 gives the field count, capped at nine: a 36-byte value
        // copies all nine fields, a 12-byte one only the first three.
        const auto length = std::min<std::size_t>(
            static_cast<std::size_t>(xcb_get_property_value_length(property.get())) / 4,
            hints_fields);
        const auto* fields =
            static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
        std::copy_n(fields, length, hints.begin());
    }
    // The other flags and fields are kept; only the state flag and the initial state change.
    hints[0] |= state_hint_flag;
    hints[2] = normal_state;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, hints_fields, hints.data());
}

}  // namespace motor::panel
