/*
 * Merges, looks up and describes COM port entries as plain data. merged_port_list reduces raw
 * records to one entry per number, which find_com_port and numbers_with_device then search.
 * com_port_tip and port_list_line turn an entry into text for the label's tooltip and for a
 * command-line listing.
 */
#include "com_port_devices.h"

#include <algorithm>
#include <cstdio>

#include "port_failure.h"

namespace motor {

std::vector<ComPortDevice> merged_port_list(std::vector<ComPortDevice> devices) {
    // The sort is stable, by number, with present entries first within a number, so the entry kept
    // for each number is a present one whenever any is. For example, an absent COM5 named "X" and
    // a present, unnamed COM5 leave the present one, which takes the name "X".
    std::stable_sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
        if (a.com_number != b.com_number) return a.com_number < b.com_number;
        return a.present && !b.present;
    });
    std::vector<ComPortDevice> merged;
    for (ComPortDevice& d : devices) {
        // Numbers below 1 are not COM ports and are dropped.
        if (d.com_number < 1) continue;
        if (!merged.empty() && merged.back().com_number == d.com_number) {
            if (merged.back().name.empty()) merged.back().name = std::move(d.name);
            // Bluetooth holds if any record of the number says so.
            merged.back().bluetooth = merged.back().bluetooth || d.bluetooth;
            continue;
        }
        merged.push_back(std::move(d));
    }
    return merged;
}

const ComPortDevice* find_com_port(const std::vector<ComPortDevice>& ports, std::int32_t n) {
    const auto at = std::find_if(ports.begin(), ports.end(),
                                 [n](const ComPortDevice& d) { return d.com_number == n; });
    return at == ports.end() ? nullptr : &*at;
}

std::vector<std::int32_t> numbers_with_device(const std::vector<ComPortDevice>& ports) {
    std::vector<std::int32_t> numbers;
    for (const ComPortDevice& d : ports) {
        if (d.present) numbers.push_back(d.com_number);
    }
    // Sorted and deduplicated because the input need not be merged: two present records of COM3
    // give 3 once.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::string com_port_tip(const std::string& com_text, std::int32_t com_number,
                         const std::vector<ComPortDevice>& ports) {
    const std::string port = "COM" + com_text;
    const ComPortDevice* d = find_com_port(ports, com_number);
    // A number with no entry, or only an absent one, gets the no-device text, with the absent
    // device's name where known, and then the numbers that do have a device.
    if (!d || !d->present) {
        std::string text = port + " 没有对应的设备";
        if (d && !d->name.empty()) text += "（" + d->name + " 未插入）";
        return text + "\n有设备的端口：" + port_numbers_text(numbers_with_device(ports), true);
    }
    // Without a system name, the tip shows the Win32 device path \\.\COMn.
    std::string text =
        port + " = " + (d->name.empty() ? "\\\\.\\COM" + std::to_string(d->com_number) : d->name);
    if (d->bluetooth) text += "\n蓝牙串口：打开时要先建立蓝牙连接，可能需要等待数秒";
    return text;
}

std::string port_list_line(const ComPortDevice& port) {
    char head[32];
    // %-4d left-aligns the number in four places so that the paths line up: COM5 becomes "COM5
    // ".
    std::snprintf(head, sizeof head, "COM%-4d ", static_cast<int>(port.com_number));
    std::string line = head + ("\\\\.\\COM" + std::to_string(port.com_number));
    if (!port.name.empty()) line += "  " + port.name;
    if (port.bluetooth) line += "  [Bluetooth]";
    if (!port.present) line += "  [not plugged in]";
    return line;
}

}  // namespace motor
