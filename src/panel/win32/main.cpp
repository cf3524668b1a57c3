// motor-panel for Windows: the panel logic on the Win32 window system.
#include <windows.h>

#include <filesystem>
#include <string>

#include "main_window.h"
#include "start_up.h"

namespace {

// The directory of the program's own file.
std::filesystem::path program_directory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    motor::panel::win32::MainWindow window(instance);
    motor::panel::StartOptions options;
    options.program_dir = program_directory();
    return motor::panel::run_panel(window, options);
}
