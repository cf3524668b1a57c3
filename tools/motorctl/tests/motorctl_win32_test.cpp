// The Windows build of motorctl, run under Wine on COMn, with the line peer's pseudo-terminal
// behind the port and this test playing the motor at its far end.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "peer_line.h"

namespace motor::ctl {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Generous: motorctl.exe starts under Wine in about half a second, far slower with both cores busy.
constexpr auto patience = 60s;

// Mapped by the build's Wine prefix to a line the peer makes; never COM1 to COM4.
constexpr int line_com = 41;
constexpr int unplugged_com = 43;

class Handle {
  public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    HANDLE* out() { return &h_; }

  private:
    HANDLE h_;
};

// motorctl.exe lies beside this test program.
std::wstring motorctl_path() {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"motorctl.exe";
}

// motorctl running with its standard output in a pipe.
class Motorctl {
  public:
    explicit Motorctl(const std::wstring& args) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        Handle write_end;
        if (!CreatePipe(read_end_.out(), write_end.out(), &inherit, 0))
            throw std::runtime_error("CreatePipe failed");
        SetHandleInformation(read_end_.get(), HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write_end.get();
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::wstring command = L"\"" + motorctl_path() + L"\" " + args;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &startup, &info))
            throw std::runtime_error("cannot start motorctl.exe");
        *process_.out() = info.hProcess;
        CloseHandle(info.hThread);
    }

    // Its exit code once it ended within `limit`.
    std::optional<DWORD> wait(std::chrono::milliseconds limit) {
        if (WaitForSingleObject(process_.get(), static_cast<DWORD>(limit.count())) !=
            WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 99);
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }

    // Everything it wrote, once it has ended, with line ends as on Linux.
    std::string output() {
        std::string text;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(read_end_.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
            text.append(buffer, n);
        std::string plain;
        for (char c : text)
            if (c != '\r') plain += c;
        return plain;
    }

  private:
    Handle read_end_;
    Handle process_{};
};

TEST(MotorctlUnderWine, ReadPositionGetsItsReply) {
    const testing::PeerLine line(line_com);
    Motorctl ctl(L"--port " + std::to_wstring(line_com) + L" --timeout 10000 read-position");
    // The far end plays the motor 010203: the frame comes in, its reply goes out.
    ASSERT_EQ(line.read_from_port(6, patience), (Bytes{0x03, 0x02, 0x01, 0x00, 0x32, 0x38}))
        << "motorctl's request did not reach the far end";
    line.write_to_port(Bytes{0x03, 0x02, 0x01, 0x00, 0x2A, 0x30});
    EXPECT_EQ(ctl.wait(patience), 0u) << "motorctl did not end with success";
    EXPECT_EQ(ctl.output(), "010203 position 42\n");
}

TEST(MotorctlUnderWine, APortWithoutItsLineIsUnavailable) {
    Motorctl ctl(L"--port " + std::to_wstring(unplugged_com) + L" --json read-position");
    EXPECT_EQ(ctl.wait(patience), 3u) << "motorctl did not end as \"port unavailable\"";
    const std::string out = ctl.output();
    EXPECT_NE(out.find("\"status\":\"port-unavailable\""), std::string::npos) << out;
}

TEST(MotorctlUnderWine, PortsListsTheMappedComPorts) {
    const testing::PeerLine line(line_com);
    Motorctl ctl(L"ports");
    EXPECT_EQ(ctl.wait(patience), 0u) << "motorctl did not end with success";
    const std::string out = ctl.output();
    EXPECT_NE(out.find("COM41   \\\\.\\COM41"), std::string::npos) << out;
}

}  // namespace
}  // namespace motor::ctl
