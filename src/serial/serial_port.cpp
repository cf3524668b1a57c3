#include "serial_port.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "byte_handover.h"
#include "port_settings.h"
#include "serial_backend.h"

namespace motor {

struct SerialPort::Impl final : ByteHandover::Receiver {
    Impl(SerialPort& owner, EventPoster post)
        : port(owner), poster(post), handover(ByteHandover::create(std::move(post), *this)) {}

    ~Impl() {
        stop_awaiting();
        close();
        handover->detach();
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Ends reception, closes the device and drops what it received but did not deliver yet.
    void close() {
        if (!device) return;
        closed_sessions_wakeups += device->reception_wakeups();
        handover->stop_waiting();  // a worker waiting for room would never see its stop signal
        device.reset();
        handover->drop_pending();
    }

    void deliver_byte(std::uint8_t b) override {
        // A copy keeps the handler alive should it destroy this port.
        if (const auto handler = port.byte_received) handler(b);
    }

    void deliver_loss(const std::string& reason) override {
        close();
        failure = PortFailure{};
        failure.kind = PortFailureKind::lost;
        start_took = {};  // this outcome is no start
        failure.device = open_path;
        failure.detail = reason;
        await_return(open_entry, opened_as, false);
        // The tooltip promises a return by itself only where a wait is on.
        failure.reopens_by_itself = awaiting != nullptr;
        if (const auto handler = port.device_lost) handler();
    }

    // Waits for the device under `entry` to differ from `last_seen`; the news comes to the
    // event thread through the poster, and only while this very wait is on.
    void await_return(const std::string& entry, const serial_backend::DeviceIdentity& last_seen,
                      bool from_now) {
        stop_awaiting();
        auto token = std::make_shared<char>();
        awaited_entry = entry;
        awaiting = serial_backend::wait_for_device(
            entry, last_seen, from_now, [post = poster, weak = std::weak_ptr<char>(token), this] {
                post([weak, this] {
                    if (weak.lock()) device_back();
                });
            });
        if (awaiting) await_token = std::move(token);
    }

    void stop_awaiting() {
        awaiting.reset();  // joins the wait's thread
        await_token.reset();
    }

    // Event thread: the lost device is there again. Start once; a failure that may pass on its
    // own (udev has not given the new node its group yet, a pseudo-terminal not yet unlocked)
    // waits for the next change, any other leaves the port to the operator.
    void device_back() {
        const std::string entry = awaited_entry;
        stop_awaiting();
        // Seen before the start: a change made meanwhile (udev's chgrp) counts at once.
        const serial_backend::DeviceIdentity tried = serial_backend::identify_device(entry);
        const std::int32_t started = port.start_port();
        if (started != 1 && may_pass(failure.kind)) await_return(entry, tried, true);
        if (const auto handler = port.reopened) handler(started);
    }

    // A device that vanished again during the start (pulled and plugged back quickly) is
    // awaited as any lost one.
    static bool may_pass(PortFailureKind kind) {
        return kind == PortFailureKind::permission || kind == PortFailureKind::no_device ||
               kind == PortFailureKind::lost || kind == PortFailureKind::other;
    }

    SerialPort& port;
    const EventPoster poster;
    std::int32_t com_number = port_settings.com_number;
    std::string device_override;  // set_device: opened instead of COMn's device
    PortFailure failure;
    std::string open_path;   // the device the port has open, or had when it was lost
    std::string open_entry;  // the name it was opened by (comN, a by-id name, /dev/ttyS2)
    serial_backend::DeviceIdentity opened_as;
    // The wait for a lost device; the token tells a posted "it is back" whether this wait is
    // still the one on.
    std::unique_ptr<serial_backend::DeviceWait> awaiting;
    std::shared_ptr<char> await_token;
    std::string awaited_entry;
    std::uint64_t closed_sessions_wakeups = 0;
    std::chrono::milliseconds start_took{0};
    // The handover outlives the device: the device's worker writes into it until joined.
    std::shared_ptr<ByteHandover> handover;
    std::unique_ptr<serial_backend::Device> device;
};

SerialPort::SerialPort(EventPoster post) : impl_(std::make_unique<Impl>(*this, std::move(post))) {}

SerialPort::~SerialPort() = default;

void SerialPort::set_com_number(std::int32_t n) {
    impl_->com_number = std::max(n, 1);
}

void SerialPort::set_device(std::string path) {
    impl_->device_override = std::move(path);
}

std::int32_t SerialPort::com_number() const {
    return impl_->com_number;
}

std::int32_t SerialPort::start_port() {
    impl_->stop_awaiting();
    impl_->close();
    const std::string path = device_path();
    if (path.empty()) {
        impl_->failure = PortFailure{};
        impl_->failure.kind = PortFailureKind::no_device;
        return 0;
    }
    const auto opening = std::chrono::steady_clock::now();
    auto opened = serial_backend::open_device(path, port_settings, *impl_->handover);
    impl_->start_took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - opening);
    if (!opened.device) {
        impl_->failure = std::move(opened.failure);
        return 0;
    }
    impl_->device = std::move(opened.device);
    impl_->open_path = path;
    impl_->open_entry = serial_backend::entry_path_for(impl_->com_number);
    impl_->opened_as = serial_backend::identify_device(impl_->open_entry);
    impl_->failure = PortFailure{};
    return 1;
}

void SerialPort::stop_port() {
    impl_->stop_awaiting();
    impl_->close();
}

bool SerialPort::awaiting_device() const {
    return impl_->awaiting != nullptr;
}

bool SerialPort::is_open() const {
    return impl_->device != nullptr;
}

std::int32_t SerialPort::send_byte(std::uint8_t b) {
    if (!impl_->device) return 0;
    return impl_->device->send_byte(b, std::chrono::milliseconds(write_timeout_ms(port_settings)));
}

std::string SerialPort::device_path() const {
    if (!impl_->device_override.empty()) return impl_->device_override;
    return serial_backend::device_path_for(impl_->com_number);
}

const PortFailure& SerialPort::failure() const {
    return impl_->failure;
}

std::string SerialPort::last_error() const {
    return failure_text(impl_->failure);
}

std::chrono::milliseconds SerialPort::last_start_duration() const {
    return impl_->start_took;
}

std::uint64_t SerialPort::reception_wakeups() const {
    const auto open_session = impl_->device ? impl_->device->reception_wakeups() : 0;
    return impl_->closed_sessions_wakeups + open_session;
}

}  // namespace motor
