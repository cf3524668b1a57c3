/*
 * Checks which port number port_the_panel_opens reads from a saved port file: each case writes the
 * given text, or no file, into a fresh temporary directory and compares the result.
 */
#include "panel_port.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "saved_port_file.h"
#include "temporary_directory.h"

namespace motor::sim {
namespace {

struct SavedCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: there is no saved port file
    int port;
};

class PanelPort : public ::testing::TestWithParam<SavedCase> {};

TEST_P(PanelPort, IsTheSavedNumberByThePanelsRules) {
    const motor::testing::TemporaryDirectory dir;
    if (GetParam().file) {
        std::ofstream(dir.path() / saved_port_file_name, std::ios::binary) << *GetParam().file;
    }
    EXPECT_EQ(port_the_panel_opens(dir.path()), GetParam().port);
}

// The table expects the leading whole number after blanks, its low eight bits (300 gives 44, -1
// gives 255), and port 1 for a missing, empty or non-numeric file or a zero result such as 256.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelPort,
    ::testing::Values(SavedCase{"NoFile", std::nullopt, 1}, SavedCase{"Empty", "", 1},
                      SavedCase{"Five", "5", 5}, SavedCase{"LeadingZeros", "007", 7},
                      SavedCase{"LineEnd", "3\r\n9", 3}, SavedCase{"Blanks", "  4  ", 4},
                      SavedCase{"Fraction", "3.9", 3}, SavedCase{"LowEightBits", "300", 44},
                      SavedCase{"ZeroMeansCom1", "256", 1}, SavedCase{"NotANumber", "abc", 1},
                      SavedCase{"MinusOne", "-1", 255}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace motor::sim
