// The real program as a separate process, under a private X server with a window manager and a
// tray host, with a pseudo-terminal linked as its serial port.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness.h"
#include "panel_window.h"
#include "temporary_directory.h"

namespace motor::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::TemporaryDirectory;

// One run of the panel: its own copy of the program in a directory of its own (the saved port
// file lies beside the program), started from another directory.
class Panel : public PanelWindow {
  public:
    Panel(XSession& x, const TemporaryDirectory& dir, const fs::path& port_dir,
          std::optional<std::string> saved, const std::vector<std::string>& options_given = {})
        : PanelWindow(x, "motor-panel"), program_dir_(dir.path() / "program") {
        fs::create_directories(program_dir_);
        fs::copy_file(MOTOR_PANEL_BINARY, program_dir_ / "motor-panel");
        if (saved) std::ofstream(saved_file(), std::ios::binary) << *saved;
        SpawnOptions options;
        options.env["MOTOR_PANEL_PORT_DIR"] = port_dir.string();
        options.cwd = dir.path();
        options.stderr_file = errors_file_ = dir.path() / "stderr.txt";
        std::vector<std::string> argv{(program_dir_ / "motor-panel").string()};
        argv.insert(argv.end(), options_given.begin(), options_given.end());
        process_ = spawn(argv, options);
        const auto id = x_.find_window(title, 20s);
        if (!id) return;
        x_.activate(*id);
        attach(*id);
    }

    Child& process() { return process_; }
    fs::path saved_file() const { return program_dir_ / saved_file_name; }
    std::string errors() const { return read_text(errors_file_); }

    // Hidden: withdrawn, with no WM_STATE and no taskbar button (an iconic window has both).
    // Shown: viewable, and the window manager has it as a normal window. Each is checked once
    // reached and again half a second later: a late report from the window system, acted on,
    // would show in that time.
    ::testing::AssertionResult settles_hidden() {
        return settles("hidden", [&] { return x_.withdrawn(window_); });
    }
    ::testing::AssertionResult settles_shown() {
        return settles("shown", [&] { return x_.shown_normal(window_); });
    }

    // The menu bar's one menu, "托盘右键", opened with a click on its title.
    Rect open_menu_bar_menu() {
        x_.activate(window_);
        x_.click(client_.x + 20, (client_.y + content_top_) / 2);
        return wait_for_popup();
    }

  private:
    ::testing::AssertionResult settles(const char* name, const std::function<bool()>& state) {
        const bool reached = wait_until(state, 10s);
        if (reached) std::this_thread::sleep_for(500ms);  // the "still so" interval
        if (reached && state()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "not " << name << (reached ? " 500 ms later" : "") << ": viewable "
               << x_.viewable(window_) << ", WM_STATE '" << x_.wm_state(window_)
               << "', taskbar button " << x_.in_client_list(window_);
    }

    fs::path program_dir_;
    fs::path errors_file_;
    Child process_;
};

constexpr int item_show_window = 1;
constexpr int item_minimise_window = 2;

std::pair<int, int> centre(const Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

class ProgramTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { session_ = new XSession(true); }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }

    fs::path port_dir() const { return dir_.path() / "ports"; }
    XSession& x() { return *session_; }

    void click_tray_icon(int button = 1) {
        const auto icon = x().tray_icon();
        ASSERT_TRUE(icon.has_value()) << "the tray icon is not up";
        const auto [cx, cy] = centre(*icon);
        x().click(cx, cy, button);
    }
    Rect open_tray_menu(Panel& panel) {
        click_tray_icon(3);
        return panel.wait_for_popup();
    }

    static inline XSession* session_ = nullptr;
    TemporaryDirectory dir_;
};

TEST_F(ProgramTest, StartsOnTheSavedPortSendsKeyAAndShowsTheReply) {
    PtyLink line(5, port_dir());
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    EXPECT_FALSE(device_free(line.slave_path()));  // COM5 is open, and held
    EXPECT_TRUE(panel.wait_for_status(false));     // 串口 5 启动成功！

    x().key(panel.window(), "a");
    EXPECT_EQ(line.read(6), (Bytes{0x00, 0x00, 0x00, 0x20, 0x32, 0x52}));
    // The motor at FF000A answers with position 200; its address becomes the target address.
    line.write({0x0A, 0x00, 0xFF, 0x20, 0xC8, 0xF1});
    const auto [px, py] = panel.at(232 + 112 + 10, 8 + 72 + 12);  // 编辑框_实际位置, turned green
    EXPECT_TRUE(wait_until([&] { return x().pixel(px, py) == 0x00FF00; }, 5s));
    x().key(panel.window(), "d");
    EXPECT_EQ(line.read(6), (Bytes{0x0A, 0x00, 0xFF, 0x00, 0x32, 0x3B}));

    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(10s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "5");
}

TEST_F(ProgramTest, ComPlusPressedWithTheMouseTriesTheNextPort) {
    PtyLink line(5, port_dir());
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    ASSERT_TRUE(panel.wait_for_status(false));
    panel.press_left(8 + 152 + 24, 8 + 16 + 12);  // 按钮_COM加: COM6 has no device
    EXPECT_TRUE(panel.wait_for_status(true));
    EXPECT_TRUE(wait_until([&] { return device_free(line.slave_path()); }, 5s));
    panel.press_left(8 + 8 + 24, 8 + 16 + 12);  // 按钮_COM减: back on COM5
    EXPECT_TRUE(panel.wait_for_status(false));
    EXPECT_FALSE(device_free(line.slave_path()));

    panel.press_left(8 + 152 + 24, 8 + 16 + 12);
    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(10s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "6");
}

TEST_F(ProgramTest, TheMinimiseBoxHidesToTheTrayAndATrayClickBringsItBack) {
    PtyLink line(1, port_dir());
    Panel panel(x(), dir_, port_dir(), std::nullopt);  // no file: COM1, and the file is made
    ASSERT_TRUE(panel.up());
    ASSERT_TRUE(x().tray_icon().has_value()) << "the tray icon is not up";

    run({"xdotool", "windowminimize", "--sync", panel.window()});
    EXPECT_TRUE(panel.settles_hidden());
    EXPECT_TRUE(x().tray_icon().has_value());

    click_tray_icon();
    EXPECT_TRUE(panel.settles_shown());
    const Rect restored = x().geometry(panel.window());
    EXPECT_LT(restored.width, 473 + 1);
    EXPECT_GT(restored.width, 400);

    // Hidden again by a click on the icon, then "退出" from the tray menu ends the program
    // without showing the window.
    click_tray_icon();
    EXPECT_TRUE(panel.settles_hidden());
    ASSERT_GT(open_tray_menu(panel).height, 0);
    run({"xdotool", "key", "Down", "Down", "Down", "Down", "Return"});
    EXPECT_EQ(panel.process().wait(10s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "1");
    EXPECT_FALSE(x().tray_icon(500ms).has_value());
}

TEST_F(ProgramTest, ATrayClickHidesAShownWindowAndTheNextShowsIt) {
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    ASSERT_TRUE(panel.settles_shown());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        click_tray_icon();
        EXPECT_TRUE(panel.settles_hidden());
        click_tray_icon();
        EXPECT_TRUE(panel.settles_shown());
    }
}

TEST_F(ProgramTest, MenuBarMinimiseHidesAndTrayMenuShowBringsItBack) {
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    for (const bool keyboard : {true, false}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(keyboard ? "keyboard" : "mouse") + ", round " +
                         std::to_string(round));
            const Rect menu = panel.open_menu_bar_menu();
            ASSERT_GT(menu.height, 0);
            if (keyboard) {
                run({"xdotool", "key", "Down", "Down", "Down", "Return"});
            } else {
                const auto [ix, iy] = item_centre(menu, item_minimise_window);
                x().click(ix, iy);
            }
            EXPECT_TRUE(panel.settles_hidden());

            const Rect tray_menu = open_tray_menu(panel);
            ASSERT_GT(tray_menu.height, 0);
            if (keyboard) {
                run({"xdotool", "key", "Down", "Down", "Return"});
            } else {
                const auto [ix, iy] = item_centre(tray_menu, item_show_window);
                x().click(ix, iy);
            }
            EXPECT_TRUE(panel.settles_shown());
        }
    }
}

TEST_F(ProgramTest, ADoubleClickOnTheTrayIconEndsWhereItStarted) {
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    const auto icon = x().tray_icon();
    ASSERT_TRUE(icon.has_value());
    const auto [cx, cy] = centre(*icon);
    x().double_click(cx, cy);
    EXPECT_TRUE(panel.settles_shown());

    click_tray_icon();
    ASSERT_TRUE(panel.settles_hidden());
    x().double_click(cx, cy);
    EXPECT_TRUE(panel.settles_hidden());
}

TEST_F(ProgramTest, OnlyTheLeftButtonChoosesATrayMenuItem) {
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    const Rect menu = open_tray_menu(panel);
    ASSERT_GT(menu.height, 0);
    const auto [ix, iy] = item_centre(menu, item_minimise_window);
    x().click(ix, iy, 3);
    EXPECT_TRUE(panel.settles_shown());  // "窗口最小化" did not run
    x().click(ix, iy, 1);
    EXPECT_TRUE(panel.settles_hidden());
}

TEST_F(ProgramTest, TheWindowShowsTheTrayIconsPicture) {
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    const std::vector<std::uint32_t> icon = x().window_icon(panel.window());
    ASSERT_EQ(icon.size(), 2u + 16 * 16);
    EXPECT_EQ(icon[0], 16u);
    EXPECT_EQ(icon[1], 16u);
    const auto at = [&](int row, int column) { return icon[2 + std::size_t(row) * 16 + column]; };
    EXPECT_EQ(at(8, 1), 0xFF00FF00u);  // both triangles are six pixels wide in row 8
    EXPECT_EQ(at(8, 14), 0xFF00FF00u);
    EXPECT_EQ(at(0, 0) >> 24, 0u);  // transparent around them
    EXPECT_EQ(at(8, 7) >> 24, 0u);
}

// Loads every core with a busy process for as long as it lives: the X server, xdotool and the
// panel then compete for time, as on a busy desktop.
class BusyCores {
  public:
    explicit BusyCores(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            busy_.push_back(spawn({"sh", "-c", "while :; do :; done"}));
        }
    }

  private:
    std::vector<Child> busy_;
};

// The server's auto-repeat on for one test; the session keeps it off otherwise.
class AutoRepeat {
  public:
    AutoRepeat() { run({"xset", "r", "on"}); }
    ~AutoRepeat() { run({"xset", "r", "off"}); }
    AutoRepeat(const AutoRepeat&) = delete;
    AutoRepeat& operator=(const AutoRepeat&) = delete;
};

TEST_F(ProgramTest, AHeldKeySendsOneFrameOnABusyMachine) {
    PtyLink line(5, port_dir());
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    ASSERT_TRUE(panel.wait_for_status(false));
    x().activate(panel.window());
    const AutoRepeat repeat;
    const BusyCores load(2);
    std::vector<std::size_t> frames;
    for (int attempt = 0; attempt < 20; ++attempt) {
        x().hold_key("d", 1600ms);  // repeats start after 660 ms
        std::vector<std::uint8_t> sent = line.read(6, 5s);
        const auto more = line.read_for(500ms);  // anything more comes right after the release
        sent.insert(sent.end(), more.begin(), more.end());
        frames.push_back(sent.size() / 6);
    }
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 1u), 20)
        << "frames per hold: " << ::testing::PrintToString(frames);
}

// The ways out that come from outside the window: each saves the port chosen during the run.
TEST_F(ProgramTest, SignalsEndTheProgramTheWayTheCloseBoxDoes) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        TemporaryDirectory dir;
        const fs::path ports = dir.path() / "ports";
        PtyLink line(5, ports);
        Panel panel(x(), dir, ports, "5");
        ASSERT_TRUE(panel.up());
        ASSERT_TRUE(panel.wait_for_status(false));
        panel.press_left(8 + 152 + 24, 8 + 16 + 12);  // 按钮_COM加: COM6
        ASSERT_TRUE(panel.wait_for_status(true));
        if (sig == SIGHUP) {  // hidden in the tray this time
            click_tray_icon();
            ASSERT_TRUE(panel.settles_hidden());
        }
        ::kill(panel.process().pid(), sig);
        EXPECT_EQ(panel.process().wait(10s), 0) << panel.errors();
        EXPECT_EQ(read_text(panel.saved_file()), "6");
        EXPECT_FALSE(x().tray_icon(500ms).has_value());
    }
}

TEST_F(ProgramTest, APortHeldByAnotherProgramShowsTheFailureText) {
    PtyLink line(5, port_dir());
    Child holder = spawn({"flock", "--exclusive", line.slave_path().string(), "sleep", "60"});
    ASSERT_TRUE(wait_until([&] { return !device_free(line.slave_path()); }, 5s));
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    EXPECT_TRUE(panel.wait_for_status(true));
    x().key(panel.window(), "a");
    EXPECT_TRUE(line.read_for(500ms).empty());  // a closed port sends nothing
}

TEST_F(ProgramTest, TheLineGoingAwayShowsTheFailureTextAndCostsNoCpu) {
    auto line = std::make_unique<PtyLink>(5, port_dir());
    Panel panel(x(), dir_, port_dir(), "5");
    ASSERT_TRUE(panel.up());
    ASSERT_TRUE(panel.wait_for_status(false));
    line->close_master();
    EXPECT_TRUE(panel.wait_for_status(true));
    const long before = cpu_ticks(panel.process().pid());
    std::this_thread::sleep_for(2s);  // measuring idle CPU needs an interval of idleness
    const long used = cpu_ticks(panel.process().pid()) - before;
    EXPECT_LT(used, 20) << "clock ticks used in 2 s after the loss";
}

#ifdef MOTOR_SIM_BINARY
// The demo's pair: the panel on COM1 with motor-sim linked there, keys in, replies shown, and
// the panel's trace and the simulator's showing the same frames.
TEST_F(ProgramTest, AnswersFromTheSimulatedMotorAndTracesTheTraffic) {
    SpawnOptions sim_options;
    sim_options.env["MOTOR_PANEL_PORT_DIR"] = port_dir().string();
    sim_options.stdout_file = dir_.path() / "sim-trace.txt";
    sim_options.stderr_file = dir_.path() / "sim-messages.txt";
    Child sim = spawn({MOTOR_SIM_BINARY, "--motor=010203:120"}, sim_options);
    ASSERT_TRUE(wait_until([&] { return fs::is_symlink(port_dir() / "com1"); }))
        << read_text(dir_.path() / "sim-messages.txt");

    const fs::path trace = dir_.path() / "panel-trace.txt";
    Panel panel(x(), dir_, port_dir(), std::nullopt, {"--trace=" + trace.string()});
    ASSERT_TRUE(panel.up());
    ASSERT_TRUE(panel.wait_for_status(false));  // 串口 1 启动成功！

    const auto shown = [&](const std::string& line) {
        return wait_until([&] { return read_text(trace).find(line) != std::string::npos; }, 5s);
    };
    x().key(panel.window(), "d");
    EXPECT_TRUE(shown("TX 03 02 01 00 32 38  READ_POSITION value 50 to 010203"))
        << read_text(trace);
    EXPECT_TRUE(shown("RX 03 02 01 00 78 7E  reply from 010203 position 120")) << read_text(trace);
    const auto [px, py] = panel.at(232 + 112 + 10, 8 + 72 + 12);  // 编辑框_实际位置, turned green
    EXPECT_TRUE(wait_until([&] { return x().pixel(px, py) == 0x00FF00; }, 5s));
    x().key(panel.window(), "a");
    EXPECT_TRUE(shown("RX 03 02 01 20 78 9E  reply from 010203 position 120")) << read_text(trace);

    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(10s), 0) << panel.errors();
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(10s), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(port_dir() / "com1")));
    const std::string sim_trace = read_text(dir_.path() / "sim-trace.txt");
    EXPECT_NE(sim_trace.find("RX 00 00 00 20 32 52  BROADCAST_READ_ADDRESS value 50 to 000000 "
                             "(broadcast)"),
              std::string::npos)
        << sim_trace;
}
#endif

TEST(ProgramWithoutDisplay, SaysSoAndEndsWithMinusOne) {
    const RunResult r = run({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb",
                             "sh", "-c", std::string(MOTOR_PANEL_BINARY) + " 2>&1"});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.out.find("motor-panel: cannot open the window"), std::string::npos) << r.out;
}

TEST(ProgramCommandLine, HelpAndVersionNeedNoDisplay) {
    const RunResult help = run({MOTOR_PANEL_BINARY, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    const RunResult version = run({MOTOR_PANEL_BINARY, "--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "motor-panel " MOTOR_PANEL_VERSION "\n");
}

}  // namespace
}  // namespace motor::e2e
