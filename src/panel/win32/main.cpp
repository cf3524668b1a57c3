// motor-panel for Windows: the command line, then the panel logic on the Win32 window system.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "main_window.h"
#include "saved_port_file.h"
#include "start_up.h"
#include "trace_file.h"
#include "wide_text.h"

namespace {

using motor::panel::win32::wide_from_utf8;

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

// The arguments after the program's name, in the ANSI code page: what fopen takes as a name.
std::vector<std::string> arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        arg.resize(arg.size() - 1);
        args.push_back(arg);
    }
    LocalFree(wide);
    return args;
}

// A GUI program starts without a console. Standard output and error are there when the
// program that started it handed them over (a pipe, a file) or once the console of the program
// that started it, if it has one, is attached.
bool has_standard_streams() {
    const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    return true;
}

// --help, --version and the command line's faults reach the user on the standard streams,
// else in a message box.
void tell(const std::string& utf8, bool error) {
    if (has_standard_streams()) {
        std::fputs(utf8.c_str(), error ? stderr : stdout);
        std::fflush(error ? stderr : stdout);
        return;
    }
    MessageBoxW(nullptr, wide_from_utf8(utf8).c_str(), L"motor-panel",
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Where --trace without a file writes: standard error when there is one, else a file beside
// the saved port file.
std::string default_trace_name(const std::filesystem::path& program_dir) {
    if (has_standard_streams()) return {};
    return (motor::saved_port_file_path(program_dir).parent_path() / "motor-panel-trace.txt")
        .string();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace motor::panel;
    const CommandLine line = parse_command_line(arguments());
    if (line.help) {
        tell(help_text(), false);
        return 0;
    }
    if (line.version) {
        tell(version_text(), false);
        return 0;
    }
    if (!line.unknown.empty()) {
        tell(
            "motor-panel: unknown option " + line.unknown.front() + "\nTry 'motor-panel --help'.\n",
            true);
        return 2;
    }
    StartOptions options;
    options.program_dir = program_directory();
    // Opened before the working directory changes, so a relative FILE is where the user meant.
    std::unique_ptr<motor::TraceFile> trace;
    if (line.trace) {
        std::string error;
        const std::string name =
            line.trace->empty() ? default_trace_name(options.program_dir) : *line.trace;
        trace = motor::TraceFile::open(name, error);
        if (!trace) {
            tell("motor-panel: " + error + '\n', true);
            return 2;
        }
        options.trace = &trace->writer();
    }
    win32::MainWindow window(instance);
    return run_panel(window, options);
}
