/*
 * Builds the Windows COM port list from three sources. First come the device records of the Ports
 * setup class and of the COM-port interface class, each read once for plugged-in devices and once
 * for all. Then come the DOS device names defined now. Each record takes its number from the
 * registry's PortName, its name from the friendly name or else the description, and Bluetooth from
 * its instance id prefix. merged_port_list then folds the duplicates this produces into one entry
 * per number, with the present record winning.
 */
#include <windows.h>
// After windows.h:
#include <setupapi.h>

#include <string>
#include <vector>

#include "com_port_list.h"
#include "win32_error_text.h"

namespace motor {
namespace {

// The device setup class "Ports (COM & LPT)" and the COM-port device interface class.
constexpr GUID ports_class = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr GUID com_port_interface = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

// n for "COMn", else 0.
std::int32_t com_number_of(const std::wstring& name) {
    // Only "COM" followed by one to three digits is accepted: "COM5" gives 5, while "COM",
    // "COM1234", "LPT1" and "COM1a" give 0, and so does "COM0".
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, L"COM") != 0) return 0;
    std::int32_t n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9') return 0;
        n = n * 10 + (name[i] - L'0');
    }
    return n;
}

std::wstring registry_text(HKEY key, const wchar_t* value) {
    wchar_t text[64] = {};
    // One wchar_t is held back so that the zeroed last element ends the text even when the stored
    // value fills the rest.
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return text;
}

std::wstring device_property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[256] = {};
    // sizeof text - 2 keeps the final wide character zero for the same reason, as does 511 of 512
    // in instance_id.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr,
                                           reinterpret_cast<BYTE*>(text), sizeof text - 2,
                                           nullptr)) {
        return {};
    }
    return text;
}

std::wstring instance_id(HDEVINFO set, SP_DEVINFO_DATA& device) {
    wchar_t id[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr)) return {};
    return id;
}

// Every device of a class or interface, `present` telling whether only the plugged-in ones.
void add_recorded(std::vector<ComPortDevice>& into, const GUID& guid, DWORD flags) {
    // Without DIGCF_PRESENT the set also holds the plugged-in devices, so each present port is
    // recorded twice, once with present false. merged_port_list keeps the present one.
    for (const bool present : {true, false}) {
        const HDEVINFO set =
            SetupDiGetClassDevsW(&guid, nullptr, nullptr, flags | (present ? DIGCF_PRESENT : 0));
        if (set == INVALID_HANDLE_VALUE) continue;
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
            const HKEY key =
                SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
            if (key == INVALID_HANDLE_VALUE) continue;
            const std::int32_t n = com_number_of(registry_text(key, L"PortName"));
            RegCloseKey(key);
            if (n == 0) continue;  // a printer port
            ComPortDevice d;
            d.com_number = n;
            d.present = present;
            std::wstring name = device_property(set, device, SPDRP_FRIENDLYNAME);
            if (name.empty()) name = device_property(set, device, SPDRP_DEVICEDESC);
            d.name = utf8_from_utf16(name);
            d.bluetooth = instance_id(set, device).rfind(L"BTHENUM\\", 0) == 0;
            into.push_back(std::move(d));
        }
        SetupDiDestroyDeviceInfoList(set);
    }
}

// Every DOS device name, or the targets of one: a list of strings ending in an empty one.
std::vector<std::wstring> dos_devices(const wchar_t* name) {
    std::vector<wchar_t> buffer(16 * 1024);
    for (;;) {
        const DWORD n = QueryDosDeviceW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n != 0) break;
        // The buffer doubles from 16K characters on ERROR_INSUFFICIENT_BUFFER, and the last try is
        // 8M characters. Past that, or on any other error, the list is empty.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() > (1u << 22)) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::wstring> names;
    // Each string is followed by its NUL, and an empty string ends the list.
    for (const wchar_t* p = buffer.data(); *p != L'\0'; p += names.back().size() + 1) {
        names.emplace_back(p);
    }
    return names;
}

}  // namespace

std::vector<ComPortDevice> list_com_ports() {
    std::vector<ComPortDevice> devices;
    add_recorded(devices, ports_class, 0);
    add_recorded(devices, com_port_interface, DIGCF_DEVICEINTERFACE);
    // These names include ports that no device record covers. They count as present, unnamed and
    // not Bluetooth, and the merge takes names from matching records.
    for (const std::wstring& name : dos_devices(nullptr)) {
        if (const std::int32_t n = com_number_of(name)) devices.push_back({n, {}, true, false});
    }
    return merged_port_list(std::move(devices));
}

bool com_port_present(std::int32_t com_number) {
    const std::wstring name = L"COM" + std::to_wstring(com_number);
    // Only whether the name resolves matters; the target text is not used.
    wchar_t target[512];
    return QueryDosDeviceW(name.c_str(), target, 512) != 0;
}

}  // namespace motor
