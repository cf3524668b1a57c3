// Why a start failed: each way COM9 can be unusable gives its reason and the status label's
// tooltip; a free line starts with no reason at all.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "holding_child.h"
#include "serial_line_fixture.h"

namespace motor {
namespace {

// Every case puts its device under this number, and every expected tooltip begins with "COM9", so
// the two must change together.
constexpr std::int32_t com = 9;

// Starts at -1 and other so that a field nobody filled matches no case; holder is only ever filled
// by start_com9, never by the unprivileged path.
struct Outcome {
    std::int32_t started = -1;
    PortFailureKind kind = PortFailureKind::other;
    std::string tip;
    std::optional<PortHolder> holder;
};

// The failure is read after start_port returns, and the tooltip is built from the COM number's
// text, the resolved device path and that failure.
Outcome start_com9(SerialPort& port) {
    port.set_com_number(com);
    const std::int32_t started = port.start_port();
    const PortFailure& f = port.failure();
    return {started, f.kind, port_status_tip(std::to_string(com), port.device_path(), f), f.holder};
}

// Starts COM9 in a child process that has become the unprivileged user "nobody" (when this
// one is root, as in CI), so that permission bits apply.
Outcome start_com9_unprivileged() {
    // The child reports its outcome through this pipe as "started kind tip"; any exit status other
    // than 0 (2 when it cannot drop privileges, 1 on a short write) makes the parent throw.
    int answer[2];
    if (pipe(answer) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        // Supplementary groups go first and the group before the user, since after setuid the
        // process may no longer change its groups.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        // The poster drops every posted task: the child runs no event queue and only needs the
        // start's result.
        SerialPort port([](std::function<void()>) {});
        const Outcome got = start_com9(port);
        const std::string message = std::to_string(got.started) + " " +
                                    std::to_string(static_cast<int>(got.kind)) + " " + got.tip;
        _exit(write(answer[1], message.data(), message.size()) ==
                      static_cast<ssize_t>(message.size())
                  ? 0
                  : 1);
    }
    // Closing the write end here lets read see end of file once the child exits, so the loop below
    // ends.
    close(answer[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("child failed");
    // Parsing: for "0 3 COM9 = …" stoi gives started 0 with at = 1, the second stoi reads "3" with
    // more = 1, and the tip starts at 1 + 1 + 1 + 1 = 4, so spaces inside the tip survive.
    Outcome got;
    std::size_t at = 0;
    got.started = std::stoi(message, &at);
    std::size_t more = 0;
    got.kind = static_cast<PortFailureKind>(std::stoi(message.substr(at + 1), &more));
    got.tip = message.substr(at + 1 + more + 1);
    return got;
}

// Empty when the path cannot be stat'ed; the numeric group id when no group entry has a name.
std::string group_of(const std::string& path) {
    struct stat device {};
    if (stat(path.c_str(), &device) != 0) return {};
    const group* g = getgrgid(device.st_gid);
    return g ? g->gr_name : std::to_string(device.st_gid);
}

// Declared ahead so FailureCase's functions can take the fixture before it is defined.
class StartFailure;

// PrintTo makes gtest show the case's name instead of its raw bytes.
struct FailureCase {
    const char* name;
    // Makes COM9 what the case needs; what it returns holds the device until the case ends.
    std::function<std::shared_ptr<void>(StartFailure&)> make_com9;
    PortFailureKind kind;
    // The status label's tooltip.
    std::function<std::string(const StartFailure&)> tip;
    bool unprivileged = false;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// The using declarations make the fixture's protected line and ports public, so the case lambdas,
// which are not members, can reach them.
class StartFailure : public SerialLineTest, public ::testing::WithParamInterface<FailureCase> {
  public:
    using SerialLineTest::line;
    using SerialLineTest::ports;
    std::string pts() const { return line.slave_path(); }
    std::string in_dir(const char* name) const { return (ports.path() / name).string(); }
    // Links COM9 to the open line and starts a child holding its slave side; the handle is kept so
    // holder_tip and the test can read the child's pid.
    std::shared_ptr<testing::HoldingChild> hold(testing::HoldingChild::Hold how) {
        ports.link(com, line.slave_path());
        holder = std::make_shared<testing::HoldingChild>(line.slave_path(), how);
        return holder;
    }
    // Only valid after hold; otherwise holder is null.
    std::string holder_tip() const {
        return "COM9 = " + pts() + "：已被 line-holder（进程 " + std::to_string(holder->pid()) +
               "）占用，请先关闭该程序";
    }
    std::shared_ptr<testing::HoldingChild> holder;
};

// What make_com9 returns stays alive in held until the test ends, keeping any holding child
// running through the start.
TEST_P(StartFailure, GivesItsReasonAndTooltip) {
    const FailureCase& c = GetParam();
    const auto held = c.make_com9(*this);
    const Outcome got = c.unprivileged ? start_com9_unprivileged() : start_com9(port);
    // A successful start returns 1; every refusal returns 0.
    EXPECT_EQ(got.started, c.kind == PortFailureKind::none ? 1 : 0);
    EXPECT_EQ(got.kind, c.kind) << port.last_error();
    EXPECT_EQ(got.tip, c.tip(*this));
    // Holder details are only checked in process: the child's answer carries no holder.
    if (holder && !c.unprivileged) {
        ASSERT_TRUE(got.holder);
        EXPECT_EQ(got.holder->pid, holder->pid());
        EXPECT_EQ(got.holder->name, testing::holder_name);
        EXPECT_NE(port.last_error().find("line-holder (process "), std::string::npos);
    }
    // In the unprivileged case the fixture's own port was never started, so it stays closed.
    EXPECT_EQ(port.is_open(), c.kind == PortFailureKind::none);
}

using Hold = testing::HoldingChild::Hold;

// The name generator turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, StartFailure,
    ::testing::Values(
        FailureCase{"MissingEntry", [](StartFailure&) { return nullptr; },
                    PortFailureKind::no_device,
                    [](const StartFailure&) { return std::string("COM9 没有对应的设备"); }},
        FailureCase{"DanglingLink",
                    [](StartFailure& t) {
                        // The target is never created, so the entry dangles, and the tip names the
                        // target.
                        t.ports.link(com, t.ports.path() / "unplugged");
                        return nullptr;
                    },
                    PortFailureKind::no_device,
                    [](const StartFailure& t) {
                        return "COM9 = " + t.in_dir("unplugged") +
                               "：设备不存在，请检查适配器是否已插好";
                    }},
        FailureCase{"LinkToARegularFile",
                    [](StartFailure& t) {
                        // The file exists, so the link resolves, but to something that is not a
                        // terminal.
                        std::ofstream(t.ports.path() / "plain-file") << "x";
                        t.ports.link(com, t.ports.path() / "plain-file");
                        return nullptr;
                    },
                    PortFailureKind::not_a_terminal,
                    [](const StartFailure& t) {
                        return "COM9 = " + t.in_dir("plain-file") + "：不是串口设备";
                    }},
        FailureCase{"PermissionRefused",
                    [](StartFailure& t) {
                        // Readable for the unprivileged child; the terminal for its group only.
                        std::filesystem::permissions(t.ports.path(),
                                                     std::filesystem::perms::owner_all |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::group_exec |
                                                         std::filesystem::perms::others_read |
                                                         std::filesystem::perms::others_exec);
                        // 0060 leaves read and write to the group alone; the child cleared its
                        // groups, so it reaches the link through the directory and is refused at
                        // the terminal.
                        chmod(t.pts().c_str(), 0060);
                        t.ports.link(com, t.line.slave_path());
                        return nullptr;
                    },
                    PortFailureKind::permission,
                    [](const StartFailure& t) {
                        return "COM9 = " + t.pts() + "：无权限，请执行 sudo usermod -aG " +
                               group_of(t.pts()) + " $USER 后重新登录";
                    },
                    true},
        FailureCase{"HeldWithFlockByAnotherProcess",
                    [](StartFailure& t) { return t.hold(Hold::with_flock); }, PortFailureKind::busy,
                    [](const StartFailure& t) { return t.holder_tip(); }},
        FailureCase{"HeldWithoutFlockByAnotherProcess",
                    [](StartFailure& t) { return t.hold(Hold::plain_open); }, PortFailureKind::busy,
                    [](const StartFailure& t) { return t.holder_tip(); }},
        FailureCase{"Free",
                    [](StartFailure& t) {
                        // Linked straight to the open line, which nothing else holds.
                        t.ports.link(com, t.line.slave_path());
                        return nullptr;
                    },
                    PortFailureKind::none,
                    [](const StartFailure& t) { return "COM9 = " + t.pts() + "：已打开"; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace motor
