#pragma once
// Why a port did not start, or why it closed itself: what the operator needs to put it right.
// Kept as data so the panel's tooltip, its trace and the command-line companion each say it
// their own way. OS-independent; each backend fills in what it can find out.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace motor {

enum class PortFailureKind {
    none,              // the port started (or was never started)
    no_device,         // COMn names nothing, or its entry leads nowhere (an unplugged adapter)
    permission,        // the device exists but this user may not open it
    busy,              // another program holds the device
    not_a_terminal,    // the entry leads to something that is not a serial line
    settings_refused,  // the device refused the line settings
    lost,              // the device went away while open
    other,             // anything else; `detail` says what the system said
};

// Another process that has the device open.
struct PortHolder {
    std::int64_t pid = 0;
    std::string name;  // its command name ("minicom"); empty when it could not be read
};

struct PortFailure {
    PortFailureKind kind = PortFailureKind::none;
    // The device tried ("/dev/ttyUSB0"), or the entry itself when it leads nowhere; empty when
    // the number names nothing at all.
    std::string device;
    // no_device: the entry is a link whose target is missing (the adapter is unplugged).
    bool dangling_link = false;
    // permission: the group that may open the device, and whether this user belongs to it: in
    // the running session, and in the group database (a new membership needs a new login).
    std::string group;
    bool in_group_now = false;
    bool in_group_listed = false;
    std::string user;
    // busy: who holds it, when that could be found out.
    std::optional<PortHolder> holder;
    // busy: the system does not say who holds a device (Windows), so nobody could be named.
    bool holder_unknowable = false;
    // no_device where ports are numbered by the system (Windows): the numbers that do have a
    // device, ascending, so the operator sees where the adapter went.
    std::optional<std::vector<std::int32_t>> ports_with_device;
    // lost: the port waits for the device and starts again by itself when it is back.
    bool reopens_by_itself = true;
    // What the system said, for the trace ("Permission denied").
    std::string detail;
};

// One line in English for logs and the command line: "/dev/ttyUSB0: permission denied; the
// device belongs to group dialout, which alice is not in: sudo usermod -aG dialout alice, then
// log in again". Empty for kind none.
std::string failure_text(const PortFailure& failure);

// The trace's line about a start: "COM3 = /dev/pts/4: started", or "COM3: " and the failure;
// an open that held the event thread noticeably (`took`, from a second on: a Bluetooth link
// connecting) adds " (the open took 4200 ms)".
std::string port_trace_text(const std::string& com_text, const std::string& device,
                            const PortFailure& failure,
                            std::chrono::milliseconds took = std::chrono::milliseconds(0));

// The tooltip of the status label, UTF-8, in the window's language: the port, its device and
// the reason with its fix, in one or two short lines. `com_text` is what the COM label shows
// after "COM" (the port text). `link_hint`, when given, is the command that links a present
// adapter as this port; a port without a device suggests it.
std::string port_status_tip(const std::string& com_text, const std::string& device,
                            const PortFailure& failure, const std::string& link_hint = {});

// "COM3, COM5" ("、" between the numbers with `chinese`); "none" / "无" for no number.
std::string port_numbers_text(const std::vector<std::int32_t>& numbers, bool chinese);

// The tooltip of the COM label, UTF-8: the device COMn stands for ("COM3 = /dev/ttyUSB0"), by
// its stable name when it has one ("COM3 = /dev/serial/by-id/usb-…（/dev/ttyUSB0）"), or that it
// stands for none.
std::string com_label_tip(const std::string& com_text, const std::string& device,
                          const std::string& stable_name = {});

}  // namespace motor
