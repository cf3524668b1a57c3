// A lost line that comes back: the port waits, asleep in a hidden window's message loop, for a
// device change after which COMn is there again, starts once it is, and forgets the wait when
// the operator picks a port. Wine sends no device notices for its ports: the test posts the
// one Windows broadcasts when a device comes or goes.

#include <windows.h>
// After windows.h:
#include <dbt.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "device_notices_win32.h"
#include "serial_line_fixture.h"

namespace motor {
namespace {

// Posts "the device tree changed" to this process's device-notices windows; how many.
int post_device_change() {
    int posted = 0;
    for (HWND at = nullptr;
         (at = FindWindowExW(nullptr, at, serial_backend::device_notices_class, nullptr));) {
        DWORD owner = 0;
        GetWindowThreadProcessId(at, &owner);
        if (owner == GetCurrentProcessId() &&
            PostMessageW(at, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0)) {
            ++posted;
        }
    }
    return posted;
}

class Replug : public SerialLineTest {
  protected:
    Replug() {
        port.reopened = [this](std::int32_t started) { reopened = started; };
    }

    void lose_the_line() {
        open_port();
        line.close_master();
        ASSERT_TRUE(events.pump_until([&] { return losses == 1; }, patience));
        ASSERT_TRUE(port.awaiting_device());
        EXPECT_EQ(port.failure().kind, PortFailureKind::lost);
        EXPECT_TRUE(port.failure().reopens_by_itself);
    }

    std::optional<std::int32_t> reopened;
};

TEST_F(Replug, ReopensOnTheNewLineAfterADeviceChange) {
    lose_the_line();
    const testing::PeerLine again(line_com);  // a new pseudo-terminal behind COM41
    ASSERT_EQ(post_device_change(), 1);
    ASSERT_TRUE(events.pump_until([&] { return reopened.has_value(); }, patience));
    EXPECT_EQ(*reopened, 1) << port.last_error();
    EXPECT_TRUE(port.is_open());
    EXPECT_FALSE(port.awaiting_device());

    // The new line carries bytes both ways.
    again.write_to_port(std::vector<std::uint8_t>{0x5A});
    ASSERT_TRUE(receive_until_count(1));
    EXPECT_EQ(received.back(), 0x5A);
    EXPECT_EQ(port.send_byte(0xA5), 1);
    EXPECT_EQ(again.read_from_port(1, patience), (std::vector<std::uint8_t>{0xA5}));
}

TEST_F(Replug, ChoosingAPortEndsTheWait) {
    lose_the_line();
    port.stop_port();  // COM- or COM+ stop the port first
    EXPECT_FALSE(port.awaiting_device());
    EXPECT_EQ(post_device_change(), 0);  // nobody listens any more
    const testing::PeerLine again(line_com);
    events.run_pending();
    EXPECT_FALSE(reopened.has_value());
    EXPECT_FALSE(port.is_open());
}

// Each open port hears the removal notices of its own handle; a wait hears only the ports.
TEST_F(Replug, AnOpenPortAndAWaitEachHaveOneHiddenWindow) {
    open_port();
    EXPECT_EQ(post_device_change(), 1);
    port.stop_port();
    EXPECT_EQ(post_device_change(), 0);
}

// The system's notices about the open handle, sent as Windows sends them: the removal of the
// device, and a request to remove it, which waits for this program to let go of the handle.
class Removal : public Replug {
  protected:
    // The one device-notices window of this process, while the port is open.
    static HWND notices_window() {
        return FindWindowExW(nullptr, nullptr, serial_backend::device_notices_class, nullptr);
    }

    // Sends the notice from a thread of its own, as the system would; how long it was held.
    std::chrono::milliseconds send_removal_notice(WPARAM event) {
        DEV_BROADCAST_HANDLE about{};
        about.dbch_size = sizeof about;
        about.dbch_devicetype = DBT_DEVTYP_HANDLE;
        const HWND window = notices_window();
        EXPECT_NE(window, nullptr);
        std::chrono::milliseconds held{};
        std::thread system([&] {
            const auto start = std::chrono::steady_clock::now();
            SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&about));
            held = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
        });
        // The event thread goes on meanwhile: the loss reaches it and closes the port.
        EXPECT_TRUE(events.pump_until([&] { return losses == 1; }, patience));
        system.join();
        return held;
    }
};

// A driver that never ends the pending read of a pulled adapter: the removal notice ends it.
TEST_F(Removal, ARemovedDeviceClosesThePortWhileItsReadIsPending) {
    open_port();
    send_removal_notice(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.failure().kind, PortFailureKind::lost);
    EXPECT_TRUE(port.awaiting_device());
    // The wait hears the ports; the next device change after the line is back reopens it.
    ASSERT_EQ(post_device_change(), 1);
    ASSERT_TRUE(events.pump_until([&] { return reopened.has_value(); }, patience));
    EXPECT_EQ(*reopened, 1) << port.last_error();
}

// "Safely remove" asks first: the answer waits until the handle is closed, not longer.
TEST_F(Removal, ARequestToRemoveIsAnsweredOnceTheHandleIsClosed) {
    open_port();
    const auto held = send_removal_notice(DBT_DEVICEQUERYREMOVE);
    EXPECT_FALSE(port.is_open());
    EXPECT_LT(held, 2000ms) << "the request waited for its full patience";
    std::printf("a request to remove waited %lld ms for the handle to close\n",
                static_cast<long long>(held.count()));
}

}  // namespace
}  // namespace motor
