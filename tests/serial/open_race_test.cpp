// Opening under hostile or unlucky conditions: a port entry that leads to a device which acts
// when opened, and two programs starting the same line at the same moment.

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>

#include "serial_line_fixture.h"
#include "temporary_directory.h"

namespace motor {
namespace {

namespace fs = std::filesystem;

// A device that is no terminal is refused without being opened: opening some devices acts
// (a watchdog arms itself). Our own node of /dev/full stands in for one, watched for opens.
TEST_F(SerialLineTest, AnEntryLeadingToADeviceThatIsNoTerminalIsNeverOpened) {
    const testing::TemporaryDirectory dir;
    const fs::path node = dir.path() / "watchdog";
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (not root?)";
    }
    const int opens = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(opens, 0);
    ASSERT_GE(inotify_add_watch(opens, node.c_str(), IN_OPEN), 0);
    ports.link(3, node);
    port.set_com_number(3);

    EXPECT_EQ(port.start_port(), 0);
    EXPECT_EQ(port.failure().kind, PortFailureKind::not_a_terminal);
    pollfd opened{opens, POLLIN, 0};
    EXPECT_EQ(poll(&opened, 1, 0), 0) << "the device was opened";
    close(opens);
}

// Two processes start COM3 on one free line at the same moment: exactly one of them has it.
// Each loser must give way at once, and a winner must not take a loser's passing descriptor
// for a holder.
TEST_F(SerialLineTest, TwoProcessesStartingOneLineTogetherEndWithExactlyOneWinner) {
    ports.link(3, line.slave_path());
    constexpr int rounds = 300;
    int no_winner = 0;
    int two_winners = 0;
    for (int round = 0; round < rounds; ++round) {
        int go[2];
        int result[2];
        int hold[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(result), 0);
        ASSERT_EQ(pipe(hold), 0);
        std::array<pid_t, 2> children{};
        for (pid_t& child : children) {
            child = fork();
            if (child == 0) {
                close(go[1]);
                close(result[0]);
                close(hold[1]);
                testing::EventQueue child_events;
                SerialPort racer(child_events.poster());
                racer.set_com_number(3);
                char byte;
                if (read(go[0], &byte, 1) != 0) _exit(3);  // the starting gun: end of file
                const char won = racer.start_port() == 1 ? 'W' : 'L';
                if (write(result[1], &won, 1) != 1) _exit(3);
                // Both answers are in before either lets go: a winner keeps the line until then.
                if (read(hold[0], &byte, 1) < 0) _exit(3);
                _exit(0);
            }
        }
        close(go[0]);
        close(result[1]);
        close(hold[0]);
        close(go[1]);  // both start now
        std::string answers;
        char answer;
        while (answers.size() < 2 && read(result[0], &answer, 1) == 1) answers += answer;
        close(result[0]);
        close(hold[1]);
        for (const pid_t child : children) waitpid(child, nullptr, 0);
        const auto winners = std::count(answers.begin(), answers.end(), 'W');
        if (winners == 0) ++no_winner;
        if (winners > 1) ++two_winners;
    }
    EXPECT_EQ(no_winner, 0) << "rounds where neither started, of " << rounds;
    EXPECT_EQ(two_winners, 0) << "rounds where both started, of " << rounds;
}

}  // namespace
}  // namespace motor
