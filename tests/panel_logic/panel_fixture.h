#pragma once
// The panel logic on the in-memory window system, with a saved port file of its own in a fresh
// directory, an empty port directory (no port number leads to a device) and the commands
// recorded by a byte port.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fake_window_system.h"
#include "panel.h"
#include "panel_state.h"
#include "port_directory.h"
#include "recording_port.h"
#include "saved_port_file.h"
#include "temporary_directory.h"

namespace motor::panel {

class PanelTest : public ::testing::Test {
  private:
    testing::TemporaryDirectory dir_;  // first in, last out: after the panel has gone

  protected:
    PanelTest() : saved_file(dir_.path() / saved_port_file_name) {}

    // The panel over the window system; commands recorded unless `through_serial_port`.
    Panel& make_panel(bool through_serial_port = false) {
        panel = std::make_unique<Panel>(*state, window, saved_file,
                                        through_serial_port ? nullptr : &port);
        return *panel;
    }
    // The panel started: the window built, the creation handler run, the window shown.
    Panel& started() {
        Panel& p = make_panel();
        EXPECT_TRUE(p.start());
        return p;
    }

    std::string saved_content() const {
        std::ifstream in(saved_file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testing::PortDirectory ports;  // empty until a test links a line there
    std::filesystem::path saved_file;
    std::unique_ptr<PanelState> state = init_globals();
    test::FakeWindowSystem window;
    test::RecordingPort port;
    std::unique_ptr<Panel> panel;
};

}  // namespace motor::panel
