/*
 * Turns a PortFailure into text for each of its readers. failure_text builds one English line;
 * port_trace_text prefixes it with the COM number and notes a slow open. port_status_tip builds
 * the tooltip with per-kind advice, and com_label_tip builds the COM label's tooltip. Small
 * helpers name the holder, append the system's detail and spot ModemManager for both texts.
 * port_numbers_text lists port numbers for both languages.
 */
#include "port_failure.h"

namespace motor {
namespace {

// A holder with pid 4321 and no name gives "a program (process 4321)"; holder_unknowable matters
// only when no holder is known.
std::string holder_text(const PortFailure& f) {
    if (!f.holder && f.holder_unknowable) return "another program (Windows does not say which)";
    if (!f.holder) return "another program";
    const std::string name = f.holder->name.empty() ? "a program" : f.holder->name;
    return name + " (process " + std::to_string(f.holder->pid) + ")";
}

// ("x: cannot open", "Input/output error") gives "x: cannot open (Input/output error)"; an empty
// detail adds nothing.
std::string with_detail(std::string text, const std::string& detail) {
    return detail.empty() ? text : text + " (" + detail + ")";
}

// An exact name match; both texts add udev advice when it holds.
bool held_by_modem_manager(const PortFailure& f) {
    return f.holder && f.holder->name == "ModemManager";
}

}  // namespace

// A device of "/dev/ttyUSB0" prefixes "/dev/ttyUSB0: "; an empty device prefixes nothing.
std::string failure_text(const PortFailure& f) {
    const std::string device = f.device.empty() ? std::string() : f.device + ": ";
    switch (f.kind) {
        case PortFailureKind::none:
            return {};
        case PortFailureKind::no_device:
            // The port listing is checked first, so it wins even when no device is named.
            if (f.ports_with_device) {
                return device + "no such port; ports with a device: " +
                       port_numbers_text(*f.ports_with_device, false);
            }
            if (f.device.empty()) return "no device for this port number";
            if (f.dangling_link)
                return device + "the link leads nowhere (is the adapter plugged in?)";
            return device + "no such device";
        // Advice narrows in order: no group gives none, current membership gives none, a
        // listed-only membership needs a new login, and otherwise a usermod command. An empty user
        // leaves the literal $USER for the shell to fill.
        case PortFailureKind::permission: {
            std::string text = device + "permission denied";
            if (f.group.empty()) return text;
            text += "; the device belongs to group " + f.group;
            const std::string user = f.user.empty() ? "$USER" : f.user;
            if (f.in_group_now) return text;
            if (f.in_group_listed)
                return text + ", which " + user + " joined since logging in: log in again";
            return text + ": sudo usermod -aG " + f.group + " " + user + ", then log in again";
        }
        case PortFailureKind::busy: {
            std::string text = device + "in use by " + holder_text(f);
            if (held_by_modem_manager(f)) {
                text +=
                    "; tell ModemManager to leave the adapter alone with a udev rule setting "
                    "ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
            }
            return text;
        }
        case PortFailureKind::not_a_terminal:
            return device + "not a serial line";
        case PortFailureKind::settings_refused:
            return with_detail(device + "the device refused the line settings", f.detail);
        case PortFailureKind::lost:
            return with_detail(device + "the device went away", f.detail);
        case PortFailureKind::other:
            return with_detail(device + "cannot open", f.detail);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// A took of 4200 ms appends " (the open took 4200 ms)"; 999 ms appends nothing.
std::string port_trace_text(const std::string& com_text, const std::string& device,
                            const PortFailure& f, std::chrono::milliseconds took) {
    const std::string slow = took >= std::chrono::seconds(1)
                                 ? " (the open took " + std::to_string(took.count()) + " ms)"
                                 : "";
    if (f.kind == PortFailureKind::none) {
        return "COM" + com_text + " = " + device + ": started" + slow;
    }
    return "COM" + com_text + ": " + failure_text(f) + slow;
}

std::string port_status_tip(const std::string& com_text, const std::string& device,
                            const PortFailure& f, const std::string& link_hint) {
    const std::string port = "COM" + com_text;
    // The failure's own device wins over the device passed in.
    const std::string shown = f.device.empty() ? device : f.device;
    const std::string hint = link_hint.empty() ? "" : "\n可执行 " + link_hint;
    // A port naming nothing returns early, with the link hint on its second line when one is
    // given.
    if (f.kind == PortFailureKind::no_device && shown.empty()) {
        return port + " 没有对应的设备" + hint;
    }
    // This branch carries no link hint.
    if (f.kind == PortFailureKind::no_device && f.ports_with_device) {
        return port + " 没有对应的设备\n有设备的端口：" +
               port_numbers_text(*f.ports_with_device, true);
    }
    const std::string head = port + " = " + shown + "：";
    switch (f.kind) {
        case PortFailureKind::none:
            return head + "已打开";
        case PortFailureKind::no_device:
            return head + (f.dangling_link ? "设备不存在，请检查适配器是否已插好" : "设备不存在") +
                   hint;
        case PortFailureKind::permission:
            if (f.group.empty()) return head + "无权限";
            if (f.in_group_now) return head + "无权限（设备属于 " + f.group + " 组）";
            if (f.in_group_listed) return head + "无权限，已加入 " + f.group + " 组，请重新登录";
            // Always the literal $USER here, unlike failure_text, which uses f.user when set.
            return head + "无权限，请执行 sudo usermod -aG " + f.group + " $USER 后重新登录";
        case PortFailureKind::busy: {
            if (!f.holder && f.holder_unknowable) {
                return head + "已被其他程序占用（Windows 不告知是哪个程序），请先关闭该程序";
            }
            if (!f.holder) return head + "已被其他程序占用";
            std::string text = head + "已被 " +
                               (f.holder->name.empty() ? "其他程序" : f.holder->name) + "（进程 " +
                               std::to_string(f.holder->pid) + "）占用";
            if (held_by_modem_manager(f)) {
                text +=
                    "\n可用 udev 规则 ENV{ID_MM_DEVICE_IGNORE}=\"1\" 让 ModemManager 忽略此适配器";
            } else {
                text += "，请先关闭该程序";
            }
            return text;
        }
        case PortFailureKind::not_a_terminal:
            return head + "不是串口设备";
        case PortFailureKind::settings_refused:
            // The line settings are named as fixed text, whatever detail says.
            return head + "设备不接受 9600 8N1 的线路设置";
        case PortFailureKind::lost:
            // reopens_by_itself defaults to true, so only a backend that clears it gets the
            // manual-reopen advice.
            if (!f.reopens_by_itself) return head + "设备已断开，插回后请按 COM- 或 COM+ 重新打开";
            return head + "设备已断开，插回后将自动重新打开";
        case PortFailureKind::other:
            return head + "无法打开" + (f.detail.empty() ? "" : "（" + f.detail + "）");
    }
    return head;
}

// {3, 5} gives "COM3, COM5"; with `chinese` the separator is "、".
std::string port_numbers_text(const std::vector<std::int32_t>& numbers, bool chinese) {
    if (numbers.empty()) return chinese ? "无" : "none";
    std::string text;
    for (const std::int32_t n : numbers) {
        if (!text.empty()) text += chinese ? "、" : ", ";
        text += "COM" + std::to_string(n);
    }
    return text;
}

// ("3", "/dev/ttyUSB0", "/dev/serial/by-id/a") gives "COM3 = /dev/serial/by-id/a（/dev/ttyUSB0）"; a
// stable name equal to the device is shown once.
std::string com_label_tip(const std::string& com_text, const std::string& device,
                          const std::string& stable_name) {
    if (device.empty()) return "COM" + com_text + " 没有对应的设备";
    if (stable_name.empty() || stable_name == device) return "COM" + com_text + " = " + device;
    return "COM" + com_text + " = " + stable_name + "（" + device + "）";
}

}  // namespace motor
