#include "win32_port_failure.h"

#include "win32_error_text.h"

namespace motor {
namespace {

// ERROR_NO_SUCH_DEVICE, which mingw-w64's headers lack.
constexpr DWORD no_such_device = 433;

}  // namespace

bool means_device_gone(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:  // the port's name went with its device
        case ERROR_BAD_UNIT:
        case ERROR_NOT_READY:    // Wine, after the far end hung up
        case ERROR_BAD_COMMAND:  // USB serial drivers after a surprise removal
        case ERROR_GEN_FAILURE:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_BROKEN_PIPE:
        case no_such_device:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
            return true;
        default:
            return false;
    }
}

PortFailureKind open_error_kind(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
        case no_such_device:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
            return PortFailureKind::no_device;
        case ERROR_ACCESS_DENIED:  // what Windows answers for a port that another handle holds
        case ERROR_SHARING_VIOLATION:
            return PortFailureKind::busy;
        default:
            return PortFailureKind::other;
    }
}

PortFailureKind line_error_kind(DWORD error) {
    // The device vanished between the open and its set-up.
    if (means_device_gone(error)) return PortFailureKind::lost;
    // What was opened knows nothing of serial lines (under Wine: a port mapped to nothing).
    if (error == ERROR_INVALID_FUNCTION) return PortFailureKind::not_a_terminal;
    return PortFailureKind::settings_refused;
}

PortFailure open_failure(DWORD error, const std::string& path,
                         const std::vector<std::int32_t>& ports_with_device) {
    PortFailure failure;
    failure.kind = open_error_kind(error);
    failure.device = path;
    failure.detail = error_text(error);
    if (failure.kind == PortFailureKind::busy) failure.holder_unknowable = true;
    if (failure.kind == PortFailureKind::no_device) failure.ports_with_device = ports_with_device;
    return failure;
}

PortFailure line_failure(DWORD error, const std::string& path) {
    PortFailure failure;
    failure.kind =
        error == ERROR_SUCCESS ? PortFailureKind::settings_refused : line_error_kind(error);
    failure.device = path;
    failure.detail = error == ERROR_SUCCESS ? "line settings not supported" : error_text(error);
    return failure;
}

}  // namespace motor
