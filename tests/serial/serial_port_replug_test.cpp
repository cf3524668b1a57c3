// A lost line that comes back: the port waits, without waking, for its entry to lead to a
// device again, starts once it does, and forgets the wait when the operator picks a port.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial_line_fixture.h"

namespace motor {
namespace {

namespace fs = std::filesystem;

// The threads the port object made (it names them all "serial-..."); a sanitizer's runtime
// adds threads of its own that wake on their own schedule.
std::vector<fs::path> port_threads() {
    std::vector<fs::path> threads;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.starts_with("serial-")) threads.push_back(task.path());
    }
    return threads;
}

bool asleep(const fs::path& thread) {
    std::string stat;
    std::getline(std::ifstream(thread / "stat"), stat);
    const auto end_of_name = stat.rfind(')');
    return end_of_name != std::string::npos && stat.size() > end_of_name + 2 &&
           stat[end_of_name + 2] == 'S';
}

long long context_switches(const std::vector<fs::path>& threads) {
    long long switches = 0;
    for (const fs::path& thread : threads) {
        std::ifstream status(thread / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                switches += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    return switches;
}

class Replug : public SerialLineTest {
  protected:
    Replug() {
        port.reopened = [this](std::int32_t started) { reopened = started; };
    }

    // The far end goes away, as when the adapter is pulled, and takes its name with it as udev
    // and motor-sim do. Left behind, the name would lead to whatever terminal another program
    // opens next under the freed number.
    void lose_the_line() {
        open_on(3);
        line.close_master();
        fs::remove(ports.path() / "com3");
        ASSERT_TRUE(events.pump_until([&] { return losses == 1; }, patience));
        ASSERT_TRUE(port.awaiting_device());
    }

    // The line the port has open goes, as lose_the_line's does.
    void line_lost(testing::PtyPair& open_line) {
        const int before = losses;
        open_line.close_master();
        fs::remove(ports.path() / "com3");
        ASSERT_TRUE(events.pump_until([&] { return losses == before + 1; }, patience));
        ASSERT_TRUE(port.awaiting_device());
    }

    // A new line appears under com3, replacing the entry in one step as udev or motor-sim do.
    void plug(const testing::PtyPair& replacement) {
        const fs::path staged = ports.path() / "com3.new";
        fs::create_symlink(replacement.slave_path(), staged);
        fs::rename(staged, ports.path() / "com3");
    }

    std::optional<std::int32_t> reopened;
};

TEST_F(Replug, WaitsWithoutWakingThenReopensOnTheNewLineUnderTheSameEntry) {
    lose_the_line();

    // Only the wait's thread is left, and it has set up its watches and gone to sleep.
    const std::vector<fs::path> threads = port_threads();
    ASSERT_EQ(threads.size(), 1u);
    const auto settle_limit = std::chrono::steady_clock::now() + patience;
    while (!asleep(threads[0]) && std::chrono::steady_clock::now() < settle_limit) {
        std::this_thread::sleep_for(1ms);
    }
    const long long before = context_switches(threads);
    std::this_thread::sleep_for(10s);  // the wait itself is under test: nothing to wait for
    EXPECT_EQ(context_switches(threads) - before, 0) << "wake-ups while no device was there";
    events.run_pending();
    EXPECT_FALSE(reopened);

    const testing::PtyPair replacement;
    const auto plugged = std::chrono::steady_clock::now();
    plug(replacement);
    // A start that fails while the new line is half made goes on waiting; the one that counts
    // is the start that succeeds.
    ASSERT_TRUE(events.pump_until([&] { return reopened == 1; }, 500ms))
        << "not reopened within 500 ms: " << port.last_error();
    const auto took = std::chrono::steady_clock::now() - plugged;
    EXPECT_TRUE(port.is_open());
    EXPECT_FALSE(port.awaiting_device());
    EXPECT_EQ(port.failure().kind, PortFailureKind::none);
    RecordProperty(
        "reopened_after_us",
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));

    const std::vector<std::uint8_t> frame{0x03, 0x02, 0x01, 0x01, 0x32, 0x39};
    for (const std::uint8_t b : frame) ASSERT_EQ(port.send_byte(b), 1);
    EXPECT_EQ(replacement.read_from_port(frame.size(), patience), frame);
    replacement.write_to_port(frame);
    ASSERT_TRUE(receive_until_count(frame.size()));
}

// Quick re-plugs: the line comes back, the port starts to reopen, the line goes again while it
// does, and a new one is there 10 ms later. However the vanishing falls into the reopen, it is
// a loss to wait out, never a refusal that ends the waiting.
TEST_F(Replug, ALineThatVanishesDuringTheReopenIsAwaitedAgain) {
    constexpr int replugs = 50;
    lose_the_line();
    int reopened_count = 0;
    for (int round = 0; round < replugs; ++round) {
        {
            testing::PtyPair brief;
            plug(brief);
            ASSERT_TRUE(events.wait_for_post(patience)) << "the line's return went unseen";
            // Pulled while this thread reopens the port on it, at a different point each round:
            // before the open, between it and the line settings, or after.
            const auto pulled_after = std::chrono::microseconds(500) * (round % 17);
            std::thread pull([&] {
                std::this_thread::sleep_for(pulled_after);
                brief.close_master();
                fs::remove(ports.path() / "com3");
            });
            events.run_pending();
            pull.join();
            // Opened in time, it is lost now; either way the port is closed and waits.
            ASSERT_TRUE(events.pump_until([&] { return !port.is_open(); }, patience));
        }
        if (!port.awaiting_device()) break;  // given up: no device will bring it back
        std::this_thread::sleep_for(10ms);   // the time under test: the line is away this long
        testing::PtyPair back;
        plug(back);
        if (!events.pump_until([&] { return port.is_open(); }, patience)) break;
        ++reopened_count;
        line_lost(back);
    }
    EXPECT_EQ(reopened_count, replugs) << "the port stopped waiting: " << port.last_error();
}

TEST_F(Replug, ADeviceThatCannotBeAPortIsTriedOnceAndLeftToTheOperator) {
    lose_the_line();
    fs::create_symlink("/dev/null", ports.path() / "com3");  // a device, but no terminal
    ASSERT_TRUE(events.pump_until([&] { return reopened.has_value(); }, patience));
    EXPECT_EQ(*reopened, 0);
    EXPECT_EQ(port.failure().kind, PortFailureKind::not_a_terminal);
    EXPECT_FALSE(port.awaiting_device());
}

TEST_F(Replug, ChoosingAPortEndsTheWait) {
    lose_the_line();
    port.stop_port();  // COM- and COM+ stop the port first
    EXPECT_FALSE(port.awaiting_device());
    const testing::PtyPair replacement;
    plug(replacement);
    // A wait still on would post its news at once; give it far more than it needs.
    EXPECT_FALSE(events.wait_for_post(200ms));
    EXPECT_FALSE(reopened);
    EXPECT_FALSE(port.is_open());
}

TEST_F(Replug, AStoppedPortDoesNotWait) {
    open_on(3);
    port.stop_port();
    line.close_master();
    EXPECT_FALSE(port.awaiting_device());
}

}  // namespace
}  // namespace motor
