/*
 * Maps a COM number to the device it opens, from a PortEnvironment that port_environment reads
 * once, so the path functions themselves never consult the environment. port_entry_path tries the
 * entry comN in MOTOR_PANEL_PORT_DIR alone when that is set, otherwise the personal port directory
 * and then /dev/ttyS<n-1>. port_device_path then follows that entry's links.
 * anchor_port_environment writes an absolute MOTOR_PANEL_PORT_DIR back so that later
 * port_environment calls name the same directory after a change of working directory.
 */
#include "port_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace motor {
namespace {

namespace fs = std::filesystem;

// An empty value returns nullopt just as an unset one does, so setting a variable to "" switches
// its mapping off.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Where the user's own links live, if there is a place for them.
std::optional<fs::path> personal_port_dir(const PortEnvironment& env) {
    if (env.xdg_config_home) return fs::path(*env.xdg_config_home) / "motor-panel" / "ports";
    if (env.home) return fs::path(*env.home) / ".config" / "motor-panel" / "ports";
    return std::nullopt;
}

// An entry counts when it exists as an entry, even as a dangling link: an unplugged adapter
// must fail to open, not fall back to another device.
bool entry_exists(const fs::path& entry) {
    std::error_code ec;
    // symlink_status does not follow the link; on an error it yields a status that exists() counts
    // as absent.
    return fs::exists(fs::symlink_status(entry, ec));
}

std::string resolved(const fs::path& entry) {
    std::error_code ec;
    const fs::path target = fs::canonical(entry, ec);
    // canonical fails on a dangling link, and the unresolved entry is then returned.
    return ec ? entry.string() : target.string();
}

}  // namespace

PortEnvironment port_environment() {
    std::optional<std::string> port_dir = variable("MOTOR_PANEL_PORT_DIR");
    if (port_dir && fs::path(*port_dir).is_relative()) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(*port_dir, ec);
        // When absolute fails, the relative value is kept as it was.
        if (!ec) port_dir = absolute.string();
    }
    std::optional<std::string> xdg = variable("XDG_CONFIG_HOME");
    if (xdg && fs::path(*xdg).is_relative()) xdg.reset();
    return {std::move(port_dir), std::move(xdg), variable("HOME")};
}

void anchor_port_environment() {
    if (const auto port_dir = port_environment().port_dir) {
        setenv("MOTOR_PANEL_PORT_DIR", port_dir->c_str(), 1);
    }
}

std::optional<fs::path> port_directory(const PortEnvironment& env) {
    if (env.port_dir) return fs::path(*env.port_dir);
    return personal_port_dir(env);
}

std::string port_entry_path(std::int32_t com_number, const PortEnvironment& env) {
    const std::string entry_name = "com" + std::to_string(com_number);
    if (env.port_dir) {
        const fs::path entry = fs::path(*env.port_dir) / entry_name;
        // With the override set, a missing entry gives the empty string: there is no fallback to
        // /dev/ttyS.
        return entry_exists(entry) ? entry.string() : std::string();
    }
    if (const auto dir = personal_port_dir(env)) {
        const fs::path entry = *dir / entry_name;
        if (entry_exists(entry)) return entry.string();
    }
    // COM3 with no entry gives "/dev/ttyS2".
    return "/dev/ttyS" + std::to_string(com_number - 1);
}

std::string port_device_path(std::int32_t com_number, const PortEnvironment& env) {
    const std::string entry = port_entry_path(com_number, env);
    // An empty entry passes through unresolved, so "no device" stays empty.
    return entry.empty() ? entry : resolved(entry);
}

}  // namespace motor
