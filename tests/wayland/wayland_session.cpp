/*
 * Builds and tears down a headless sway desktop for end-to-end tests and drives it. The
 * constructor starts a private D-Bus daemon, then sway as an unprivileged user, and waits until
 * sway's IPC socket, its Wayland socket and XWayland's display have all appeared. It then lets
 * root into XWayland and starts the input client. The addresses it collects feed both `as_user`,
 * which prefixes commands that must run as the compositor's user, and `environment`, which
 * describes a program under test. The tray, tree, command and screenshot queries each run one
 * external tool and read its result. The destructor stops the children in reverse order of their
 * start.
 */
#include "wayland_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace motor::e2e {
namespace fs = std::filesystem;

namespace {

// The unprivileged user the compositor runs as: nobody, on Debian 65534.
constexpr int user_id = 65534;
constexpr int group_id = 65534;

// A file that cannot be opened gives an empty string, which the startup wait reads as "not written
// yet".
std::string read_all(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
    // Mode 0644, so the compositor's user can read configuration written by the test's user.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read);
}

// A session bus that lets every user of the machine in: the compositor's user and ours.
std::string bus_config(const fs::path& socket) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
           socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// One output; XWayland's display written where the test reads it; a bar whose program sway does
// not start (the test starts swaybar itself, when it wants a tray host).
std::string compositor_config(const fs::path& display_file) {
    return "output HEADLESS-1 resolution 1280x800\n"
           "xwayland enable\n"
           "exec sh -c 'echo \"$DISPLAY\" > " +
           display_file.string() +
           "'\n"
           "bar {\n  id tray\n  swaybar_command true\n  position bottom\n  tray_output *\n}\n";
}

void collect_toplevels(const nlohmann::json& node, const std::string& title,
                       std::vector<Rect>& found) {
    // Only nodes with a "pid" are windows, so a workspace or container that carries the same name
    // is not counted; a missing rect field reads as 0.
    if (node.value("name", std::string()) == title && node.contains("pid")) {
        const auto& r = node["rect"];
        found.push_back(
            {r.value("x", 0), r.value("y", 0), r.value("width", 0), r.value("height", 0)});
    }
    // Tiled windows sit under "nodes" and floating ones under "floating_nodes", so both are
    // searched at every depth.
    for (const char* children : {"nodes", "floating_nodes"}) {
        if (!node.contains(children)) continue;
        for (const auto& child : node[children]) collect_toplevels(child, title, found);
    }
}

}  // namespace

WaylandInput::WaylandInput(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    // In the child: its own process group, and the pipe ends become stdin and stdout. The
    // descriptors that dup2 makes do not carry O_CLOEXEC, so they survive exec while the originals
    // close.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Reached only when execvp fails; 127 is the shell's code for a command that could not be
        // run.
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps only the write end of `in` and the read end of `out`, so a read sees end of
    // file once the child exits.
    child_ = Child(pid);
    to_ = in[1];
    from_ = out[0];
    // The empty line sends nothing and waits for the client's first line, which must be "ready".
    if (!command("")) throw std::runtime_error("the input client did not start");
}

WaylandInput::~WaylandInput() {
    // Closing the write end first gives the child end of input before it gets up to 2 s to exit.
    if (to_ >= 0) ::close(to_);
    child_.wait(2s);
    if (from_ >= 0) ::close(from_);
}

// Sends a line (none for the first answer, "ready") and waits for the answer line.
bool WaylandInput::command(const std::string& line) {
    if (!line.empty()) {
        const std::string text = line + "\n";
        if (::write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            return false;
        }
    }
    std::string answer;
    // Reads one byte at a time so nothing past the newline is consumed. Each byte may wait up to
    // 10 s; a timeout, an error or end of file fails the command.
    for (char c;;) {
        pollfd p{from_, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1 || ::read(from_, &c, 1) != 1) return false;
        if (c == '\n') break;
        answer += c;
    }
    return answer == "ok" || answer == "ready";
}

bool WaylandInput::key(int code) {
    return command("key " + std::to_string(code));
}
bool WaylandInput::move(int x, int y) {
    // For example, move(10, 20) sends "move 10 20\n" and succeeds only on the answer "ok".
    return command("move " + std::to_string(x) + " " + std::to_string(y));
}
bool WaylandInput::click(int button) {
    return command("click " + std::to_string(button));
}

WaylandSession::WaylandSession(const fs::path& dir)
    : dir_(dir), runtime_dir_(dir / "runtime"), client_runtime_dir_(dir / "client-runtime") {
    // The compositor's user reaches its configuration through this directory.
    fs::create_directories(dir_);
    // Mode 0755, so the compositor's user can reach sway.conf and bus.conf in here.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(runtime_dir_);
    fs::create_directories(client_runtime_dir_);
    fs::permissions(client_runtime_dir_, fs::perms::owner_all);
    // The compositor's runtime directory must belong to its user; chown needs the test to run as
    // root.
    if (::chown(runtime_dir_.c_str(), user_id, group_id) != 0) {
        throw std::runtime_error("cannot give the runtime directory to the compositor's user");
    }
    fs::permissions(runtime_dir_, fs::perms::owner_all);

    const fs::path bus_dir = dir_ / "bus";
    fs::create_directories(bus_dir);
    // Mode 0777, so both users can reach the bus socket that dbus-daemon creates here.
    fs::permissions(bus_dir, fs::perms::all);
    const fs::path bus_socket = bus_dir / "socket";
    write_file(dir_ / "bus.conf", bus_config(bus_socket));
    bus_ = spawn({"dbus-daemon", "--nofork", "--config-file=" + (dir_ / "bus.conf").string()});
    if (!wait_until([&] { return fs::exists(bus_socket); }, 10s)) {
        throw std::runtime_error("the session bus did not start");
    }
    bus_address_ = "unix:path=" + bus_socket.string();

    const fs::path display_file = runtime_dir_ / "display";
    write_file(dir_ / "sway.conf", compositor_config(display_file));
    SpawnOptions options;
    options.stderr_file = dir_ / "sway.log";
    // SWAYSOCK and WAYLAND_DISPLAY are still empty here, so as_user leaves them out of sway's
    // environment.
    compositor_ =
        spawn(as_user({"env", "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                       "WLR_RENDERER=pixman", "sway", "-c", (dir_ / "sway.conf").string()}),
              options);
    const bool up = wait_until(
        [&] {
            // Each turn rescans the runtime directory and rereads the display file; startup is
            // complete only once all three values are present.
            if (!compositor_.running()) return false;
            for (const auto& entry : fs::directory_iterator(runtime_dir_)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with("sway-ipc.")) sway_socket_ = entry.path().string();
                if (name == "wayland-1") wayland_socket_ = entry.path().string();
            }
            x11_display_ = read_all(display_file);
            while (!x11_display_.empty() && x11_display_.back() == '\n') x11_display_.pop_back();
            return !sway_socket_.empty() && !wayland_socket_.empty() && !x11_display_.empty();
        },
        20s);
    if (!up) throw std::runtime_error("sway did not start: " + read_all(dir_ / "sway.log"));
    // XWayland admits only its own user; the programs under test run as another.
    run(as_user({"env", "DISPLAY=" + x11_display_, "xhost", "+si:localuser:root"}));
    // The input client runs as the test's user, with the Wayland address and no X11 display.
    input_.emplace(std::vector<std::string>{WAYLAND_INPUT_BINARY, std::to_string(width),
                                            std::to_string(height)},
                   environment(false));
}

WaylandSession::~WaylandSession() {
    // The input client is a Wayland client, so it goes before the compositor. The bus goes last
    // because sway and swaybar use it.
    input_.reset();
    stop_tray_host();
    compositor_.signal(SIGTERM);
    compositor_.wait(5s);
    bus_.signal(SIGTERM);
    bus_.wait(5s);
}

std::vector<std::string> WaylandSession::as_user(std::vector<std::string> argv) const {
    // setpriv switches the real and effective ids and drops supplementary groups. env -i then
    // clears the inherited environment, so the command sees only the variables listed here.
    std::vector<std::string> full{"setpriv",
                                  "--reuid=" + std::to_string(user_id),
                                  "--regid=" + std::to_string(group_id),
                                  "--clear-groups",
                                  "env",
                                  "-i",
                                  "PATH=/usr/bin:/bin",
                                  "HOME=" + runtime_dir_.string(),
                                  "XDG_RUNTIME_DIR=" + runtime_dir_.string(),
                                  "DBUS_SESSION_BUS_ADDRESS=" + bus_address_};
    // Both are added only after the constructor has found the sockets.
    if (!sway_socket_.empty()) full.push_back("SWAYSOCK=" + sway_socket_);
    // A bare name, resolved against the XDG_RUNTIME_DIR set above.
    if (!wayland_socket_.empty()) full.push_back("WAYLAND_DISPLAY=wayland-1");
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::map<std::string, std::string> WaylandSession::environment(bool with_x11) const {
    // WAYLAND_DISPLAY is the socket's full path, because these programs use a different
    // XDG_RUNTIME_DIR from the compositor's.
    std::map<std::string, std::string> env{
        {"WAYLAND_DISPLAY", wayland_socket_},
        {"XDG_RUNTIME_DIR", client_runtime_dir_.string()},
        {"DBUS_SESSION_BUS_ADDRESS", bus_address_},
        {"XDG_SESSION_TYPE", "wayland"},
        {"DISPLAY", with_x11 ? x11_display_ : ""},
    };
    return env;
}

void WaylandSession::start_tray_host() {
    SpawnOptions options;
    options.stderr_file = dir_ / "swaybar.log";
    tray_host_ = spawn(as_user({"swaybar", "-b", "tray"}), options);
}

void WaylandSession::stop_tray_host() {
    if (!tray_host_.running()) return;
    tray_host_.signal(SIGTERM);
    tray_host_.wait(5s);
}

std::vector<std::string> WaylandSession::tray_items() {
    // Runs as the test's user, which the bus policy admits like any other.
    const RunResult reply =
        run({"env", "DBUS_SESSION_BUS_ADDRESS=" + bus_address_, "dbus-send", "--session",
             "--print-reply", "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
             "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
             "string:RegisteredStatusNotifierItems"});
    // variant array [ string ":1.7/StatusNotifierItem" ... ]: the quoted strings.
    std::vector<std::string> items;
    // A failed call, for example with no watcher on the bus, gives no items.
    if (reply.exit_code != 0) return items;
    std::istringstream words(reply.out);
    // std::quoted also reads unquoted tokens such as "string". The prefix filter keeps only bus
    // names, whether unique (":1.7") or well-known ("org....").
    for (std::string word; words >> std::quoted(word);) {
        if (word.starts_with(":") || word.starts_with("org.")) items.push_back(word);
    }
    return items;
}

bool WaylandSession::call_tray_item(const std::string& item, const std::string& method, int x,
                                    int y) {
    // ":1.7/StatusNotifierItem" splits into service ":1.7" and path "/StatusNotifierItem". A name
    // with no slash gets that same default path.
    const auto slash = item.find('/');
    const std::string service = item.substr(0, slash);
    const std::string path =
        slash == std::string::npos ? "/StatusNotifierItem" : item.substr(slash);
    return run({"env", "DBUS_SESSION_BUS_ADDRESS=" + bus_address_, "dbus-send", "--session",
                "--print-reply", "--dest=" + service, path, "org.kde.StatusNotifierItem." + method,
                "int32:" + std::to_string(x), "int32:" + std::to_string(y)})
               .exit_code == 0;
}

std::vector<Rect> WaylandSession::toplevels(const std::string& title) {
    // With exceptions off, output that is not JSON parses as discarded and the result is empty.
    const auto tree = nlohmann::json::parse(run(as_user({"swaymsg", "-r", "-t", "get_tree"})).out,
                                            nullptr, false);
    std::vector<Rect> found;
    if (!tree.is_discarded()) collect_toplevels(tree, title, found);
    return found;
}

bool WaylandSession::command(const std::string& text) {
    // Runs as the compositor's user so swaymsg gets SWAYSOCK and can reach the socket in that
    // user's runtime directory.
    return run(as_user({"swaymsg", text})).exit_code == 0;
}

bool WaylandSession::screenshot(const fs::path& png) {
    // grim runs as the compositor's user and writes into that user's own directory; the copy is
    // then made by the test's user.
    const fs::path own = runtime_dir_ / "shot.png";
    if (run(as_user({"grim", own.string()})).exit_code != 0) return false;
    std::error_code error;
    fs::copy_file(own, png, fs::copy_options::overwrite_existing, error);
    return !error;
}

long peak_rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // atol skips the whitespace after the label and stops at " kB", so "VmHWM:   10240 kB"
        // gives 10240. With no such line or no readable file, the result is 0.
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    }
    return 0;
}

std::vector<std::string> mapped_libraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        // The path runs from the first slash; only lines with ".so" after it are kept.
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
        const std::string path = line.substr(slash);
        // Successive segments of one library are adjacent lines, so only repeats of the previous
        // path are dropped; a path that reappears later is listed again.
        if (found.empty() || found.back() != path) found.push_back(path);
    }
    return found;
}

}  // namespace motor::e2e
