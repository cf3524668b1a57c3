// motor-panel.exe as a separate process under Wine, on a private X server with a window manager
// and a tray host, with a pseudo-terminal behind COM41 in a Wine prefix of the build's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
        start_tray();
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
    fs::path screenshot_file(const std::string& name = "panel-under-wine.png") const {
        return wine_dir_ / name;
    }

    // The tray host ends and a new one starts, as the notification area does when Explorer
    // restarts.
    void restart_tray() {
        tray_ = Child();  // killed and reaped
        wait_until([] { return run({"xdotool", "search", "--class", "trayer"}).exit_code != 0; });
        start_tray();
    }

  private:
    // A tray host of its own: in a 32-pixel tray, Wine 8 stretches its icon window to 20 x 30
    // and clicks on it never reach the program; at 24 pixels they can.
    void start_tray() {
        tray_ = spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                       "--height", "24", "--SetDockType", "true", "--expand", "true"});
        wait_until([] { return run({"xdotool", "search", "--class", "trayer"}).exit_code == 0; });
    }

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
          const fs::path& installed = {}, const std::vector<std::string>& program_options = {})
        : PanelWindow(x, "motor-panel.exe"),
          program_dir_(installed.empty() ? dir.path() / "program" : installed) {
        if (installed.empty()) {
            fs::create_directories(program_dir_);
            fs::copy_file(from_environment("MOTOR_PANEL_EXE"), program_dir_ / "motor-panel.exe",
                          fs::copy_options::overwrite_existing);
        }
        if (saved) std::ofstream(saved_file(), std::ios::binary) << *saved;
        // The tray host lets go of an earlier run's icon a little after that run has ended;
        // until then a new icon docks beside it.
        wait_until([&] { return !x_.tray_icon(0ms); }, 10s);
        SpawnOptions spawn_options;
        spawn_options.cwd = dir.path();
        spawn_options.stderr_file = errors_file_ = dir.path() / "stderr.txt";
        std::vector<std::string> command = {"wine", (program_dir_ / "motor-panel.exe").string()};
        command.insert(command.end(), program_options.begin(), program_options.end());
        process_ = spawn(command, spawn_options);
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

// The display scaling of the prefix for the programs started while this lives (Wine reads
// LogPixels when a program starts); 96 DPI again afterwards.
class DisplayScaling {
  public:
    explicit DisplayScaling(int dpi) { set(dpi); }
    ~DisplayScaling() { set(96); }
    DisplayScaling(const DisplayScaling&) = delete;
    DisplayScaling& operator=(const DisplayScaling&) = delete;

  private:
    static void set(int dpi) {
        run({"wine", "reg", "add", R"(HKCU\Control Panel\Desktop)", "/v", "LogPixels", "/t",
             "REG_DWORD", "/d", std::to_string(dpi), "/f"});
    }
};

// Visual styles for the programs started while this lives: Wine's own theme, as a themed
// Windows desktop has one, with common controls 6 that the program's manifest asks for.
class VisualStyles {
  public:
    VisualStyles() {
        set("ThemeActive", "1");
        set("DllName", R"(C:\windows\resources\themes\light\light.msstyles)");
        set("ColorName", "Blue");
        set("SizeName", "NormalSize");
    }
    ~VisualStyles() { run({"wine", "reg", "delete", key, "/f"}); }
    VisualStyles(const VisualStyles&) = delete;
    VisualStyles& operator=(const VisualStyles&) = delete;

  private:
    static constexpr const char* key =
        R"(HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager)";
    static void set(const char* name, const char* value) {
        run({"wine", "reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"});
    }
};

// What caption_check.exe measures: the window built at the display's DPI, and per control with
// a caption the room the control gives it and what it takes in the control's font.
struct CaptionRoom {
    int id = 0, room_width = 0, room_height = 0, need_width = 0, need_height = 0;
};
struct CaptionCheck {
    int dpi = 0, client_width = 0, client_height = 0;
    std::vector<CaptionRoom> captions;
};

CaptionCheck check_captions(std::optional<int> moved_to_dpi = std::nullopt) {
    std::vector<std::string> command = {"wine",
                                        from_environment("MOTOR_PANEL_CAPTION_CHECK").string()};
    if (moved_to_dpi) command.insert(command.end(), {"--moved-to", std::to_string(*moved_to_dpi)});
    const RunResult r = run(command);
    CaptionCheck check;
    std::istringstream in(r.out);
    in >> check.dpi >> check.client_width >> check.client_height;
    for (CaptionRoom c;
         in >> c.id >> c.room_width >> c.room_height >> c.need_width >> c.need_height;) {
        check.captions.push_back(c);
    }
    return check;
}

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

// The text of a control as the program shows it, UTF-8; "?" when the probe cannot read it.
std::string control_text(int control) {
    const RunResult r = run({"wine", from_environment("MOTOR_PANEL_WINDOW_PROBE").string(),
                             "--text", std::to_string(100 + control), title});
    std::string text = r.exit_code == 0 ? r.out : "?";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Control values used below.
constexpr int 按钮_读当前位置_id = 15, 编辑框_目标位置_id = 18, 按钮_通读地址_id = 9;
// READ_POSITION to the address the window starts with, 010203, with the value 50.
const Bytes read_position = {0x03, 0x02, 0x01, 0x00, 0x32, 0x38};

// The keypad's keys are digits and signs to the key map, never letters: typed on a button they
// send nothing, NumLock on or off, and the focus stays where it was.
TEST_F(PanelUnderWine, KeypadKeysOnAButtonSendNothing) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(panel.wait_for_status(false));
    ASSERT_TRUE(takes_keys(panel));
    ASSERT_TRUE(wait_until([] { return focused_control() == 按钮_通读地址_id; }, 5s));
    const char* keys[] = {"KP_0", "KP_1", "KP_2", "KP_3",        "KP_4",       "KP_5",     "KP_6",
                          "KP_7", "KP_8", "KP_9", "KP_Subtract", "KP_Decimal", "KP_Divide"};
    for (int numlock = 0; numlock < 2; ++numlock) {
        for (const char* key : keys) x().key(panel.window(), key);
        EXPECT_EQ(focused_control(), 按钮_通读地址_id) << "NumLock pass " << numlock;
        x().key(panel.window(), "Num_Lock");
    }
    EXPECT_TRUE(line.read_for(1s).empty());
    // The keys were delivered: a letter after them still sends.
    x().key(panel.window(), "d");
    EXPECT_EQ(line.read(6), read_position);
    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
}

// Tab into a box selects its text, so that typing replaces it.
TEST_F(PanelUnderWine, TabIntoThePositionBoxAndTypingReplacesItsText) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(panel.wait_for_status(false));
    ASSERT_TRUE(takes_keys(panel));
    ASSERT_TRUE(wait_until([] { return focused_control() == 按钮_通读地址_id; }, 5s));
    EXPECT_EQ(control_text(编辑框_目标位置_id), "50");
    for (int i = 0; i < 5; ++i) x().key(panel.window(), "shift+Tab");
    ASSERT_EQ(focused_control(), 编辑框_目标位置_id);
    for (const char* key : {"2", "0", "0"}) x().key(panel.window(), key);
    x().key(panel.window(), "Tab");
    EXPECT_EQ(focused_control(), 按钮_读当前位置_id);
    x().key(panel.window(), "s");
    const Bytes frame = line.read(6);
    ASSERT_EQ(frame.size(), 6u);
    EXPECT_EQ(frame[4], 0xC8);
    EXPECT_EQ(control_text(编辑框_目标位置_id), "200");
    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
}

// Letters go to the command buttons and hex digits to the address box, whatever input method
// the system has: none is attached to the window or any of its controls.
TEST_F(PanelUnderWine, NoControlHasAnInputContext) {
    const RunResult r = run({"wine", from_environment("MOTOR_PANEL_INPUT_CONTEXT_PROBE").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(std::stoi(r.out), 0) << r.out;
}

// Brought back from the tray, by a click or by the menu, the window gives the keyboard to the
// control that had it: D sends at once.
TEST_F(PanelUnderWine, ARestoredWindowGivesTheFocusBackToItsControl) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(panel.wait_for_status(false));
    ASSERT_TRUE(x().tray_icon(20s).has_value()) << "the tray icon is not up";
    ASSERT_TRUE(takes_keys(panel));
    ASSERT_TRUE(wait_until([] { return focused_control() == 按钮_通读地址_id; }, 5s));

    run({"xdotool", "windowminimize", "--sync", panel.window()});
    ASSERT_TRUE(settles(panel, "hidden", [&] { return x().withdrawn(panel.window()); }));
    EXPECT_EQ(probe("--tray-left"), 0);
    ASSERT_TRUE(settles(panel, "shown", [&] { return x().shown_normal(panel.window()); }));
    ASSERT_TRUE(takes_keys(panel));
    EXPECT_TRUE(wait_until([] { return focused_control() == 按钮_通读地址_id; }, 5s))
        << "focus on " << focused_control();
    x().key(panel.window(), "d");
    EXPECT_EQ(line.read(6), read_position);

    // 窗口最小化, then 显示窗口, from the tray's menu: the focus is on 按钮_读当前位置 now.
    const auto choose = [&](int item) {
        run({"xdotool", "mousemove", "--sync", "600", "500"});
        EXPECT_EQ(probe("--tray-right"), 0);
        const Rect menu = panel.wait_for_popup();
        ASSERT_GT(menu.height, 0) << "no popup menu";
        const auto [ix, iy] = item_centre(menu, item);
        x().click(ix, iy);
    };
    choose(2);
    ASSERT_TRUE(settles(panel, "hidden", [&] { return x().withdrawn(panel.window()); }));
    choose(1);
    ASSERT_TRUE(settles(panel, "shown", [&] { return x().shown_normal(panel.window()); }));
    ASSERT_TRUE(takes_keys(panel));
    EXPECT_TRUE(wait_until([] { return focused_control() == 按钮_读当前位置_id; }, 5s))
        << "focus on " << focused_control();
    x().key(panel.window(), "d");
    EXPECT_EQ(line.read(6), read_position);

    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
}

// --trace=FILE appends a line for the frame sent and one for the reply.
TEST_F(PanelUnderWine, TraceToAFileHoldsTheFrameAndTheReply) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41", {}, {"--trace=trace.txt"});
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(panel.wait_for_status(false));
    ASSERT_TRUE(takes_keys(panel));
    x().key(panel.window(), "a");
    EXPECT_EQ(line.read(6), (Bytes{0x00, 0x00, 0x00, 0x20, 0x32, 0x52}));
    line.write({0x0A, 0x00, 0xFF, 0x20, 0xC8, 0xF1});
    const fs::path trace = dir_.path() / "trace.txt";
    const auto has = [&](const char* text) {
        return read_text(trace).find(text) != std::string::npos;
    };
    EXPECT_TRUE(wait_until([&] { return has("RX 0A 00 FF 20 C8 F1"); }, 10s)) << read_text(trace);
    EXPECT_TRUE(has("TX 00 00 00 20 32 52")) << read_text(trace);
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

// The caption of 标签_端口选择 (control value 24) as the program has it.
std::string status_text() {
    return control_text(24);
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

void expect_captions_fit(const CaptionCheck& check) {
    EXPECT_GE(check.captions.size(), 25U);  // buttons, labels, boxes and the group box titles
    for (const CaptionRoom& c : check.captions) {
        EXPECT_LE(c.need_width, c.room_width) << "control " << c.id;
        EXPECT_LE(c.need_height, c.room_height) << "control " << c.id;
    }
}

// At 100, 125, 150 and 200 % the window, its controls and its fonts grow together: every caption
// fits its control in the control's own font, and the client area is the one of 96 DPI scaled;
// so too when the window moves to a display of another DPI.
// At 125 and 150 % the program's window measures 473 x 470 scaled, its frame as Wine draws it
// at that DPI (thin borders that do not grow), and it stands centred.
TEST_F(PanelUnderWine, AtEveryDisplayScalingTheCaptionsFitAndTheWindowGrowsWithThem) {
    int client_width_96 = 0, client_height_96 = 0;
    for (const int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(::testing::Message() << dpi << " DPI");
        DisplayScaling scaling(dpi);
        const CaptionCheck check = check_captions();
        ASSERT_EQ(check.dpi, dpi);
        expect_captions_fit(check);
        if (dpi == 96) {
            client_width_96 = check.client_width;
            client_height_96 = check.client_height;
        } else if (dpi <= 144) {  // at 192 the window is taller than this 1024 x 768 screen
            EXPECT_NEAR(check.client_width, client_width_96 * dpi / 96.0, 1.0);
            EXPECT_NEAR(check.client_height, client_height_96 * dpi / 96.0, 1.0);
        }
        if (dpi != 120 && dpi != 144) continue;  // 96 is the first test's; 192 is off this screen

        PtyLink line(com_number, lines());
        Panel panel(x(), dir_, "41");
        ASSERT_TRUE(panel.up()) << panel.errors();
        const auto view = windows_view_of(title);
        ASSERT_TRUE(view.has_value());
        const long width = view->right - view->left, height = view->bottom - view->top;
        EXPECT_NEAR(width, 473.0 * dpi / 96, 6.0);
        EXPECT_NEAR(height, 470.0 * dpi / 96, 6.0);
        EXPECT_EQ(view->left, (view->screen_width - width) / 2);
        EXPECT_EQ(view->top, (view->screen_height - height) / 2);
        if (dpi == 144) {
            // For a person to look at: every caption whole, crisp, on orange.
            const auto [px, py] = panel.at(4, 4);
            EXPECT_TRUE(wait_until([&] { return x().pixel(px, py) == orange; }, 5s));
            x().screenshot(session_->screenshot_file("panel-under-wine-144dpi.png"));
        }
        ASSERT_TRUE(takes_keys(panel));
        x().key(panel.window(), "Escape");
        EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
    }

    // Moved to a display of another DPI (as Windows 10 and 11 tell it), the window lays itself
    // out again. Wine keeps the frame at the system DPI, where Windows would scale the caption
    // and the menu bar too, so only the client area's width is exact here.
    for (const int dpi : {120, 144, 192}) {
        SCOPED_TRACE(::testing::Message() << "moved to " << dpi << " DPI");
        const CaptionCheck check = check_captions(dpi);
        ASSERT_EQ(check.dpi, dpi);
        expect_captions_fit(check);
        EXPECT_NEAR(check.client_width, client_width_96 * dpi / 96.0, 1.0);
    }
}

// Under visual styles group boxes, labels and the read-only box still take their colours from
// the window's colour handlers: the orange stays orange, the boxes white and silver.
TEST_F(PanelUnderWine, UnderVisualStylesTheColoursStay) {
    VisualStyles styles;
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    struct Point {
        int x, y;
        std::uint32_t colour;
        const char* what;
    };
    const Point points[] = {
        {4, 4, orange, "the window"},
        {8 + 100, 8 + 70, orange, "inside 分组框5"},
        {8 + 8 + 100, 8 + 120 + 2, orange, "标签6 beside its caption"},
        {232 + 24 + 2, 8 + 72 + 2, orange, "标签2 above its caption"},
        {8 + 120 + 40, 8 + 120 + 12, 0xC0C0C0, "编辑框_通读地址 (read-only)"},
        {232 + 112 + 8, 8 + 32 + 12, 0xFFFFFF, "编辑框_目标位置"},
    };
    for (const Point& p : points) {
        const auto [px, py] = panel.at(p.x, p.y);
        EXPECT_TRUE(wait_until([&] { return x().pixel(px, py) == p.colour; }, 5s))
            << p.what << " is " << std::hex << x().pixel(px, py);
    }
    ASSERT_TRUE(takes_keys(panel));
    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
}

// Held over 标签_端口选择, the mouse brings up the label's tooltip (the device and the reason).
// A label that lets the mouse through to the window beneath never shows one.
TEST_F(PanelUnderWine, TheMouseOverThePortStatusShowsItsTooltip) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(panel.wait_for_status(false));
    const auto tooltip_shown = [] {
        return run({"wine", from_environment("MOTOR_PANEL_WINDOW_PROBE").string(), "--tooltip",
                    title})
            .out.starts_with("1");
    };
    ASSERT_TRUE(takes_keys(panel));
    EXPECT_FALSE(tooltip_shown());
    const auto [ax, ay] = panel.at(8 + 8 + 20, 8 + 40 + 12);  // 标签_端口选择, left part
    const auto [bx, by] = panel.at(8 + 8 + 96, 8 + 40 + 12);  // its middle
    run({"xdotool", "mousemove", "--sync", std::to_string(ax), std::to_string(ay)});
    run({"xdotool", "mousemove", "--sync", std::to_string(bx), std::to_string(by)});
    EXPECT_TRUE(wait_until(tooltip_shown, 10s)) << "no tooltip over 标签_端口选择";

    run({"xdotool", "mousemove", "--sync", "5", "5"});
    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
}

// When the taskbar restarts it has forgotten every icon; it announces itself with
// "TaskbarCreated", and the panel adds its icon again. A window hidden in the tray meanwhile
// comes back with a click on the new icon.
TEST_F(PanelUnderWine, TheTrayIconComesBackWhenANewTaskbarIsAnnounced) {
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41");
    ASSERT_TRUE(panel.up()) << panel.errors();
    ASSERT_TRUE(x().tray_icon(20s).has_value()) << "the tray icon is not up";
    run({"xdotool", "windowminimize", "--sync", panel.window()});
    ASSERT_TRUE(settles(panel, "hidden", [&] { return x().withdrawn(panel.window()); }));

    // The notification area forgets the icon and its host restarts.
    EXPECT_EQ(probe("--tray-forget"), 0);
    session_->restart_tray();
    EXPECT_FALSE(x().tray_icon(3s).has_value()) << "the icon stayed without being added again";

    EXPECT_EQ(probe("--taskbar-created"), 0);
    EXPECT_TRUE(x().tray_icon(20s).has_value()) << "the icon was not added again";
    EXPECT_EQ(probe("--tray-left"), 0);
    EXPECT_TRUE(settles(panel, "shown", [&] { return x().shown_normal(panel.window()); }));

    ASSERT_TRUE(takes_keys(panel));
    x().key(panel.window(), "Escape");
    EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
    EXPECT_EQ(read_text(panel.saved_file()), "41");
}

// The installer of this build's architecture, silent, into the prefix: the program files, the
// shortcuts under the name operators know the program by (English here: Wine runs in the C
// locale), the Apps list entry; a panel hidden in the tray during an install or an uninstall is
// closed as the close box closes it, so its port is saved; the uninstaller removes it all.
TEST_F(PanelUnderWine, InstalledSilentlyItStartsAndTheUninstallerRemovesIt) {
    const bool x86 = from_environment("MOTOR_PANEL_WINDOWS_ARCH") == "x86";
    const fs::path program_files =
        session_->drive_c() / (x86 ? "Program Files (x86)" : "Program Files") / "motor-panel";
    const fs::path all_users = session_->drive_c() / "ProgramData" / "Microsoft" / "Windows";
    const fs::path start_menu = all_users / "Start Menu" / "Programs" / "Motor Panel.lnk";
    const fs::path desktop =
        session_->drive_c() / "users" / "Public" / "Desktop" / "Motor Panel.lnk";
    const auto install = [] {
        return run({"wine", from_environment("MOTOR_PANEL_SETUP").string(), "/S"}).exit_code;
    };
    ASSERT_EQ(install(), 0);
    EXPECT_TRUE(fs::exists(program_files / "motor-panel.exe"));
    EXPECT_TRUE(fs::exists(program_files / "motorctl.exe"));
    EXPECT_TRUE(fs::exists(program_files / "uninstall.exe"));
    EXPECT_TRUE(fs::exists(start_menu));
    EXPECT_TRUE(fs::exists(desktop));
    // The registry as the installer of this architecture sees it (an x86 one writes to the
    // 32-bit view, which the Apps list reads too).
    const std::vector<std::string> query = {
        "wine", "reg", "query",
        R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\motor-panel)",
        x86 ? "/reg:32" : "/reg:64"};
    const std::string entry = run(query).out;
    for (const char* value : {"DisplayName", "DisplayVersion", "Publisher", "DisplayIcon",
                              "EstimatedSize", "QuietUninstallString"}) {
        EXPECT_NE(entry.find(value), std::string::npos) << value << " missing in " << entry;
    }
    EXPECT_NE(entry.find("Motor Panel"), std::string::npos) << entry;

    // Installed again while the panel runs hidden in the tray, on the port chosen since.
    {
        PtyLink line(com_number, lines());
        Panel panel(x(), dir_, "41", program_files);
        ASSERT_TRUE(panel.up()) << panel.errors();
        EXPECT_TRUE(panel.wait_for_status(false));
        panel.press_left(8 + 152 + 24, 8 + 16 + 12);  // 按钮_COM加: COM42
        EXPECT_TRUE(panel.wait_for_status(true));
        ASSERT_TRUE(x().tray_icon(20s).has_value());
        run({"xdotool", "windowminimize", "--sync", panel.window()});
        ASSERT_TRUE(settles(panel, "hidden", [&] { return x().withdrawn(panel.window()); }));
        EXPECT_EQ(install(), 0);
        EXPECT_EQ(panel.process().wait(20s), 0) << panel.errors();
        EXPECT_EQ(read_text(panel.saved_file()), "42");
        EXPECT_TRUE(fs::exists(program_files / "motor-panel.exe"));
    }

    // Uninstalled while it runs: closed, then removed.
    PtyLink line(com_number, lines());
    Panel panel(x(), dir_, "41", program_files);
    ASSERT_TRUE(panel.up()) << panel.errors();
    // The uninstaller copies itself away and returns at once; the copy does the work.
    run({"wine", (program_files / "uninstall.exe").string(), "/S"});
    EXPECT_EQ(panel.process().wait(30s), 0) << panel.errors();
    EXPECT_TRUE(wait_until([&] { return !fs::exists(program_files); }, 30s));
    EXPECT_FALSE(fs::exists(start_menu));
    EXPECT_FALSE(fs::exists(desktop));
    EXPECT_NE(run(query).exit_code, 0);
}

}  // namespace
}  // namespace motor::e2e
