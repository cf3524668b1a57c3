// The port object's backend on Windows: exclusive open of \\.\COMn, the line settings in a device
// control block, reception on a worker that keeps one overlapped read pending and waits on it
// together with a stop event, and one-byte writes bounded by the port's write time-outs.
//
// Reception does not wait in WaitCommEvent: under Wine on a pseudo-terminal every such wait ends
// at once, hundreds of times a second. An overlapped read of one byte sleeps until a byte comes,
// on Windows and under Wine alike; whatever else is waiting then is taken with a second read.
//
// A pulled adapter is noticed three ways, since drivers differ: the pending read ends with an
// error (retried once while the driver still answers), a write fails in a way that means the
// device is gone, or Windows' removal notice for the open handle arrives (some drivers never end
// the pending read). A lost port then waits for a device change after which COMn is there again.

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "com_port_list.h"
#include "device_notices_win32.h"
#include "open_port_table.h"
#include "serial_backend.h"
#include "win32_error_text.h"
#include "win32_line_settings.h"
#include "win32_port_failure.h"

namespace motor::serial_backend {
namespace {

std::string last_error_text() {
    return error_text(GetLastError());
}

class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (h_) CloseHandle(h_);
        h_ = std::exchange(other.h_, nullptr);
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() {
        if (h_) CloseHandle(h_);
    }

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != nullptr; }

  private:
    HANDLE h_ = nullptr;
};

UniqueHandle manual_reset_event() {
    return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// Takes the line into the wanted state; true on success, else `error` says why (ERROR_SUCCESS:
// the settings use a code this system does not support).
bool configure_line(HANDLE device, const PortSettings& settings, DWORD& error) {
    error = ERROR_SUCCESS;
    COMMTIMEOUTS timeouts = port_timeouts(settings);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!SetCommTimeouts(device, &timeouts) || !SetCommMask(device, reported_events) ||
        !GetCommState(device, &dcb)) {
        error = GetLastError();
        return false;
    }
    if (!apply_port_settings(dcb, settings)) return false;
    if (!SetCommState(device, &dcb)) {
        error = GetLastError();
        return false;
    }
    return true;
}

// The events a device's threads meet at.
struct Signals {
    UniqueHandle stop = manual_reset_event();        // the owner ends reception
    UniqueHandle read_done = manual_reset_event();   // reception worker only
    UniqueHandle write_done = manual_reset_event();  // event thread only
    // The device is going or gone: the system says so, or a write found it gone. Reception
    // then ends with a loss, whatever its pending read does (some drivers never end it).
    UniqueHandle removal = manual_reset_event();
    UniqueHandle closed = manual_reset_event();  // the handle is closed: the device may go

    bool valid() const {
        return stop.valid() && read_done.valid() && write_done.valid() && removal.valid() &&
               closed.valid();
    }
};

class Win32Device final : public Device {
  public:
    Win32Device(OpenPortClaim claim, UniqueHandle device, Signals signals, ReceptionSink& sink)
        : claim_(std::move(claim)),
          device_(std::move(device)),
          signals_(std::move(signals)),
          worker_([this, &sink] { receive(sink); }) {
        // The system's notices about this handle: on a removal reception ends with a loss, the
        // event thread closes the handle, and a request to remove waits (briefly) for that, so
        // that "safely remove" is not refused because of this program.
        notices_ = DeviceNotices::start(device_.get(), [this](DeviceNotice notice) {
            if (notice == DeviceNotice::ports_changed) return;
            removal_error_.store(ERROR_DEVICE_REMOVED);
            SetEvent(signals_.removal.get());
            if (notice == DeviceNotice::handle_removing) {
                WaitForSingleObject(signals_.closed.get(), removal_patience_ms);
            }
        });
    }

    ~Win32Device() override {
        // If the event could not be set, join would wait forever.
        if (!SetEvent(signals_.stop.get())) std::terminate();
        worker_.join();
        device_ = UniqueHandle();
        SetEvent(signals_.closed.get());
        notices_.reset();
        // The members give the port's entry in the open port table back.
    }

    Win32Device(const Win32Device&) = delete;
    Win32Device& operator=(const Win32Device&) = delete;

    std::int32_t send_byte(std::uint8_t b, std::chrono::milliseconds timeout) override;

    std::uint64_t reception_wakeups() const override {
        return wakeups_.load(std::memory_order_relaxed);
    }

  private:
    // How long a request to remove the device waits for the event thread to close the handle.
    static constexpr DWORD removal_patience_ms = 2000;

    struct ReadResult {
        DWORD count = 0;
        DWORD error = ERROR_SUCCESS;
        bool stopped = false;  // the owner ended reception
    };

    void receive(ReceptionSink& sink);
    ReadResult read(std::uint8_t* into, DWORD count);
    DWORD bytes_waiting() const;
    bool output_queued() const;
    bool still_answers() const;
    void report_gone(DWORD error);

    const OpenPortClaim claim_;
    UniqueHandle device_;  // closed by the destructor before the notices end
    const Signals signals_;
    std::atomic<std::uint64_t> wakeups_{0};
    std::atomic<DWORD> removal_error_{ERROR_SUCCESS};  // why `removal` was set
    bool output_left_over_ = false;                    // event thread: the last write timed out
    std::thread worker_;                               // starts once everything above is ready
    std::unique_ptr<DeviceNotices> notices_;
};

void Win32Device::receive(ReceptionSink& sink) {
    std::array<std::uint8_t, 4096> buffer;
    ReadErrors errors;
    const auto failed = [&](const ReadResult& r) {
        const bool removing = WaitForSingleObject(signals_.removal.get(), 0) == WAIT_OBJECT_0;
        if (!errors.lost_after(r.error, removing, [this] { return still_answers(); })) {
            return false;
        }
        const DWORD why = removal_error_.load();
        sink.device_lost(error_text(why != ERROR_SUCCESS ? why : r.error));
        return true;
    };
    for (;;) {
        ReadResult first = read(buffer.data(), 1);
        if (first.stopped) return;
        if (failed(first)) return;
        if (first.count == 0) continue;  // a read time-out after all, or a retry

        // The rest of a burst is there already: one read takes it, and one handover carries it.
        DWORD taken = first.count;
        ReadResult rest;
        if (const DWORD waiting = std::min<DWORD>(bytes_waiting(), DWORD{buffer.size()} - taken)) {
            rest = read(buffer.data() + taken, waiting);
            taken += rest.count;
        }
        if (!sink.bytes_received(std::span(buffer.data(), taken))) return;  // stopping
        if (rest.stopped) return;
        if (failed(rest)) return;
    }
}

Win32Device::ReadResult Win32Device::read(std::uint8_t* into, DWORD count) {
    ReadResult result;
    // A stop asked for while bytes keep coming would otherwise never be seen: those reads end
    // without waiting.
    if (WaitForSingleObject(signals_.stop.get(), 0) == WAIT_OBJECT_0) {
        result.stopped = true;
        return result;
    }
    if (WaitForSingleObject(signals_.removal.get(), 0) == WAIT_OBJECT_0) {
        result.error = ERROR_DEVICE_REMOVED;
        return result;
    }
    OVERLAPPED pending{};
    pending.hEvent = signals_.read_done.get();
    if (!ReadFile(device_.get(), into, count, nullptr, &pending)) {
        if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
            result.error = error;
            return result;
        }
        const std::array<HANDLE, 3> signals{signals_.stop.get(), signals_.read_done.get(),
                                            signals_.removal.get()};
        const DWORD woke = WaitForMultipleObjects(signals.size(), signals.data(), FALSE, INFINITE);
        wakeups_.fetch_add(1, std::memory_order_relaxed);
        if (woke != WAIT_OBJECT_0 + 1) {
            // Stopped, removed, or the wait itself failed: either way the read must end before
            // `pending` goes out of scope.
            const DWORD error = woke == WAIT_OBJECT_0       ? ERROR_SUCCESS
                                : woke == WAIT_OBJECT_0 + 2 ? ERROR_DEVICE_REMOVED
                                                            : GetLastError();
            CancelIoEx(device_.get(), &pending);
            DWORD ignored = 0;
            GetOverlappedResult(device_.get(), &pending, &ignored, TRUE);
            result.stopped = woke == WAIT_OBJECT_0;
            result.error = error;
            return result;
        }
    }
    if (!GetOverlappedResult(device_.get(), &pending, &result.count, FALSE)) {
        const DWORD error = GetLastError();
        // A read time-out is no error: it read what there was.
        if (error != ERROR_TIMEOUT) result.error = error;
    }
    return result;
}

// Whether the driver still answers for the device: it reports the line's state.
bool Win32Device::still_answers() const {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(device_.get(), &errors, &status) != 0;
}

// A write found the device gone: reception ends with the loss, which closes the port.
void Win32Device::report_gone(DWORD error) {
    DWORD none = ERROR_SUCCESS;
    removal_error_.compare_exchange_strong(none, error);
    SetEvent(signals_.removal.get());
}

DWORD Win32Device::bytes_waiting() const {
    DWORD errors = 0;
    COMSTAT status{};
    // Also clears the line error flags, which stop no transfer here (fAbortOnError is off).
    return ClearCommError(device_.get(), &errors, &status) ? status.cbInQue : 0;
}

bool Win32Device::output_queued() const {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(device_.get(), &errors, &status) && status.cbOutQue > 0;
}

std::int32_t Win32Device::send_byte(std::uint8_t b, std::chrono::milliseconds timeout) {
    // Input the device holds and reception has not taken yet belongs to no reply.
    PurgeComm(device_.get(), PURGE_RXCLEAR);
    // Output is discarded only when it is left over from a write that timed out. Discarding
    // before every byte would destroy the earlier bytes of the same frame while the driver still
    // holds them (Wine discards output even as it is written).
    if (std::exchange(output_left_over_, false) && output_queued()) {
        PurgeComm(device_.get(), PURGE_TXCLEAR);
    }

    OVERLAPPED pending{};
    pending.hEvent = signals_.write_done.get();
    bool cancelled = false;
    if (!WriteFile(device_.get(), &b, 1, nullptr, &pending)) {
        if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
            if (means_device_gone(error) || !still_answers()) report_gone(error);
            return 0;
        }
        // The write time-outs end the write within `timeout`; should the device not end it, it
        // is ended here, and counts as timed out.
        const auto wait_ms =
            static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
        if (WaitForSingleObject(signals_.write_done.get(), wait_ms) != WAIT_OBJECT_0) {
            CancelIoEx(device_.get(), &pending);
            cancelled = true;
        }
    }
    DWORD written = 0;
    if (!GetOverlappedResult(device_.get(), &pending, &written, TRUE)) {
        const DWORD error = GetLastError();
        const bool timed_out =
            error == ERROR_TIMEOUT || (cancelled && error == ERROR_OPERATION_ABORTED);
        if (!timed_out) {
            if (means_device_gone(error) || !still_answers()) report_gone(error);
            return 0;
        }
        written = 0;
    }
    // A write that ended by its time-out has finished as far as the caller is concerned.
    if (written == 0) output_left_over_ = true;
    return 1;
}

}  // namespace

namespace {

OpenResult failed(PortFailure failure) {
    return {nullptr, std::move(failure)};
}

OpenResult failed(PortFailureKind kind, const std::string& path, std::string detail) {
    PortFailure failure;
    failure.kind = kind;
    failure.device = path;
    failure.detail = std::move(detail);
    return failed(std::move(failure));
}

}  // namespace

OpenResult open_device(const std::string& path, const PortSettings& settings, ReceptionSink& sink) {
    OpenPortClaim claim(path);
    if (!claim.held()) return failed(PortFailureKind::busy, path, "already open in this program");
    // No sharing: while this handle is open, nobody else can open the port.
    UniqueHandle device(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!device.valid()) {
        const DWORD error = GetLastError();
        // Where the adapter went: the numbers that have a device now.
        std::vector<std::int32_t> ports;
        if (open_error_kind(error) == PortFailureKind::no_device) {
            ports = numbers_with_device(list_com_ports());
        }
        return failed(open_failure(error, path, ports));
    }
    if (DWORD error; !configure_line(device.get(), settings, error)) {
        return failed(line_failure(error, path));
    }
    // Whatever the device buffered before this open belongs to nobody.
    if (!PurgeComm(device.get(), PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR)) {
        return failed(PortFailureKind::other, path, last_error_text());
    }
    Signals signals;
    if (!signals.valid()) return failed(PortFailureKind::other, path, last_error_text());
    return {std::make_unique<Win32Device>(std::move(claim), std::move(device), std::move(signals),
                                          sink),
            {}};
}

std::string device_path_for(std::int32_t com_number) {
    if (com_number < 1) return {};
    return "\\\\.\\COM" + std::to_string(com_number);
}

// Windows names ports by number alone.
std::string entry_path_for(std::int32_t com_number) {
    return device_path_for(com_number);
}

namespace {

// COMn from "\\.\COMn"; 0 when the name is no such thing.
std::int32_t com_number_of(const std::string& name) {
    const std::string prefix = "\\\\.\\COM";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return 0;
    std::int32_t n = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 1000) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// A wait for COMn to be there again. The notices' thread sleeps in its message loop; each
// device change looks once whether the system has the name COMn again.
class ComPortWait final : public DeviceWait {
  public:
    ComPortWait(std::int32_t com_number, std::function<void()> back)
        : com_number_(com_number), back_(std::move(back)) {}

    bool start() {
        notices_ = DeviceNotices::start(nullptr, [this](DeviceNotice) {
            if (!called_ && com_port_present(com_number_)) {
                called_ = true;
                back_();
            }
        });
        return notices_ != nullptr;
    }

  private:
    const std::int32_t com_number_;
    const std::function<void()> back_;
    bool called_ = false;                     // the notices' thread only
    std::unique_ptr<DeviceNotices> notices_;  // last: its thread uses the members above
};

}  // namespace

// Windows tells nothing about a device that could be compared later: the name COMn is there or
// not.
DeviceIdentity identify_device(const std::string& name) {
    DeviceIdentity identity;
    const std::int32_t n = com_number_of(name);
    identity.present = n > 0 && com_port_present(n);
    return identity;
}

// Only a device change after the wait began counts, whatever `from_now` says: the name COMn
// alone cannot tell a device that came back from the one that just failed to start.
std::unique_ptr<DeviceWait> wait_for_device(const std::string& name, const DeviceIdentity&, bool,
                                            std::function<void()> back) {
    const std::int32_t n = com_number_of(name);
    if (n == 0) return nullptr;
    auto wait = std::make_unique<ComPortWait>(n, std::move(back));
    if (!wait->start()) return nullptr;
    return wait;
}

}  // namespace motor::serial_backend
