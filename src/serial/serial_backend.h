#pragma once
// What each OS backend of the port object provides. Exactly one backend file is built (CMake
// picks it); the port object above it holds the OS-independent part: the port number, the
// handover of received bytes to the event thread and their delivery.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "port_failure.h"
#include "port_settings.h"

namespace motor::serial_backend {

// Takes what reception finds. Called on the reception worker only, never after the Device
// that calls it has been destroyed.
class ReceptionSink {
  public:
    // May wait until the event thread has made room. False when reception is being stopped:
    // the bytes may be dropped, and the worker should go back to waiting for its stop signal.
    virtual bool bytes_received(std::span<const std::uint8_t> bytes) = 0;
    // The device went away; reception has ended and calls nothing more.
    virtual void device_lost(std::string reason) = 0;

  protected:
    ~ReceptionSink() = default;
};

// An open, configured device with its reception running. Destroying it ends reception (the
// worker is woken and joined) and closes the device, which releases it for everyone else.
class Device {
  public:
    virtual ~Device() = default;
    // Discards input the device holds, writes b and waits until it has left the device, at most
    // `timeout`. 1 when written or timed out, 0 when the write failed.
    virtual std::int32_t send_byte(std::uint8_t b, std::chrono::milliseconds timeout) = 0;
    // How often the reception worker has woken up (diagnostics: an idle port adds none).
    virtual std::uint64_t reception_wakeups() const = 0;
};

struct OpenResult {
    std::unique_ptr<Device> device;  // null when the open failed
    PortFailure failure;             // why it failed
};

// Opens `path` exclusively, puts `settings` on the line, discards whatever the device buffered
// and starts reception into `sink`, which must outlive the device.
OpenResult open_device(const std::string& path, const PortSettings& settings, ReceptionSink& sink);

// The device COMn maps to on this system; empty when it has none.
std::string device_path_for(std::int32_t com_number);

// The name COMn is opened by, before links are followed ("~/.config/motor-panel/ports/com3");
// empty when it has none.
std::string entry_path_for(std::int32_t com_number);

// What a device was when last seen. A device under the same name later counts as back when it
// is another one (a new node, a new pseudo-terminal, new permissions), or when the name led
// nowhere in between.
struct DeviceIdentity {
    bool present = false;
    std::uint64_t device = 0;  // device number
    std::uint64_t inode = 0;
    std::int64_t changed_ns = 0;  // status change time: chmod and chgrp by udev move it
    bool operator==(const DeviceIdentity&) const = default;
};

DeviceIdentity identify_device(const std::string& name);

// A wait for a lost device to come back, on a thread of its own that sleeps until the file
// system changes where the device would appear. Destroying it ends the wait.
class DeviceWait {
  public:
    virtual ~DeviceWait() = default;
};

// Calls `back` once, on the wait's thread, when `name` leads to a device other than
// `last_seen` (see DeviceIdentity). With `from_now` false, only a change in the file system
// after the wait began counts: a name left to a terminal number that another program took at
// once is not taken for the lost device. Null where the system offers no such wait.
std::unique_ptr<DeviceWait> wait_for_device(const std::string& name,
                                            const DeviceIdentity& last_seen, bool from_now,
                                            std::function<void()> back);

}  // namespace motor::serial_backend
