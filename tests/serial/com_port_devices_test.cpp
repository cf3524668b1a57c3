// The texts about the devices behind COM numbers, from lists as the system would give them.

#include "com_port_devices.h"

#include <gtest/gtest.h>

#include "port_failure.h"

namespace motor {
namespace {

// A machine with an on-board port, a CH340 adapter, an unplugged FTDI adapter and a Bluetooth
// link, listed as the device records and the DOS names give them: out of order, twice over.
const std::vector<ComPortDevice> machine = merged_port_list({
    {5, "USB-SERIAL CH340 (COM5)", true, false},
    {1, "通信端口 (COM1)", true, false},
    {7, "USB Serial Port (COM7)", false, false},
    {5, "", true, false},
    {1, "", true, false},
    {9, "蓝牙链接上的标准串行 (COM9)", true, true},
    {12, "", true, false},  // a name only the DOS devices know (Wine's ports)
});

TEST(ComPortList, OneEntryPerNumberAscendingWithTheSystemsName) {
    ASSERT_EQ(machine.size(), 5u);
    EXPECT_EQ(machine[0].com_number, 1);
    EXPECT_EQ(machine[0].name, "通信端口 (COM1)");
    EXPECT_EQ(machine[1].name, "USB-SERIAL CH340 (COM5)");
    EXPECT_FALSE(machine[2].present);
    EXPECT_EQ(machine[4].com_number, 12);
    EXPECT_EQ(numbers_with_device(machine), (std::vector<std::int32_t>{1, 5, 9, 12}));
}

TEST(ComPortList, APresentRecordWinsOverAnAbsentOneOfTheSameNumber) {
    const auto merged = merged_port_list(
        {{3, "Old adapter (COM3)", false, false}, {3, "New adapter (COM3)", true, false}});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_TRUE(merged[0].present);
    EXPECT_EQ(merged[0].name, "New adapter (COM3)");
}

struct TipCase {
    const char* com_text;
    std::int32_t com_number;
    const char* tip;
};

class ComLabelTip : public ::testing::TestWithParam<TipCase> {};

TEST_P(ComLabelTip, NamesTheDeviceOrTheNumbersThatHaveOne) {
    const TipCase& c = GetParam();
    EXPECT_EQ(com_port_tip(c.com_text, c.com_number, machine), c.tip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComLabelTip,
    ::testing::Values(TipCase{"5", 5, "COM5 = USB-SERIAL CH340 (COM5)"},
                      // The port text as the saved file gave it, the device of its number.
                      TipCase{"005", 5, "COM005 = USB-SERIAL CH340 (COM5)"},
                      TipCase{"9", 9,
                              "COM9 = 蓝牙链接上的标准串行 "
                              "(COM9)\n蓝牙串口：打开时要先建立蓝牙连接，可能需要等待数秒"},
                      TipCase{"7", 7,
                              "COM7 没有对应的设备（USB Serial Port (COM7) "
                              "未插入）\n有设备的端口：COM1、COM5、COM9、COM12"},
                      TipCase{"3", 3, "COM3 没有对应的设备\n有设备的端口：COM1、COM5、COM9、COM12"},
                      TipCase{"12", 12, "COM12 = \\\\.\\COM12"}));

TEST(ComLabelTip, AMachineWithoutPortsSaysSo) {
    EXPECT_EQ(com_port_tip("1", 1, {}), "COM1 没有对应的设备\n有设备的端口：无");
}

TEST(PortListLine, NameAndMarksAfterTheDevice) {
    EXPECT_EQ(port_list_line(machine[1]), "COM5    \\\\.\\COM5  USB-SERIAL CH340 (COM5)");
    EXPECT_EQ(port_list_line(machine[2]),
              "COM7    \\\\.\\COM7  USB Serial Port (COM7)  [not plugged in]");
    EXPECT_EQ(port_list_line(machine[3]),
              "COM9    \\\\.\\COM9  蓝牙链接上的标准串行 (COM9)  [Bluetooth]");
    EXPECT_EQ(port_list_line(machine[4]), "COM12   \\\\.\\COM12");
}

// Windows' reasons in the shared texts, where they differ from what Linux can say.
TEST(WindowsFailureText, NoSuchPortListsTheNumbersThatHaveADevice) {
    PortFailure f;
    f.kind = PortFailureKind::no_device;
    f.device = "\\\\.\\COM43";
    f.ports_with_device = std::vector<std::int32_t>{41, 42};
    EXPECT_EQ(failure_text(f), "\\\\.\\COM43: no such port; ports with a device: COM41, COM42");
    EXPECT_EQ(port_status_tip("43", f.device, f),
              "COM43 没有对应的设备\n有设备的端口：COM41、COM42");
    f.ports_with_device = std::vector<std::int32_t>{};
    EXPECT_EQ(failure_text(f), "\\\\.\\COM43: no such port; ports with a device: none");
}

TEST(WindowsFailureText, BusySaysPlainlyThatTheHolderIsUnknown) {
    PortFailure f;
    f.kind = PortFailureKind::busy;
    f.device = "\\\\.\\COM5";
    f.holder_unknowable = true;
    EXPECT_EQ(failure_text(f),
              "\\\\.\\COM5: in use by another program (Windows does not say which)");
    EXPECT_EQ(port_status_tip("5", f.device, f),
              "COM5 = \\\\.\\COM5：已被其他程序占用（Windows 不告知是哪个程序），请先关闭该程序");
}

TEST(WindowsFailureText, ALossPromisesAReturnOnlyWhileThePortWaits) {
    PortFailure f;
    f.kind = PortFailureKind::lost;
    f.device = "\\\\.\\COM5";
    EXPECT_EQ(port_status_tip("5", f.device, f),
              "COM5 = \\\\.\\COM5：设备已断开，插回后将自动重新打开");
    f.reopens_by_itself = false;
    EXPECT_EQ(port_status_tip("5", f.device, f),
              "COM5 = \\\\.\\COM5：设备已断开，插回后请按 COM- 或 COM+ 重新打开");
}

// An open that held the window (a Bluetooth link connecting) leaves its figure in the trace.
TEST(PortTraceText, ASlowOpenSaysHowLongItTook) {
    PortFailure started;
    EXPECT_EQ(port_trace_text("9", "\\\\.\\COM9", started, std::chrono::milliseconds(999)),
              "COM9 = \\\\.\\COM9: started");
    EXPECT_EQ(port_trace_text("9", "\\\\.\\COM9", started, std::chrono::milliseconds(4200)),
              "COM9 = \\\\.\\COM9: started (the open took 4200 ms)");
    PortFailure timed_out;
    timed_out.kind = PortFailureKind::other;
    timed_out.device = "\\\\.\\COM9";
    timed_out.detail = "error 121: 信号灯超时时间已到";
    EXPECT_EQ(
        port_trace_text("9", "", timed_out, std::chrono::milliseconds(20000)),
        "COM9: \\\\.\\COM9: cannot open (error 121: 信号灯超时时间已到) (the open took 20000 ms)");
}

}  // namespace
}  // namespace motor
