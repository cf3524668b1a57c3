// Why a start failed under Wine, where it can be reached for real: a number without a device
// says "no such port" and names the numbers that have one.

#include "serial_line_fixture.h"

namespace motor {
namespace {

class StartFailure : public SerialLineTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(StartFailure, ANumberWithoutADeviceListsThoseThatHaveOne) {
    port.set_com_number(GetParam());
    EXPECT_EQ(port.start_port(), 0);
    const PortFailure& f = port.failure();
    EXPECT_EQ(f.kind, PortFailureKind::no_device) << port.last_error();
    ASSERT_TRUE(f.ports_with_device.has_value());
    // The test's line is there behind COM41.
    EXPECT_NE(std::find(f.ports_with_device->begin(), f.ports_with_device->end(), line_com),
              f.ports_with_device->end());
    EXPECT_EQ(std::find(f.ports_with_device->begin(), f.ports_with_device->end(), GetParam()),
              f.ports_with_device->end());
    const std::string text = port.last_error();
    EXPECT_NE(text.find("no such port; ports with a device: "), std::string::npos) << text;
    EXPECT_NE(text.find("COM41"), std::string::npos) << text;
    const std::string com = std::to_string(GetParam());
    const std::string tip = port_status_tip(com, port.device_path(), f);
    EXPECT_TRUE(tip.starts_with("COM" + com + " 没有对应的设备\n有设备的端口：")) << tip;
    EXPECT_EQ(port_trace_text(com, port.device_path(), f), "COM" + com + ": " + text);
}

// Numbers that Wine maps to nothing.
INSTANTIATE_TEST_SUITE_P(Ports, StartFailure, ::testing::Values(5, 200, 254));

// Wine opens a port mapped to a line that is not there, as something that is no serial line.
TEST_F(SerialLineTest, APortMappedToNothingIsNoSerialLine) {
    port.set_com_number(unplugged_com);
    EXPECT_EQ(port.start_port(), 0);
    EXPECT_EQ(port.failure().kind, PortFailureKind::not_a_terminal) << port.last_error();
}

}  // namespace
}  // namespace motor
