// Why a COM port did not start or went away, from the error codes Windows gives: the codes are
// injected, since Wine reaches few of them (it enforces no exclusivity, for one).

#include "win32_port_failure.h"

#include <gtest/gtest.h>

#include "win32_error_text.h"

namespace motor {
namespace {

const std::string com5 = "\\\\.\\COM5";

struct OpenCase {
    DWORD error;
    PortFailureKind kind;
    const char* text_start;  // failure_text begins so
};

class OpenError : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenError, GivesTheReasonAndItsText) {
    const OpenCase& c = GetParam();
    const PortFailure f = open_failure(c.error, com5, {3, 7});
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.device, com5);
    EXPECT_TRUE(failure_text(f).starts_with(c.text_start)) << failure_text(f);
    // The trace keeps the system's code.
    EXPECT_TRUE(f.detail.starts_with("error " + std::to_string(c.error))) << f.detail;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, OpenError,
    ::testing::Values(
        OpenCase{ERROR_FILE_NOT_FOUND, PortFailureKind::no_device,
                 "\\\\.\\COM5: no such port; ports with a device: COM3, COM7"},
        OpenCase{ERROR_PATH_NOT_FOUND, PortFailureKind::no_device, "\\\\.\\COM5: no such port"},
        OpenCase{ERROR_DEVICE_REMOVED, PortFailureKind::no_device, "\\\\.\\COM5: no such port"},
        OpenCase{ERROR_ACCESS_DENIED, PortFailureKind::busy,
                 "\\\\.\\COM5: in use by another program (Windows does not say which)"},
        OpenCase{ERROR_SHARING_VIOLATION, PortFailureKind::busy,
                 "\\\\.\\COM5: in use by another program"},
        // A Bluetooth link whose far device does not answer.
        OpenCase{ERROR_SEM_TIMEOUT, PortFailureKind::other, "\\\\.\\COM5: cannot open (error 121"},
        OpenCase{ERROR_GEN_FAILURE, PortFailureKind::other, "\\\\.\\COM5: cannot open (error 31"}));

struct LineCase {
    DWORD error;
    PortFailureKind kind;
    const char* text_start;
};

class LineError : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineError, GivesTheReasonAndItsText) {
    const LineCase& c = GetParam();
    const PortFailure f = line_failure(c.error, com5);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_TRUE(failure_text(f).starts_with(c.text_start)) << failure_text(f);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LineError,
    ::testing::Values(
        LineCase{ERROR_INVALID_PARAMETER, PortFailureKind::settings_refused,
                 "\\\\.\\COM5: the device refused the line settings (error 87"},
        LineCase{ERROR_NOT_SUPPORTED, PortFailureKind::settings_refused,
                 "\\\\.\\COM5: the device refused the line settings (error 50"},
        LineCase{ERROR_INVALID_FUNCTION, PortFailureKind::not_a_terminal,
                 "\\\\.\\COM5: not a serial line"},
        // Settings this system does not support: no system code at all.
        LineCase{ERROR_SUCCESS, PortFailureKind::settings_refused,
                 "\\\\.\\COM5: the device refused the line settings (line settings not supported)"},
        // Pulled between the open and the set-up.
        LineCase{ERROR_BAD_COMMAND, PortFailureKind::lost, "\\\\.\\COM5: the device went away"},
        LineCase{ERROR_DEVICE_REMOVED, PortFailureKind::lost,
                 "\\\\.\\COM5: the device went away"}));

struct GoneCase {
    DWORD error;
    bool gone;
};

class ReadWriteError : public ::testing::TestWithParam<GoneCase> {};

TEST_P(ReadWriteError, CountsAsLossOnlyWhenTheDeviceIsGone) {
    EXPECT_EQ(means_device_gone(GetParam().error), GetParam().gone) << GetParam().error;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ReadWriteError,
    ::testing::Values(GoneCase{ERROR_BAD_COMMAND, true}, GoneCase{ERROR_GEN_FAILURE, true},
                      GoneCase{ERROR_DEVICE_REMOVED, true}, GoneCase{ERROR_NOT_READY, true},
                      GoneCase{ERROR_BROKEN_PIPE, true}, GoneCase{ERROR_FILE_NOT_FOUND, true},
                      GoneCase{433, true},  // ERROR_NO_SUCH_DEVICE
                      // The inbox CDC driver ends reads so on a port that stays: retried.
                      GoneCase{ERROR_OPERATION_ABORTED, false}, GoneCase{ERROR_TIMEOUT, false},
                      GoneCase{ERROR_INVALID_PARAMETER, false}));

// One read after another: whether each ends reception as a loss.
struct ReadStep {
    DWORD error;
    bool removing;
    bool answers;  // ClearCommError succeeds
    bool lost;
};

struct ReadSequence {
    const char* name;
    std::vector<ReadStep> steps;
};

class ReadErrorSequence : public ::testing::TestWithParam<ReadSequence> {};

TEST_P(ReadErrorSequence, LossOnlyWhenTheDeviceIsGone) {
    ReadErrors errors;
    int step = 0;
    for (const ReadStep& s : GetParam().steps) {
        EXPECT_EQ(errors.lost_after(s.error, s.removing, [&] { return s.answers; }), s.lost)
            << "step " << step;
        ++step;
    }
}

constexpr DWORD aborted = ERROR_OPERATION_ABORTED;
constexpr DWORD ok = ERROR_SUCCESS;

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadErrorSequence,
    ::testing::Values(
        // The inbox CDC driver's hiccup on a port that stays: retried, and the port goes on.
        ReadSequence{"Hiccup", {{aborted, false, true, false}, {ok, false, true, false}}},
        ReadSequence{"TwoHiccupsApart",
                     {{aborted, false, true, false},
                      {ok, false, true, false},
                      {aborted, false, true, false}}},
        // The same error on the retry: the device is gone after all.
        ReadSequence{"ErrorTwiceInARow",
                     {{aborted, false, true, false}, {aborted, false, true, true}}},
        // A driver that no longer answers, or a device the system removes: at once.
        ReadSequence{"DriverSilent", {{ERROR_BAD_COMMAND, false, false, true}}},
        ReadSequence{"Removing", {{ERROR_DEVICE_REMOVED, true, true, true}}},
        // Wine after the far end hung up: the driver still answers, the retry fails too.
        ReadSequence{
            "WineHangUp",
            {{ERROR_BROKEN_PIPE, false, true, false}, {ERROR_BROKEN_PIPE, false, true, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The system's text of an error on Chinese Windows, as FormatMessageW gives it: UTF-16, ending
// in a full stop and a line end. It must reach the panel's texts (UTF-8) intact; the ANSI
// text (code page 936) would have come out as garbage.
TEST(SystemErrorText, AChineseMessageConvertsFromUtf16) {
    const std::wstring message = L"\x62d2\x7edd\x8bbf\x95ee\x3002\r\n";  // 拒绝访问。
    EXPECT_EQ(system_message_text(message), "拒绝访问");
    EXPECT_EQ(system_message_text(L"The system cannot find the file specified.\r\n"),
              "The system cannot find the file specified");
    EXPECT_EQ(system_message_text(
                  L"\x7cfb\x7edf\x627e\x4e0d\x5230\x6307\x5b9a\x7684\x6587\x4ef6\x3002 \r\n"),
              "系统找不到指定的文件");
    // Characters outside the basic plane arrive as surrogate pairs.
    EXPECT_EQ(utf8_from_utf16(L"\xd840\xdc0b"), "\xf0\xa0\x80\x8b");
    EXPECT_EQ(system_message_text(L""), "");

    PortFailure f;
    f.kind = PortFailureKind::other;
    f.device = com5;
    f.detail = "error 5: " + system_message_text(message);
    EXPECT_EQ(port_status_tip("5", com5, f), "COM5 = \\\\.\\COM5：无法打开（error 5: 拒绝访问）");
}

// What this Windows (Wine here) itself says comes as UTF-8 as well.
TEST(SystemErrorText, TheSystemsOwnTextIsValidUtf8) {
    const std::string text = error_text(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(text.starts_with("error 2")) << text;
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                  static_cast<int>(text.size()), nullptr, 0) > 0,
              true);
}

}  // namespace
}  // namespace motor
