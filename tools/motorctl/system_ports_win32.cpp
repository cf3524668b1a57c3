// Ports on Windows: the COM devices the system has now, as QueryDosDevice lists them.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "result_output.h"
#include "system_ports.h"

namespace motor::ctl {
namespace {

// Every DOS device name, or the targets of one: a list of strings ending in an empty one.
std::vector<std::wstring> dos_devices(const wchar_t* name) {
    std::vector<wchar_t> buffer(16 * 1024);
    for (;;) {
        const DWORD n = QueryDosDeviceW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n != 0) break;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() > (1u << 22)) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::wstring> names;
    for (const wchar_t* p = buffer.data(); *p != L'\0'; p += names.back().size() + 1) {
        names.emplace_back(p);
    }
    return names;
}

// n for "COMn", else 0.
int com_number(const std::wstring& name) {
    if (name.size() < 4 || name.compare(0, 3, L"COM") != 0) return 0;
    int n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9' || n > 100000) return 0;
        n = n * 10 + (name[i] - L'0');
    }
    return n;
}

std::string narrow(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

}  // namespace

ExitCode list_ports(const CtlOptions& options, const Output& output) {
    std::vector<int> numbers;
    for (const std::wstring& name : dos_devices(nullptr)) {
        if (const int n = com_number(name)) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (const int n : numbers) {
        const std::wstring name = L"COM" + std::to_wstring(n);
        const auto targets = dos_devices(name.c_str());
        const std::string target = targets.empty() ? std::string() : narrow(targets.front());
        const std::string device = "\\\\.\\COM" + std::to_string(n);
        if (options.json) {
            std::fprintf(output.out, "{\"com\":%d,\"device\":%s,\"by_id\":[],\"present\":true}\n",
                         n, json_string(device).c_str());
        } else {
            std::fprintf(output.out, "COM%-4d %s  %s\n", n, device.c_str(), target.c_str());
        }
    }
    std::fflush(output.out);
    return ExitCode::ok;
}

ExitCode link_port(const CtlOptions&, const Output& output) {
    std::fprintf(output.err, "motorctl: link is for Linux; Windows names its COM ports itself\n");
    return ExitCode::usage;
}

}  // namespace motor::ctl
