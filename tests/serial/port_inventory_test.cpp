// The inventory of serial devices, on a tree of our own standing in for /dev and sysfs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "port_failure.h"
#include "port_inventory.h"
#include "temporary_directory.h"

namespace motor {
namespace {

namespace fs = std::filesystem;

class PortInventoryTest : public ::testing::Test {
  protected:
    PortInventoryTest() {
        places.dev = root / "dev";
        places.sys_tty = root / "sys/class/tty";
        places.port_dir = root / "ports";
        fs::create_directories(places.dev / "serial/by-id");
        fs::create_directories(*places.port_dir);
    }

    fs::path node(const std::string& name) const {
        std::ofstream(places.dev / name) << "";
        return places.dev / name;
    }
    void uart_type(const std::string& name, int type) const {
        fs::create_directories(places.sys_tty / name);
        std::ofstream(places.sys_tty / name / "type") << type << "\n";
    }
    fs::path by_id(const std::string& name, const std::string& target) const {
        fs::create_symlink("../../" + target, places.dev / "serial/by-id" / name);
        return places.dev / "serial/by-id" / name;
    }
    void entry(const std::string& name, const fs::path& target) const {
        fs::create_symlink(target, *places.port_dir / name);
    }

    const testing::TemporaryDirectory directory;
    const fs::path& root = directory.path();
    InventoryPlaces places;
};

TEST_F(PortInventoryTest, ListsAdaptersAndUartsWithTheirPortsAndTheUnpluggedMappings) {
    const fs::path usb0 = node("ttyUSB0");
    const fs::path usb1 = node("ttyUSB1");
    const fs::path acm0 = node("ttyACM0");
    const fs::path uart = node("ttyS0");
    node("ttyS1");  // the kernel found no UART behind it
    node("ttyS2");  // no sysfs entry, and asked itself, not a terminal at all
    node("tty0");   // not a serial line
    uart_type("ttyS0", 4);
    uart_type("ttyS1", 0);
    const fs::path ftdi = by_id("usb-FTDI_FT232R_A1B2-if00-port0", "ttyUSB0");
    entry("com3", ftdi);
    entry("com5", places.dev / "ttyUSB7");  // unplugged
    entry("com9", usb0);                    // two numbers, one adapter
    entry("com2.lock", usb1);               // not a port entry

    const PortInventory inventory = take_port_inventory(places);

    ASSERT_EQ(inventory.present.size(), 4u);
    EXPECT_EQ(inventory.present[0].device, acm0);
    EXPECT_TRUE(inventory.present[0].com_numbers.empty());
    EXPECT_EQ(inventory.present[1].device, uart);
    EXPECT_EQ(inventory.present[1].com_numbers, std::vector<std::int32_t>{1});  // ttyS0 is COM1
    EXPECT_EQ(inventory.present[2].device, usb0);
    EXPECT_EQ(inventory.present[2].by_id, std::vector<fs::path>{ftdi});
    EXPECT_EQ(inventory.present[2].com_numbers, (std::vector<std::int32_t>{3, 9}));
    EXPECT_EQ(inventory.present[2].stable_name(), ftdi);
    EXPECT_EQ(inventory.present[3].device, usb1);
    EXPECT_EQ(inventory.present[3].stable_name(), usb1);

    ASSERT_EQ(inventory.absent.size(), 1u);
    EXPECT_EQ(inventory.absent[0].com_number, 5);
    EXPECT_EQ(inventory.absent[0].entry, *places.port_dir / "com5");
    EXPECT_EQ(inventory.absent[0].target, places.dev / "ttyUSB7");

    EXPECT_EQ(link_command(inventory.present[2], 4, "/home/a/ports"),
              "ln -sfn " + ftdi.string() + " /home/a/ports/com4");

    // What the tooltips take from it: the stable name of an open device, and for a port with no
    // device the link to an adapter no port uses (never an on-board UART).
    ASSERT_EQ(find_device(inventory, usb0), &inventory.present[2]);
    EXPECT_EQ(find_device(inventory, places.dev / "ttyUSB7"), nullptr);
    EXPECT_EQ(com_label_tip("3", usb0.string(), find_device(inventory, usb0)->stable_name()),
              "COM3 = " + ftdi.string() + "（" + usb0.string() + "）");
    const PresentDevice* adapter = unmapped_adapter(inventory);
    ASSERT_EQ(adapter, &inventory.present[0]);  // ttyACM0
    PortFailure none;
    none.kind = PortFailureKind::no_device;
    EXPECT_EQ(port_status_tip("4", "", none, link_command(*adapter, 4, "/p")),
              "COM4 没有对应的设备\n可执行 ln -sfn " + acm0.string() + " /p/com4");
}

TEST_F(PortInventoryTest, AnEntryTakesItsNumberFromTheUartAndThePortDirectoryAloneMapsWhenSet) {
    const fs::path uart = node("ttyS2");
    uart_type("ttyS2", 4);
    entry("com3", node("ttyUSB0"));  // COM3 would otherwise be ttyS2
    EXPECT_TRUE(take_port_inventory(places).present[0].com_numbers.empty());

    places.ttys_fallback = false;
    fs::remove(*places.port_dir / "com3");
    const PortInventory inventory = take_port_inventory(places);
    ASSERT_EQ(inventory.present.size(), 2u);
    EXPECT_EQ(inventory.present[0].device, uart);
    EXPECT_TRUE(inventory.present[0].com_numbers.empty());
}

TEST_F(PortInventoryTest, MissingPlacesGiveAnEmptyInventory) {
    places.dev = root / "none";
    places.port_dir = root / "none-either";
    const PortInventory inventory = take_port_inventory(places);
    EXPECT_TRUE(inventory.present.empty());
    EXPECT_TRUE(inventory.absent.empty());
}

}  // namespace
}  // namespace motor
