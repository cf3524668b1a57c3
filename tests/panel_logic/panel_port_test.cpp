// The panel logic over a real line: a pseudo-terminal linked as a port, the tooltips and the
// trace naming the device and the reason, a lost port that comes back by itself, and received
// bytes handed over to the event thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "gbk_text.h"
#include "panel_fixture.h"
#include "pty_pair.h"

namespace motor::panel {
namespace {

using enum Control;
using namespace std::chrono_literals;

std::string status_of(const test::FakeWindowSystem& window) {
    return gbk_to_utf8(window.text(标签_端口选择));
}

TEST_F(PanelTest, PortTooltipsAndTraceNameTheDeviceAndTheReasonAndALostPortComesBack) {
    std::ofstream(saved_file, std::ios::binary) << "abc";  // port 0, which opens COM1
    std::FILE* trace_file = std::tmpfile();
    ASSERT_TRUE(trace_file);
    TraceWriter trace(trace_file);
    make_panel(true);
    panel->set_port_trace(&trace);
    ASSERT_TRUE(panel->start());
    EXPECT_EQ(window.tips[标签_端口选择], "COMabc 没有对应的设备");
    EXPECT_EQ(window.tips[标签_COM], "COMabc 没有对应的设备");

    auto line = std::make_unique<testing::PtyPair>();
    ports.link(1, line->slave_path());
    panel->on_left_press(按钮_COM加);
    const std::string device = line->slave_path();
    EXPECT_EQ(window.tips[标签_端口选择], "COM1 = " + device + "：已打开");
    EXPECT_EQ(window.tips[标签_COM], "COM1 = " + device);

    // A key's frame goes out on the line; the reply comes back through the event queue.
    panel->on_key_released(按钮_通读地址, 'A', 0);
    EXPECT_EQ(line->read_from_port(6, 5s), (std::vector<std::uint8_t>{0, 0, 0, 0x20, 0x32, 0x52}));
    line->write_to_port(std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x00, 0x40, 0x46});
    EXPECT_TRUE(
        window.queue.pump_until([this] { return window.text(编辑框_实际位置) == "64"; }, 5s));
    EXPECT_EQ(window.text(编辑框_目标地址), "030201");

    // The adapter is pulled: its name goes with it (as udev removes its link), so that a line
    // another process makes meanwhile on the freed node is not taken for it.
    std::filesystem::remove(ports.path() / "com1");
    line->close_master();
    EXPECT_TRUE(window.queue.pump_until(
        [this] { return status_of(window) == "串口 1 启动失败，请重新选择！"; }, 5s));
    EXPECT_EQ(window.tips[标签_端口选择],
              "COM1 = " + device + "：设备已断开，插回后将自动重新打开");

    const testing::PtyPair replacement;  // plugged back, found under the same entry
    std::filesystem::create_symlink(replacement.slave_path(), ports.path() / "com1.new");
    std::filesystem::rename(ports.path() / "com1.new", ports.path() / "com1");
    EXPECT_TRUE(
        window.queue.pump_until([this] { return status_of(window) == "串口 1 启动成功！"; }, 5s));
    EXPECT_EQ(window.tips[标签_端口选择], "COM1 = " + replacement.slave_path() + "：已打开");

    std::rewind(trace_file);
    std::string traced;
    for (char buffer[512]; std::fgets(buffer, sizeof buffer, trace_file);) traced += buffer;
    std::fclose(trace_file);
    for (const std::string& expected :
         {std::string(" -- COMabc: no device for this port number\n"),
          " -- COM1 = " + device + ": started\n", " -- COM1: " + device + ": the device went away",
          " -- COM1 = " + replacement.slave_path() + ": started\n"}) {
        EXPECT_NE(traced.find(expected), std::string::npos) << traced;
    }
    panel->exit_program();
    EXPECT_FALSE(panel->serial_port().is_open());
}

}  // namespace
}  // namespace motor::panel
