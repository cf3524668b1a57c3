#include "key_repeat.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The C header names a field "explicit", a keyword in C++.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdint>
#include <cstdlib>

namespace motor::panel {

bool request_detectable_auto_repeat() {
    // Another platform (offscreen, Wayland) may still answer for X11, without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    // The extension is announced on the connection before its requests; Qt has announced it
    // for its own keyboard handling already, and a second announcement changes nothing.
    std::free(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr);
    const bool set = reply && (reply->value & flag) != 0;
    std::free(reply);
    return set;
}

}  // namespace motor::panel
