/*
 * Owns the serial port and feeds it to the command exchange. The port's callbacks append received
 * bytes and record why the line was lost. They arrive through the PostedCalls queue the port was
 * built with, so they run only when discard_received or receive runs the queue on the main thread.
 * post_stop goes through the same queue, so the port is closed on that thread too and never while
 * a send is in progress.
 */
#include "port_line.h"

namespace motor::ctl {

PortLine::PortLine() {
    port_.byte_received = [this](std::int32_t b) {
        received_.push_back(static_cast<std::uint8_t>(b));
    };
    // The facility's text names the device: "/dev/ttyUSB0: the device went away (...)".
    port_.device_lost = [this] { lost_reason_ = port_.last_error(); };
}

std::string PortLine::name() const {
    const std::string device = port_.device_path();
    // With no device path the name falls back to the number, so COM number 3 gives "COM3".
    return device.empty() ? "COM" + std::to_string(port_.com_number()) : device;
}

std::string PortLine::open(const LineChoice& choice) {
    if (choice.com_number) port_.set_com_number(*choice.com_number);
    port_.set_device(choice.device);
    // A return of 1 from start_port is the opened case; the empty string tells the caller the port
    // is open.
    if (port_.start_port() == 1) return {};
    // The port facility says why: missing, permission with the fix, busy with its holder...
    const std::string reason = port_.last_error();
    // A device named outright already appears in the facility's text, so that text is returned as
    // it is.
    if (!choice.device.empty()) return reason;
    const std::string com = "COM" + std::to_string(port_.com_number());
    // When the failure names a device, "COM3 = <reason>" shows where COM3 led; otherwise the form
    // is "COM3: <reason>".
    return port_.failure().device.empty() ? com + ": " + reason : com + " = " + reason;
}

void PortLine::post_stop() {
    // Runs on the main thread at its next queue run. The is_open check makes a second stop, or a
    // stop after the port closed, do nothing.
    calls_.poster()([this] {
        if (!port_.is_open()) return;
        lost_reason_ = name() + ": stopped by a signal";
        port_.stop_port();
    });
}

void PortLine::discard_received() {
    // Deliveries already posted are run first, so bytes that arrived before now are in received_
    // when it is cleared.
    calls_.run_pending();
    received_.clear();
}

bool PortLine::send(const Frame& frame) {
    for (const std::uint8_t b : frame) {
        // A port closed during the frame, for example by a stop, ends the writes; the check after
        // the loop then reports it.
        if (!port_.is_open()) break;
        if (port_.send_byte(b) != 1) {
            lost_reason_ = name() + ": writing to the line failed";
            return false;
        }
    }
    if (port_.is_open()) return true;
    // A reason recorded earlier by device_lost or post_stop is kept.
    if (lost_reason_.empty()) lost_reason_ = name() + ": the port closed";
    return false;
}

bool PortLine::receive(Clock::time_point deadline, std::vector<std::uint8_t>& bytes) {
    // Loops because a queue run may add no byte. It ends when bytes came, the port closed, or
    // run_next reached the deadline with nothing posted.
    while (received_.empty() && port_.is_open()) {
        if (!calls_.run_next(deadline)) break;
    }
    bytes.insert(bytes.end(), received_.begin(), received_.end());
    received_.clear();
    // Bytes already in `bytes`, including any the caller passed in, count as success even on a
    // closed port, so they are read before the loss is reported.
    return port_.is_open() || !bytes.empty();
}

}  // namespace motor::ctl
