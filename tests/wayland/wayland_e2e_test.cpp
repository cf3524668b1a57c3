// The real program on a headless Wayland desktop: sway with XWayland, swaybar as the tray host,
// a session bus of its own, keys and clicks through the virtual input protocols, pictures with
// grim, and motor-sim on a pseudo-terminal as the motor. The panel runs first as it chooses its
// platform on such a desktop (X11 through XWayland), then on Wayland alone. The cases run in
// order on one desktop and one panel.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "harness.h"
#include "panel_window.h"
#include "temporary_directory.h"
#include "wayland_session.h"

namespace motor::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::TemporaryDirectory;

constexpr int key_a = 30;  // Linux input code
constexpr int key_escape = 1;

std::string output_path(const std::string& name) {
    return (fs::path(WAYLAND_E2E_OUTPUT_DIR) / name).string();
}

// How many pixels of the rectangle in the PNG are pure green (the reply highlight, the icon).
long green_pixels(const fs::path& png, const Rect& r) {
    const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                             std::to_string(r.x) + "+" + std::to_string(r.y);
    const RunResult out = run({"convert", png.string(), "-crop", crop, "+repage", "-fill", "black",
                               "+opaque", "#00FF00", "-fill", "white", "-opaque", "#00FF00",
                               "-format", "%[fx:round(mean*w*h)]", "info:"});
    return out.exit_code == 0 ? std::atol(out.out.c_str()) : -1;
}

// The program's popup menu on XWayland: its viewable override-redirect window.
std::optional<Rect> x11_popup(const std::string& display) {
    const std::string ids =
        run({"env", "DISPLAY=" + display, "xdotool", "search", "--classname", "motor-panel"}).out;
    std::istringstream lines(ids);
    for (std::string id; std::getline(lines, id);) {
        const std::string info = run({"env", "DISPLAY=" + display, "xwininfo", "-id", id}).out;
        if (info.find("IsViewable") == std::string::npos ||
            info.find("Override Redirect State: yes") == std::string::npos) {
            continue;
        }
        const auto field = [&](const std::string& label) {
            const auto at = info.find(label);
            return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
        };
        return Rect{field("Absolute upper-left X:"), field("Absolute upper-left Y:"),
                    field("Width:"), field("Height:")};
    }
    return std::nullopt;
}

// A run of the panel on the desktop: its own copy of the program (the saved port file lies
// beside it), its trace in a file, the time from its start to its window on the screen.
class PanelRun {
  public:
    PanelRun(WaylandSession& session, const fs::path& dir, const fs::path& port_dir, bool with_x11)
        : session_(session), program_dir_(dir / "program") {
        fs::create_directories(program_dir_);
        fs::copy_file(MOTOR_PANEL_BINARY, program_dir_ / "motor-panel",
                      fs::copy_options::overwrite_existing);
        fs::remove(saved_file());
        SpawnOptions options;
        options.env = session.environment(with_x11);
        options.env["MOTOR_PANEL_PORT_DIR"] = port_dir.string();
        options.cwd = dir;
        options.stderr_file = errors_file_ = dir / "stderr.txt";
        trace_ = dir / "trace.txt";
        fs::remove(errors_file_);
        fs::remove(trace_);
        const auto start = Clock::now();
        process_ =
            spawn({(program_dir_ / "motor-panel").string(), "--trace=" + trace_.string()}, options);
        if (wait_until([&] { return !session_.toplevels(title).empty(); }, 30s)) {
            start_up_ = std::chrono::duration_cast<Ms>(Clock::now() - start);
        }
    }

    Child& process() { return process_; }
    std::optional<Ms> start_up() const { return start_up_; }
    fs::path saved_file() const { return program_dir_ / saved_file_name; }
    std::string errors() const { return read_text(errors_file_); }
    std::string trace() const { return read_text(trace_); }
    bool traced(const std::string& line) const {
        return wait_until([&] { return trace().find(line) != std::string::npos; }, 10s);
    }
    bool shown() { return session_.toplevels(title).size() == 1; }
    bool hidden() { return session_.toplevels(title).empty(); }
    // Holds for half a second more once reached: a late report acted on would show by then.
    bool settles(const std::function<bool()>& state) {
        if (!wait_until(state, 10s)) return false;
        std::this_thread::sleep_for(500ms);
        return state();
    }

  private:
    WaylandSession& session_;
    fs::path program_dir_, errors_file_, trace_;
    Child process_;
    std::optional<Ms> start_up_;
};

struct Figures {
    long peak_kib = 0;
    Ms start_up{0};
};

void print(const std::string& platform, const Figures& f) {
    std::cout << "[ figures  ] " << platform << ": peak RSS " << f.peak_kib / 1024.0
              << " MiB, start to window " << f.start_up.count() << " ms" << std::endl;
}

// The reference: the same program on a plain X server (Xvfb and openbox), measured alike.
Figures measure_on_x11(const fs::path& dir) {
    XSession x(false);
    fs::create_directories(dir / "program");
    fs::copy_file(MOTOR_PANEL_BINARY, dir / "program" / "motor-panel");
    SpawnOptions options;
    options.env = {{"DISPLAY", x.display()},
                   {"WAYLAND_DISPLAY", ""},
                   {"MOTOR_PANEL_PORT_DIR", (dir / "ports").string()}};
    options.stderr_file = dir / "stderr.txt";
    const auto start = Clock::now();
    Child panel = spawn({(dir / "program" / "motor-panel").string()}, options);
    Figures f;
    if (!x.find_window(title, 30s)) return f;
    f.start_up = std::chrono::duration_cast<Ms>(Clock::now() - start);
    std::this_thread::sleep_for(1s);  // the peak of a settled window, as on the other platforms
    f.peak_kib = peak_rss_kib(panel.pid());
    panel.signal(SIGTERM);
    panel.wait(10s);
    return f;
}

class WaylandDesktop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (::getuid() != 0) return;
        dir_ = std::make_unique<TemporaryDirectory>();
        // The compositor's user reaches the session's files below it.
        fs::permissions(dir_->path(),
                        fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        x11_ = measure_on_x11(dir_->path() / "x11");
        print("X11 (Xvfb)", x11_);
        session_ = std::make_unique<WaylandSession>(dir_->path() / "desktop");
        fs::create_directories(port_dir());
        SpawnOptions sim_options;
        sim_options.env["MOTOR_PANEL_PORT_DIR"] = port_dir().string();
        sim_options.stderr_file = dir_->path() / "sim-messages.txt";
        sim_ =
            std::make_unique<Child>(spawn({MOTOR_SIM_BINARY, "--motor=010203:120"}, sim_options));
        wait_until([] { return fs::is_symlink(port_dir() / "com1"); });
    }
    static void TearDownTestSuite() {
        panel_.reset();
        if (sim_) sim_->signal(SIGTERM);
        sim_.reset();
        session_.reset();
        dir_.reset();
    }
    void SetUp() override {
        if (::getuid() != 0) GTEST_SKIP() << "sway runs as another user: needs root to switch";
    }

    static fs::path port_dir() { return dir_->path() / "ports"; }
    static WaylandSession& session() { return *session_; }
    // The panel of the cases so far; a case that needs it skips when an earlier one lost it.
    static PanelRun& panel() { return *panel_; }
    static bool panel_running() { return panel_ && panel_->process().running(); }
    static void expect_near_x11(const std::string& platform, const Figures& f) {
        print(platform, f);
        EXPECT_GT(f.peak_kib, 0);
        EXPECT_LE(f.peak_kib, x11_.peak_kib * 11 / 10)
            << platform << " peak RSS more than 10 % above the X11 figure";
    }

    static inline std::unique_ptr<TemporaryDirectory> dir_;
    static inline std::unique_ptr<WaylandSession> session_;
    static inline std::unique_ptr<Child> sim_;
    static inline std::unique_ptr<PanelRun> panel_;
    static inline Figures x11_;
};

// The panel comes up before any tray host (a log-in race); the host started two seconds later
// shows its icon.
TEST_F(WaylandDesktop, ATrayHostStartedAfterThePanelShowsItsIcon) {
    panel_ = std::make_unique<PanelRun>(session(), dir_->path() / "panel", port_dir(), true);
    ASSERT_TRUE(panel().start_up()) << panel().errors();
    EXPECT_TRUE(session().tray_items().empty());
    std::this_thread::sleep_for(2s);  // the scenario itself: a host that comes two seconds late
    session().start_tray_host();
    EXPECT_TRUE(wait_until([] { return session().tray_items().size() == 1; }, 10s));
    const fs::path shot = output_path("wayland-tray.png");
    const Rect tray_corner{WaylandSession::width - 40, WaylandSession::height - 24, 40, 24};
    EXPECT_TRUE(wait_until(
        [&] { return session().screenshot(shot) && green_pixels(shot, tray_corner) >= 20; }, 10s))
        << "no green icon at the right end of the bar in " << shot;
}

// Key A with the focus on the window: the broadcast goes out, the simulated motor answers, and
// the display fields light up green.
TEST_F(WaylandDesktop, KeyAGivesAReplyAndTheHighlight) {
    if (!panel_running()) GTEST_SKIP() << "no panel";
    ASSERT_TRUE(session().input().key(key_a));
    EXPECT_TRUE(panel().traced("TX 00 00 00 20 32 52")) << panel().trace();
    EXPECT_TRUE(panel().traced("reply from 010203 position 120")) << panel().trace();
    const std::vector<Rect> window = session().toplevels(title);
    ASSERT_EQ(window.size(), 1u);
    const fs::path shot = output_path("wayland-panel.png");
    EXPECT_TRUE(wait_until(
        [&] { return session().screenshot(shot) && green_pixels(shot, window[0]) > 1000; }, 5s))
        << "no green highlight in the window in " << shot;
}

// The compositor minimises the window (as a taskbar asks the X window manager to; sway grants it
// for a window without the focus): the panel hides to the tray, so no toplevel is left.
TEST_F(WaylandDesktop, MinimisingThroughTheCompositorHidesTheWindowToTheTray) {
    if (!panel_running()) GTEST_SKIP() << "no panel";
    const std::string display = session().x11_display();
    const std::string id =
        run({"env", "DISPLAY=" + display, "xdotool", "search", "--name", "^KV7514-9600$"}).out;
    ASSERT_FALSE(id.empty()) << "the panel chose X11 through XWayland";
    ASSERT_TRUE(session().command("workspace 2"));
    run({"env", "DISPLAY=" + display, "xdotool", "windowminimize", id.substr(0, id.find('\n'))});
    EXPECT_TRUE(panel().settles([] { return panel().hidden(); }));
    EXPECT_EQ(session().tray_items().size(), 1u);
}

TEST_F(WaylandDesktop, ActivatingTheTrayItemShowsTheWindowAgain) {
    if (!panel_running()) GTEST_SKIP() << "no panel";
    const std::vector<std::string> items = session().tray_items();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(session().call_tray_item(items[0], "Activate", 0, 0));
    EXPECT_TRUE(panel().settles([] { return panel().shown(); }));
}

// The host's right click at its icon: the menu opens with its top-right corner 5 px up and left
// of the position the host gave (kept on the screen), and its 退出 ends the panel.
TEST_F(WaylandDesktop, TheTrayMenuOpensAtTheIconAndItsExitEndsThePanel) {
    if (!panel_running()) GTEST_SKIP() << "no panel";
    const Figures f{peak_rss_kib(panel().process().pid()), panel().start_up().value_or(Ms(0))};
    expect_near_x11("X11 through XWayland", f);
    const std::vector<std::string> items = session().tray_items();
    ASSERT_EQ(items.size(), 1u);
    const int x = WaylandSession::width - 10, y = WaylandSession::height - 10;
    ASSERT_TRUE(session().call_tray_item(items[0], "ContextMenu", x, y));
    std::optional<Rect> menu;
    ASSERT_TRUE(
        wait_until([&] { return (menu = x11_popup(session().x11_display())).has_value(); }));
    EXPECT_EQ(menu->x + menu->width, x - 5);
    EXPECT_TRUE(menu->y == y - 5 || menu->y + menu->height == WaylandSession::height)
        << "menu at " << menu->x << "," << menu->y << " size " << menu->width << "x"
        << menu->height;
    session().screenshot(output_path("wayland-tray-menu.png"));
    const auto [ix, iy] = item_centre(*menu, 3);  // 退出
    // A freshly mapped XWayland popup misses the first motion.
    ASSERT_TRUE(session().input().move(ix - 10, iy));
    ASSERT_TRUE(session().input().move(ix, iy));
    ASSERT_TRUE(session().input().click());
    EXPECT_EQ(panel().process().wait(10s), 0) << panel().errors();
    EXPECT_EQ(read_text(panel().saved_file()), "1");
}

// Wayland without X11: the window, keys, the tray, and no GL driver in the process.
TEST_F(WaylandDesktop, NativeWaylandWorksWithoutTheGlStack) {
    panel_ = std::make_unique<PanelRun>(session(), dir_->path() / "native", port_dir(), false);
    ASSERT_TRUE(panel().start_up()) << panel().errors();
    ASSERT_TRUE(wait_until([] { return session().tray_items().size() == 1; }, 10s));
    ASSERT_TRUE(session().input().key(key_a));
    EXPECT_TRUE(panel().traced("reply from 010203 position 120")) << panel().trace();

    const pid_t pid = panel().process().pid();
    for (const std::string& library : mapped_libraries(pid)) {
        for (const char* gl : {"mesa", "LLVM", "_dri", "gallium", "libgbm", "libvulkan"}) {
            EXPECT_EQ(library.find(gl), std::string::npos) << library;
        }
    }
    std::this_thread::sleep_for(1s);  // settled, as the X11 figure
    expect_near_x11("Wayland", {peak_rss_kib(pid), panel().start_up().value_or(Ms(0))});
    EXPECT_EQ(panel().errors().find("buffer integration"), std::string::npos) << panel().errors();

    // Hidden to the tray by the tray; the tray host going away brings the window back, and the
    // host coming back shows the icon again.
    const std::string item = session().tray_items().at(0);
    ASSERT_TRUE(session().call_tray_item(item, "Activate", 0, 0));
    EXPECT_TRUE(panel().settles([] { return panel().hidden(); }));
    session().stop_tray_host();
    EXPECT_TRUE(panel().settles([] { return panel().shown(); }));
    session().start_tray_host();
    EXPECT_TRUE(wait_until([] { return session().tray_items().size() == 1; }, 10s));

    ASSERT_TRUE(session().input().key(key_escape));
    EXPECT_EQ(panel().process().wait(10s), 0) << panel().errors();
    EXPECT_EQ(read_text(panel().saved_file()), "1");
}

}  // namespace
}  // namespace motor::e2e
