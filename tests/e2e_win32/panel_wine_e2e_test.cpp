// motor-panel.exe as a separate process under Wine, on a private X server with a window manager
// and a tray host, with a pseudo-terminal behind COM41 in a Wine prefix of the build's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

constexpr int com_number = 41;  // the prefix maps COM41 to lines/com41

fs::path from_environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? fs::path(value) : fs::path();
}

// The X session and, inside it, the wine server of the private prefix; its captions in the
// menu bar (Wine's own face holds no Chinese) borrow the glyphs of the installed CJK face.
class WineSession {
  public:
    WineSession() : wine_dir_(from_environment("MOTOR_PANEL_WINE_DIR")) {
        // A tray host of its own: in a 32-pixel tray, Wine 8 stretches its icon window to
        // 20 x 30 and clicks on it never reach the program; at 24 pixels they can.
        tray_ = spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                       "--height", "24", "--SetDockType", "true", "--expand", "true"});
        wait_until([] { return run({"xdotool", "search", "--class", "trayer"}).exit_code == 0; });
        ::setenv("WINEPREFIX", (wine_dir_ / "prefix").c_str(), 1);
        ::setenv("WINEDEBUG", "+systray", 1);
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        run({script("wine-server.sh"), "start", wine_dir_.string()});
        run({"wine", "reg", "add",
             R"(HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink)", "/v",
             "Tahoma", "/t", "REG_MULTI_SZ", "/d", "wqy-microhei.ttc,WenQuanYi Micro Hei", "/f"});
    }
    ~WineSession() { run({script("wine-server.sh"), "stop", wine_dir_.string()}); }

    XSession& x() { return x_; }
    fs::path lines() const { return wine_dir_ / "lines"; }
    fs::path drive_c() const { return wine_dir_ / "prefix" / "drive_c"; }
    fs::path screenshot_file() const { return wine_dir_ / "panel-under-wine.png"; }

  private:
    static std::string script(const char* name) {
        return (from_environment("MOTOR_PANEL_SCRIPTS") / name).string();
    }
    XSession x_{false};
    Child tray_;
    fs::path wine_dir_;
};

// One run of the program: its own copy in a directory of its own (the saved port file lies
// beside it), or the installed one, started from another directory.
class Panel : public PanelWindow {
  public:
    Panel(XSession& x, const TemporaryDirectory& dir, std::optional<std::string> saved,
          const fs::path& installed = {})
        : PanelWindow(x, "motor-panel.exe"),
          program_dir_(installed.empty() ? dir.path() / "program" : installed) {
        if (installed.empty()) {
            fs::create_directories(program_dir_);
            fs::copy_file(from_environment("MOTOR_PANEL_EXE"), program_dir_ / "motor-panel.exe");
        }
        if (saved) std::ofstream(saved_file(), std::ios::binary) << *saved;
        // The tray host lets go of an earlier run's icon a little after that run has ended;
        // until then a new icon docks beside it.
        wait_until([&] { return !x_.tray_icon(0ms); }, 10s);
        SpawnOptions options;
        options.cwd = dir.path();
        options.stderr_file = errors_file_ = dir.path() / "stderr.txt";
        process_ = spawn({"wine", (program_dir_ / "motor-panel.exe").string()}, options);
        const auto id = x_.find_window(title, 60s);
        if (id) attach(*id);  // keys activate the window themselves
    }

    Child& process() { return process_; }
    fs::path saved_file() const { return program_dir_ / saved_file_name; }
    std::string errors() const { return read_text(errors_file_); }

  private:
    fs::path program_dir_;
    fs::path errors_file_;
    Child process_;
};

// The window's outer rectangle and the screen's size as a Windows program reads them.
struct WindowsView {
    long left = 0, top = 0, right = 0, bottom = 0;
    int screen_width = 0, screen_height = 0;
    int visible = 0, iconic = 0;
};

std::optional<WindowsView> windows_view_of(const std::string& window_title) {
    const RunResult r =
        run({"wine", from_environment("MOTOR_PANEL_WINDOW_PROBE").string(), window_title});
    WindowsView v;
    std::istringstream in(r.out);
    if (r.exit_code != 0 || !(in >> v.left >> v.top >> v.right >> v.bottom >> v.screen_width >>
                              v.screen_height >> v.visible >> v.iconic)) {
        return std::nullopt;
    }
    return v;
}

constexpr int item_exit = 3;

class PanelUnderWine : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { session_ = new WineSession; }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }

    XSession& x() { return session_->x(); }
    fs::path lines() const { return session_->lines(); }

    // The state is reached and still holds half a second later: a late report from the window
    // system, acted on, would show in that time.
    ::testing::AssertionResult settles(Panel& panel, const char* name,
                                       const std::function<bool()>& state) {
        const bool reached = wait_until(state, 10s);
        if (reached) std::this_thread::sleep_for(500ms);
        if (reached && state()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "not " << name << (reached ? " 500 ms later" : "") << ": viewable "
               << x().viewable(panel.window()) << ", WM_STATE '" << x().wm_state(panel.window())
               << "'";
    }

    // Activates the window until Wine has made it the foreground window: X reports the
    // activation before Wine has read it, and a key pressed in between goes nowhere (on a loaded
    // machine an Esc was lost that way and the program never ended). A window that has only just
    // appeared can miss the activation altogether, so it is asked again on every look.
    ::testing::AssertionResult takes_keys(Panel& panel) {
        const auto foreground = [&] {
            x().activate(panel.window());
            return run({"wine", from_environment("MOTOR_PANEL_WINDOW_PROBE").string(),
                        "--foreground", title})
                .out.starts_with("1");
        };
        if (wait_until(foreground, 20s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "Wine never made the window the foreground window";
    }

    // Runs the window probe on the panel's window with an action; its exit code.
    static int probe(const char* action) {
        return run({"wine", from_environment("MOTOR_PANEL_WINDOW_PROBE").string(), action, title})
            .exit_code;
    }

    static inline WineSession* session_ = nullptr;
    TemporaryDirectory dir_;
};

TEST_F(PanelUnderWine, OpensTheSavedPortSendsKeyAShowsTheReplyAndEndsOnEsc) {
    PtyLink line(com_number, lines());  // outlives the program: its far end never goes first
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();

    // The outer rectangle as the program reads it: 473 x 470, centred on the screen.
    const auto view = windows_view_of(title);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->right - view->left, 473);
    EXPECT_EQ(view->bottom - view->top, 470);
    EXPECT_EQ(view->left, (view->screen_width - 473) / 2);
    EXPECT_EQ(view->top, (view->screen_height - 470) / 2);

    EXPECT_TRUE(panel.wait_for_status(false));    // 串口 41 启动成功！
    x().screenshot(session_->screenshot_file());  // the captions, for a person to look at

    ASSERT_TRUE(takes_keys(panel));
    x().key(panel.window(), "a");
    EXPECT_EQ(line.read(6), (Bytes{0x00, 0x00, 0x00, 0x20, 0x32, 0x52}));
    // The motor at FF000A answers with position 200; its address becomes the target address.
    line.write({0x0A, 0x00, 0xFF, 0x20, 0xC8, 0xF1});
    const auto [px, py] = panel.at(232 + 112 + 10, 8 + 72 + 12);  // 编辑框_实际位置, turned green
    EXPECT_TRUE(wait_until([&] { return x().pixel(px, py) == 0x00FF00; }, 5s));
    x().key(panel.window(), "d");
    EXPECT_EQ(line.read(6), (Bytes{0x0A, 0x00, 0xFF, 0x00, 0x32, 0x3B}));

    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "41");
}

// The control with the keyboard focus as its Control value (the Win32 front end gives each
// control the id 100 + that value); -1 when the probe cannot tell.
int focused_control() {
    const RunResult r =
        run({"wine", from_environment("MOTOR_PANEL_WINDOW_PROBE").string(), "--focus", title});
    return r.exit_code == 0 ? std::stoi(r.out) - 100 : -1;
}

TEST_F(PanelUnderWine, TabAndShiftTabMoveTheFocusFromTheLastUnitToTheFirst) {
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    // Control values: 按钮_通读地址 9, 编辑框_通读地址 8, 按钮_恢复出厂预留 5, 编辑框_实际位置 11;
    // after 按钮_恢复出厂运行方向 (0), the last in Tab order, comes 按钮_开 (29), the first.
    ASSERT_TRUE(takes_keys(panel));
    EXPECT_TRUE(wait_until([] { return focused_control() == 9; }, 5s));  // the creation handler's
    x().key(panel.window(), "Tab");
    EXPECT_EQ(focused_control(), 8);
    x().key(panel.window(), "Tab");
    EXPECT_EQ(focused_control(), 5);
    for (int i = 0; i < 3; ++i) x().key(panel.window(), "shift+Tab");  // 8 9 11
    EXPECT_EQ(focused_control(), 11);
    for (int i = 0; i < 8; ++i) x().key(panel.window(), "Tab");  // 9 8 5 4 3 2 1 0
    EXPECT_EQ(focused_control(), 0);
    x().key(panel.window(), "Tab");
    EXPECT_EQ(focused_control(), 29);

    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
}

TEST_F(PanelUnderWine, ComPlusPressedWithTheMouseTriesTheNextPort) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(panel.wait_for_status(false));
    panel.press_left(8 + 152 + 24, 8 + 16 + 12);  // 按钮_COM加: COM42 has no line
    EXPECT_TRUE(panel.wait_for_status(true));
    panel.press_left(8 + 8 + 24, 8 + 16 + 12);  // 按钮_COM减: back on COM41
    EXPECT_TRUE(panel.wait_for_status(false));
    panel.press_left(8 + 152 + 24, 8 + 16 + 12);

    ASSERT_TRUE(takes_keys(panel));
    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "42");
}

// The caption of 标签_端口选择 (control id 100 + 24) as the program has it.
std::string status_text() {
    std::string text =
        run({"wine", from_environment("MOTOR_PANEL_WINDOW_PROBE").string(), "--text", "124", title})
            .out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool status_becomes(const std::string& wanted) {
    return wait_until([&] { return status_text() == wanted; }, 20s);
}

// Wine sends no device notices for ports it maps to pseudo-terminals: the test posts the one
// Windows broadcasts when a device comes or goes. 0 when some window of the serial layer heard it.
int post_device_change() {
    return run({"wine", from_environment("MOTOR_PANEL_WINDOW_PROBE").string(), "--device-change",
                title})
        .exit_code;
}

// The Linux process of the Windows program `exe_name` that runs in this test's prefix; 0 when
// there is none.
pid_t windows_process(const std::string& exe_name) {
    const std::string prefix = "WINEPREFIX=" + std::string(std::getenv("WINEPREFIX"));
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string command = read_text(entry.path() / "cmdline");
        const std::string program = command.substr(0, command.find('\0'));
        if (!program.ends_with("\\" + exe_name)) continue;
        const std::string environment = read_text(entry.path() / "environ");
        if (environment.find(prefix + '\0') == std::string::npos) continue;
        return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}

TEST_F(PanelUnderWine, ALostPortStartsByItselfWhenItsDeviceIsBackAndWaitsWithoutCpu) {
    auto line = std::make_unique<PtyLink>(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(status_becomes("串口 41 启动成功！")) << status_text();

    // The adapter is pulled: the far end closes, and the status shows the loss.
    line->close_master();
    ASSERT_TRUE(status_becomes("串口 41 启动失败，请重新选择！")) << status_text();

    // Waiting for the device costs nothing: the serial layer sleeps in its hidden window's
    // message loop, the event thread in its own.
    // The program itself, which has used CPU to start: the process wine starts is start.exe,
    // which waits for it.
    const pid_t program = windows_process("motor-panel.exe");
    ASSERT_GT(program, 0) << "no motor-panel.exe process in this prefix";
    const long before = cpu_ticks(program);
    EXPECT_GT(before, 0);
    std::this_thread::sleep_for(10s);  // measuring idle CPU needs an interval of idleness
    const long used = cpu_ticks(program) - before;
    std::printf(
        "CPU used by the panel's process in 10 s of waiting for its device: %ld ticks "
        "(%ld per second)\n",
        used, sysconf(_SC_CLK_TCK));
    EXPECT_LT(used, 100) << "a spinning wait would use about 1000";

    // The adapter is back under the same number, and Windows tells every window so.
    line.reset();
    line = std::make_unique<PtyLink>(com_number, lines());
    EXPECT_EQ(post_device_change(), 0);
    ASSERT_TRUE(status_becomes("串口 41 启动成功！")) << status_text();
    ASSERT_TRUE(takes_keys(panel));
    x().key(panel.window(), "a");  // and it carries a command again
    EXPECT_EQ(line->read(6), (Bytes{0x00, 0x00, 0x00, 0x20, 0x32, 0x52}));

    // Lost again; COM- during the wait chooses COM40 and ends the wait: the device coming back
    // under COM41 is no longer heard.
    line->close_master();
    ASSERT_TRUE(status_becomes("串口 41 启动失败，请重新选择！")) << status_text();
    panel.press_left(8 + 8 + 24, 8 + 16 + 12);  // 按钮_COM减
    ASSERT_TRUE(status_becomes("串口 40 启动失败，请重新选择！")) << status_text();
    line.reset();
    line = std::make_unique<PtyLink>(com_number, lines());
    EXPECT_NE(post_device_change(), 0) << "a window still waits for a device";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(status_text(), "串口 40 启动失败，请重新选择！");

    ASSERT_TRUE(takes_keys(panel));
    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "40");
}

TEST_F(PanelUnderWine, MinimisingHidesToTheTrayWhoseClickShowsItAndWhoseMenuEndsIt) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(x().tray_icon(20s).has_value()) << "the tray icon is not up";

    // Iconic first (the window manager's doing), then withdrawn once the program has hidden it;
    // the program reads its window as hidden and minimised.
    run({"xdotool", "windowminimize", "--sync", panel.window()});
    EXPECT_TRUE(settles(panel, "hidden", [&] { return x().withdrawn(panel.window()); }));
    auto view = windows_view_of(title);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->visible, 0);
    EXPECT_EQ(view->iconic, 1);
    EXPECT_TRUE(x().tray_icon(1s).has_value());

    // A left click on the icon, as the notification area reports it, brings it back.
    EXPECT_EQ(probe("--tray-left"), 0);
    EXPECT_TRUE(settles(panel, "shown", [&] { return x().shown_normal(panel.window()); }));
    view = windows_view_of(title);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->right - view->left, 473);  // normal size again
    EXPECT_EQ(view->iconic, 0);

    // A right click opens the menu at the pointer; "退出", chosen with the left button, ends it.
    run({"xdotool", "mousemove", "--sync", "600", "500"});
    EXPECT_EQ(probe("--tray-right"), 0);
    const Rect menu = panel.wait_for_popup();
    ASSERT_GT(menu.height, 0) << "no popup menu";
    EXPECT_EQ(menu.x + menu.width, 600 - 5);  // its top-right corner 5 px up-left
    EXPECT_EQ(menu.y, 500 - 5);
    const auto [ix, iy] = item_centre(menu, item_exit);
    x().click(ix, iy);
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "41");
    EXPECT_TRUE(wait_until([&] { return !x().tray_icon(0ms); }, 5s));
}

TEST_F(PanelUnderWine, AHiddenWindowEndsOnACloseRequest) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    run({"xdotool", "windowminimize", "--sync", panel.window()});
    ASSERT_TRUE(settles(panel, "hidden", [&] { return x().withdrawn(panel.window()); }));

    // A close request (the session ending, the taskbar's close) ends it without showing it.
    EXPECT_EQ(probe("--close"), 0);
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "41");
    EXPECT_FALSE(x().viewable(panel.window()));
}

TEST_F(PanelUnderWine, InstalledSilentlyItStartsAndTheUninstallerRemovesIt) {
    const fs::path program_files = session_->drive_c() / "Program Files" / "motor-panel";
    const fs::path shortcut = session_->drive_c() / "ProgramData" / "Microsoft" / "Windows" /
                              "Start Menu" / "Programs" / "motor-panel" / "motor-panel.lnk";
    ASSERT_EQ(run({"wine", from_environment("MOTOR_PANEL_SETUP").string(), "/S"}).exit_code, 0);
    EXPECT_TRUE(fs::exists(program_files / "motor-panel.exe"));
    EXPECT_TRUE(fs::exists(program_files / "motorctl.exe"));
    EXPECT_TRUE(fs::exists(program_files / "uninstall.exe"));
    EXPECT_TRUE(fs::exists(shortcut));

    {
        PtyLink line(com_number, lines());
        Panel panel(x(), dir_, "41", program_files);
        ASSERT_TRUE(panel.up()) << panel.errors();
        EXPECT_TRUE(panel.wait_for_status(false));
        ASSERT_TRUE(takes_keys(panel));
        x().key(panel.window(), "Escape");
        EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
    }

    // The uninstaller copies itself away and returns at once; the copy does the work.
    run({"wine", (program_files / "uninstall.exe").string(), "/S"});
    EXPECT_TRUE(wait_until([&] { return !fs::exists(program_files); }, 30s));
    EXPECT_FALSE(fs::exists(shortcut));
    EXPECT_FALSE(fs::exists(shortcut.parent_path()));
}

}  // namespace
}  // namespace motor::e2e
