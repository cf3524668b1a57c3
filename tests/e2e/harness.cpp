/*
 * Starts and controls helper processes for end-to-end tests. Children are forked into their own
 * process groups, and short commands run to their end with their output captured. A private Xvfb
 * display is driven and queried by parsing the text output of xdotool, xprop, xwininfo and
 * ImageMagick import. A pseudo-terminal stands in for a serial device. Waiting on these other
 * processes means polling through wait_until. The X session sets DISPLAY for this whole process,
 * so later spawned children and run commands reach that server.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace motor::e2e {
namespace fs = std::filesystem;

// The condition is checked at least once, even with a zero timeout. Each sleep is 20 ms, so a 10 s
// timeout allows about 500 checks.
bool wait_until(const std::function<bool()>& condition, Ms timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Destroying this object first kills and reaps any child it still owned before it takes over the
// other's pid. The other is left with pid -1, so its own destructor does nothing.
Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        this->~Child();
        pid_ = std::exchange(other.pid_, -1);
        status_ = other.status_;
    }
    return *this;
}

Child::~Child() {
    // status_ is set only after waitpid has reaped the child, so a reaped pid, which may already
    // name another process, is never signalled.
    if (pid_ > 0 && !status_) {
        // Its whole process group: `flock … sleep` leaves a sleeper behind otherwise.
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool Child::running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // A child that exited with 3 stores 3, and one killed by SIGKILL stores -9. From then on,
        // running and signal treat it as gone.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return false;
    }
    return true;
}

// Returns the stored status, which is still empty when the child outlives the timeout. A
// default-made Child returns nullopt at once.
std::optional<int> Child::wait(Ms timeout) {
    if (pid_ <= 0) return std::nullopt;
    wait_until([this] { return !running(); }, timeout);
    return status_;
}

// Signals the group made by setpgid in spawn and also the pid itself, in case the child has not
// yet made its group.
void Child::signal(int sig) {
    if (pid_ > 0 && !status_) {
        ::kill(-pid_, sig);
        ::kill(pid_, sig);
    }
}

Child spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The child gets its own process group so that Child can kill the whole tree. A failed chdir
    // exits with 126 and a failed exec with 127; wait later reports these codes, since spawn
    // returns before the exec happens.
    if (pid == 0) {
        ::setpgid(0, 0);
        for (const auto& [k, v] : options.env) ::setenv(k.c_str(), v.c_str(), 1);
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(126);
        const fs::path out = options.stdout_file.empty() ? "/dev/null" : options.stdout_file;
        // The file is opened for appending, not truncated, so several children can write to one
        // file. If the open fails, the inherited standard output stays.
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out_fd >= 0) ::dup2(out_fd, 1);
        if (!options.stderr_file.empty()) {
            const int err_fd =
                ::open(options.stderr_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (err_fd >= 0) ::dup2(err_fd, 2);
        }
        ::execvp(args[0], args.data());
        _exit(127);
    }
    return Child(pid);
}

RunResult run(const std::vector<std::string>& argv) {
    int fds[2];
    // O_CLOEXEC keeps the read end out of the command. dup2 clears the flag on descriptor 1, so
    // the command's only copy of the write end is its standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execvp(args[0], args.data());
        _exit(127);
    }
    ::close(fds[1]);
    RunResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A command killed by a signal reports -1 here, unlike Child, which reports minus the signal
    // number.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

XSession::XSession(bool with_tray) {
    // Xvfb picks a free display and writes its number to the descriptor we hand it.
    int fds[2];
    // The pipe has no close-on-exec flag because Xvfb must inherit the write end and write its
    // display number there.
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    ::close(fds[1]);
    xvfb_ = Child(pid);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);

    window_manager_ = spawn({"openbox", "--sm-disable"});
    // The wait ends once the window manager has set _NET_SUPPORTING_WM_CHECK on the root. The
    // result is ignored, so after 10 s setup goes on regardless.
    wait_until([] {
        return run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
               std::string::npos;
    });
    run({"xset", "r", "off"});  // no auto-repeat: a key goes down and up once
    if (with_tray) {
        tray_ = spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                       "--height", "32", "--SetDockType", "true", "--expand", "true"});
        wait_until([] { return run({"xdotool", "search", "--class", "trayer"}).exit_code == 0; });
    }
}

// Clients are asked to end before the server they draw on. Any that still run after these waits
// are killed by the Child destructors.
XSession::~XSession() {
    tray_.signal(SIGTERM);
    window_manager_.signal(SIGTERM);
    tray_.wait(2s);
    window_manager_.wait(2s);
    xvfb_.signal(SIGTERM);
    xvfb_.wait(5s);
}

std::optional<std::string> XSession::find_window(const std::string& title, Ms timeout) {
    std::string id;
    wait_until(
        [&] {
            // --name takes a regular expression, so the anchors stop "Motor" from matching "Motor
            // settings". Regex characters in a title still act as a pattern. Only the first id is
            // kept.
            const auto r = run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
            if (r.exit_code != 0 || r.out.empty()) return false;
            id = r.out.substr(0, r.out.find('\n'));
            return true;
        },
        timeout);
    if (id.empty()) return std::nullopt;
    return id;
}

namespace {
int field(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    // atoi skips the spaces after the label. A missing label gives 0, so an unknown window yields
    // a zero Rect.
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + label.size());
}
}  // namespace

Rect XSession::geometry(const std::string& window) {
    const std::string info = run({"xwininfo", "-id", window}).out;
    return {field(info, "Absolute upper-left X:"), field(info, "Absolute upper-left Y:"),
            field(info, "Width:"), field(info, "Height:")};
}

bool XSession::viewable(const std::string& window) {
    return run({"xwininfo", "-id", window}).out.find("Map State: IsViewable") != std::string::npos;
}

bool XSession::exists(const std::string& window) {
    return run({"xwininfo", "-id", window}).exit_code == 0;
}

std::string XSession::wm_state(const std::string& window) {
    // "WM_STATE:\n\t\twindow state: Normal\n…", or "WM_STATE:  not found."
    const std::string out = run({"xprop", "-id", window, "-notype", "WM_STATE"}).out;
    const std::string label = "window state: ";
    const auto at = out.find(label);
    if (at == std::string::npos) return {};
    const auto start = at + label.size();
    // With no newline after the state, npos minus start takes the rest of the text.
    return out.substr(start, out.find('\n', start) - start);
}

bool XSession::in_client_list(const std::string& window) {
    // "_NET_CLIENT_LIST: window id # 0x400003, 0x60000e"; xdotool names windows in decimal.
    const std::string out = run({"xprop", "-root", "-notype", "_NET_CLIENT_LIST"}).out;
    // stoul throws on an id that is not decimal. Each 0x number is then read as hex, so window
    // "6291470" matches 0x60000e.
    const unsigned long id = std::stoul(window);
    for (auto at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2)) {
        if (std::strtoul(out.c_str() + at, nullptr, 16) == id) return true;
    }
    return false;
}

bool XSession::withdrawn(const std::string& window) {
    // All three must hold, so an iconic window, which keeps WM_STATE and its client-list entry, is
    // not withdrawn.
    return !viewable(window) && wm_state(window).empty() && !in_client_list(window);
}

bool XSession::shown_normal(const std::string& window) {
    return viewable(window) && wm_state(window) == "Normal";
}

std::vector<std::uint32_t> XSession::window_icon(const std::string& window) {
    // "_NET_WM_ICON=16, 16, 0, …": every number of the property, comma-separated.
    const std::string out = run({"xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                                 "=$0+\n", "_NET_WM_ICON"})
                                .out;
    std::vector<std::uint32_t> values;
    const auto equals = out.find('=');
    if (equals == std::string::npos) return values;
    std::istringstream numbers(out.substr(equals + 1));
    for (std::string number; std::getline(numbers, number, ',');) {
        values.push_back(static_cast<std::uint32_t>(std::strtoul(number.c_str(), nullptr, 10)));
    }
    if (values.size() < 2) return {};
    // size_t keeps width times height from overflowing 32 bits. For a 16x16 icon, 2 + 256 = 258
    // values are kept, and later pictures are cut off.
    const std::size_t first = 2 + std::size_t{values[0]} * values[1];
    if (values.size() > first) values.resize(first);
    return values;
}

void XSession::activate(const std::string& window) {
    run({"xdotool", "windowactivate", "--sync", window});
}

void XSession::key(const std::string& window, const std::string& keys) {
    activate(window);
    run({"xdotool", "key", keys});
}

void XSession::mouse_down(int x, int y, int button) {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown",
         std::to_string(button)});
}

void XSession::mouse_up(int button) {
    run({"xdotool", "mouseup", std::to_string(button)});
}

void XSession::click(int x, int y, int button) {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
         std::to_string(button)});
}

void XSession::double_click(int x, int y) {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2",
         "--delay", "80", "1"});
}

void XSession::hold_key(const std::string& key, Ms held) {
    // One xdotool run, so the time between down and up is its own sleep, not two process starts.
    const std::string seconds = std::to_string(static_cast<double>(held.count()) / 1000.0);
    run({"xdotool", "keydown", key, "sleep", seconds, "keyup", key});
}

std::vector<std::string> XSession::visible_windows_of_instance(const std::string& instance) {
    std::vector<std::string> ids;
    std::istringstream lines(
        run({"xdotool", "search", "--onlyvisible", "--classname", instance}).out);
    for (std::string id; std::getline(lines, id);) {
        if (!id.empty()) ids.push_back(id);
    }
    return ids;
}

std::uint32_t XSession::pixel(int x, int y) {
    const auto one = pixels({x, y, 1, 1});
    // 0xFFFFFFFF marks a failed capture, since no 0xRRGGBB colour has its top byte set.
    return one.empty() ? 0xFFFFFFFF : one.front();
}

std::vector<std::uint32_t> XSession::pixels(const Rect& area) {
    // One line per pixel after a header: "3,0: (65535,32896,0)  #FF8000  srgb(...)".
    const std::string crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                             std::to_string(area.x) + "+" + std::to_string(area.y);
    const std::string out =
        run({"import", "-window", "root", "-depth", "8", "-crop", crop, "txt:-"}).out;
    std::vector<std::uint32_t> colours;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        const auto hash = line.find('#');
        if (hash == std::string::npos) continue;
        // With -depth 8 the hex colour has exactly six digits, read as 0xRRGGBB. Lines without '#'
        // are skipped.
        colours.push_back(static_cast<std::uint32_t>(
            std::strtoul(line.substr(hash + 1, 6).c_str(), nullptr, 16)));
    }
    return colours;
}

void XSession::screenshot(const fs::path& png) {
    run({"import", "-window", "root", png.string()});
}

std::optional<Rect> XSession::tray_icon(Ms timeout) {
    std::optional<Rect> icon;
    wait_until(
        [&] {
            const auto tray = run({"xdotool", "search", "--class", "trayer"}).out;
            std::istringstream ids(tray);
            for (std::string id; std::getline(ids, id);) {
                const std::string tree = run({"xwininfo", "-children", "-id", id}).out;
                // Children are listed as "     0x1234 ...: ...  16x16+0+0  +980+740".
                std::istringstream lines(tree.substr(tree.find("child")));
                for (std::string line; std::getline(lines, line);) {
                    const auto hex = line.find("0x");
                    if (hex == std::string::npos) continue;
                    const std::string child = line.substr(hex, line.find(' ', hex) - hex);
                    const Rect r = geometry(child);
                    // Each poll takes the first viewable child between 8 and 64 px wide, which
                    // filters out the host's wider or empty windows.
                    if (r.width >= 8 && r.width <= 64 && viewable(child)) {
                        icon = r;
                        return true;
                    }
                }
            }
            return false;
        },
        timeout);
    return icon;
}

PtyLink::PtyLink(int com_number, const fs::path& port_dir) {
    char name[256];
    int slave = -1;
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Raw mode lets bytes pass unchanged, with no echo, line editing or CR/NL translation.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    // Like a device nobody holds: the panel refuses a line that another process has open.
    ::close(slave);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    slave_ = name;
    link_ = port_dir / ("com" + std::to_string(com_number));
    fs::create_directories(port_dir);
    // This throws if port_dir already holds a comN entry.
    fs::create_symlink(slave_, link_);
}

PtyLink::~PtyLink() {
    std::error_code ignored;
    fs::remove(link_, ignored);
    if (master_ >= 0) ::close(master_);
}

std::vector<std::uint8_t> PtyLink::read(std::size_t n, Ms timeout) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < n && master_ >= 0) {
        // The time left is recomputed before each poll, so the whole call stays within the
        // timeout. After close_master, the loop does not run at all.
        const auto left =
            std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        std::uint8_t b[64];
        // Each read asks for at most 64 bytes and never more than are still wanted.
        const ssize_t got = ::read(master_, b, std::min(sizeof b, n - bytes.size()));
        if (got <= 0) break;
        bytes.insert(bytes.end(), b, b + got);
    }
    return bytes;
}

std::vector<std::uint8_t> PtyLink::read_for(Ms window) {
    // SIZE_MAX is never reached, so only the time window ends the read.
    return read(SIZE_MAX, window);
}

void PtyLink::write(const std::vector<std::uint8_t>& bytes) {
    // A short write throws instead of retrying the rest.
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write to the pseudo-terminal failed");
    }
}

void PtyLink::close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), {});
    // The command name in field 2 may hold spaces or parentheses, so parsing starts after the last
    // ')'. An unreadable file has none and gives -1.
    const auto close = content.rfind(')');
    if (close == std::string::npos) return -1;
    // Skipping ") " puts the stream at field 3, so the counter reaches utime at 14 and stime at
    // 15.
    std::istringstream fields(content.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
}

bool device_free(const std::filesystem::path& device) {
    // O_NONBLOCK keeps the open from waiting on the line, and O_NOCTTY keeps the device from
    // becoming this process's controlling terminal. A device that cannot be opened counts as not
    // free.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // LOCK_NB fails at once, instead of blocking, when another open of the device holds the lock.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace motor::e2e
