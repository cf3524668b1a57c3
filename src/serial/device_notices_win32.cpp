/*
 * Runs a hidden top-level window on a thread of its own and turns the WM_DEVICECHANGE messages it
 * receives into DeviceNotice values passed to `heard`. start() fills a State, launches run() on
 * the new thread, and blocks on a manual-reset event until the window exists or has failed. run()
 * registers the window class, creates the window with the State as its creation parameter,
 * registers for interface notices and, when given a device, handle notices, then pumps messages.
 * The destructor posts WM_APP_END; the window is destroyed, WM_QUIT ends the loop, run()
 * unregisters, and join returns.
 */
#include "device_notices_win32.h"

#include <dbt.h>

#include <exception>

#include <utility>

namespace motor::serial_backend {
namespace {

// The interface class run() registers for; arrivals and removals of this class come as
// DBT_DEVTYP_DEVICEINTERFACE headers.
constexpr GUID com_port_interface = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

// Asks the notices' thread to end.
constexpr UINT WM_APP_END = WM_APP + 1;

}  // namespace

// Shared by the creating thread and the notices' thread: start() writes device and heard before
// the thread exists, and reads window only after `ready` is signalled, so the event orders those
// accesses.
struct DeviceNotices::State {
    HANDLE device = nullptr;
    std::function<void(DeviceNotice)> heard;
    HWND window = nullptr;
    HANDLE ready = nullptr;  // set once the window is up, or could not be made
    std::thread thread;

    void run();
    LRESULT on_device_change(WPARAM event, LPARAM data);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
};

// DBT_DEVNODES_CHANGED carries no header, so every read of dbch_devicetype is guarded by a null
// check. For example, DBT_DEVICEREMOVECOMPLETE with a handle header yields handle_removed only,
// and with an interface header yields ports_changed only.
LRESULT DeviceNotices::State::on_device_change(WPARAM event, LPARAM data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    const bool about_handle = header && header->dbch_devicetype == DBT_DEVTYP_HANDLE;
    switch (event) {
        case DBT_DEVNODES_CHANGED:
            heard(DeviceNotice::ports_changed);
            break;
        case DBT_DEVICEARRIVAL:
            if (header && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
                heard(DeviceNotice::ports_changed);
            }
            break;
        // Only a handle registration is asked about removal, so an interface header is ignored
        // here.
        case DBT_DEVICEQUERYREMOVE:
            if (about_handle) heard(DeviceNotice::handle_removing);
            break;
        // Both pending and complete map to the same notices, so one removal can report
        // handle_removed twice.
        case DBT_DEVICEREMOVEPENDING:
        case DBT_DEVICEREMOVECOMPLETE:
            if (about_handle) heard(DeviceNotice::handle_removed);
            if (header && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
                heard(DeviceNotice::ports_changed);
            }
            break;
        default:
            break;
    }
    return TRUE;  // never veto a removal: the handle is closed by then, or as soon as it can be
}

// The State pointer is stored in GWLP_USERDATA on WM_NCCREATE; messages that come before it read 0
// and go straight to DefWindowProcW.
LRESULT CALLBACK DeviceNotices::State::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state && message == WM_DEVICECHANGE) return state->on_device_change(w, l);
    // The window is destroyed on its own thread, because DestroyWindow works only from the thread
    // that created the window; that is why the destructor posts instead of calling it.
    if (message == WM_APP_END) {
        DestroyWindow(window);
        return 0;
    }
    // WM_QUIT makes GetMessageW return 0, which ends run()'s loop.
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, w, l);
}

void DeviceNotices::State::run() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = procedure;
    cls.hInstance = instance;
    cls.lpszClassName = device_notices_class;
    RegisterClassExW(&cls);  // fails harmlessly when an earlier notices' thread registered it
    // Top-level and never shown: a message-only window would not hear the broadcasts.
    window = CreateWindowExW(WS_EX_TOOLWINDOW, device_notices_class, L"", WS_POPUP, 0, 0, 0, 0,
                             nullptr, nullptr, instance, this);
    // `ready` is signalled even on failure, or start() would wait forever; start() then sees the
    // null window and joins.
    if (!window) {
        SetEvent(ready);
        return;
    }
    DEV_BROADCAST_DEVICEINTERFACE_W ports{};
    ports.dbcc_size = sizeof ports;
    ports.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    ports.dbcc_classguid = com_port_interface;
    // Without these only the broadcasts come; that is all Wine sends in any case.
    HDEVNOTIFY port_notices =
        RegisterDeviceNotificationW(window, &ports, DEVICE_NOTIFY_WINDOW_HANDLE);
    // Handle notices are registered only when start() was given an open device.
    HDEVNOTIFY handle_notices = nullptr;
    if (device) {
        DEV_BROADCAST_HANDLE handle{};
        handle.dbch_size = sizeof handle;
        handle.dbch_devicetype = DBT_DEVTYP_HANDLE;
        handle.dbch_handle = device;
        handle_notices = RegisterDeviceNotificationW(window, &handle, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    // Signalled only after both registrations, so start() returns with notices already flowing.
    SetEvent(ready);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    // Reached only after WM_QUIT, when the window is already gone.
    if (handle_notices) UnregisterDeviceNotification(handle_notices);
    if (port_notices) UnregisterDeviceNotification(port_notices);
}

DeviceNotices::DeviceNotices(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<DeviceNotices> DeviceNotices::start(HANDLE device,
                                                    std::function<void(DeviceNotice)> heard) {
    auto state = std::make_unique<State>();
    state->device = device;
    state->heard = std::move(heard);
    // A manual-reset event, not yet signalled.
    state->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!state->ready) return nullptr;
    State* s = state.get();
    state->thread = std::thread([s] { s->run(); });
    // run() never touches `ready` after SetEvent, so the event can be closed here.
    WaitForSingleObject(state->ready, INFINITE);
    CloseHandle(state->ready);
    state->ready = nullptr;
    // A null window means run() has returned or is about to return, so the join is short.
    if (!state->window) {
        state->thread.join();
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here.
    return std::unique_ptr<DeviceNotices>(new DeviceNotices(std::move(state)));
}

DeviceNotices::~DeviceNotices() {
    // If the request could not be posted, join would wait forever.
    if (!PostMessageW(state_->window, WM_APP_END, 0, 0)) std::terminate();
    // Once the join returns, `heard` can no longer be called.
    state_->thread.join();
}

}  // namespace motor::serial_backend
