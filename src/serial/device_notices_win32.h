#pragma once
// Hears the system's device-change notices on a thread of its own, which sleeps in its message
// loop between them: COM ports that arrive or go (the COM-port interface class), the device tree
// changing (DBT_DEVNODES_CHANGED, broadcast to every top-level window), and, for an open port,
// the system asking to remove its device or reporting it removed. The notices come to a hidden
// top-level window, which the serial layer owns, so a front end has nothing to forward.

#include <windows.h>

#include <functional>
#include <memory>
#include <thread>

namespace motor::serial_backend {

// The window class of the hidden window, for a test that posts WM_DEVICECHANGE to it.
inline constexpr wchar_t device_notices_class[] = L"motor-panel device notices";

enum class DeviceNotice {
    ports_changed,    // some COM port came or went, or the device tree changed
    handle_removing,  // the system asks to remove the device of the handle: close it now
    handle_removed,   // the device of the handle is gone
};

class DeviceNotices {
  public:
    // Null when the thread or its window could not be made. `device`, when given, is the open
    // handle whose removal notices are wanted. `heard` runs on the notices' thread.
    static std::unique_ptr<DeviceNotices> start(HANDLE device,
                                                std::function<void(DeviceNotice)> heard);
    ~DeviceNotices();  // ends the thread; `heard` is not called any more once it returns
    DeviceNotices(const DeviceNotices&) = delete;
    DeviceNotices& operator=(const DeviceNotices&) = delete;

    struct State;

  private:
    explicit DeviceNotices(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace motor::serial_backend
