// Start-up and shutdown on the in-memory window system: the creation handler, the ways out,
// exit_program inside itself, and the start that cannot build its window.

#include <gtest/gtest.h>

#include <vector>

#include "gbk_text.h"
#include "panel_fixture.h"
#include "start_up.h"
#include "tray_icon_image.h"

namespace motor::panel {
namespace {

using enum Control;
using Steps = std::vector<std::string>;

TEST_F(PanelTest, CreationHandlerLoadsThePortFocusesAndPutsUpTheIconBeforeTheWindowShows) {
    std::ofstream(saved_file, std::ios::binary) << "abc";
    started();
    EXPECT_EQ(state->reply_index, 1);
    EXPECT_EQ(window.text(标签_COM), "COMabc");
    EXPECT_EQ(gbk_to_utf8(window.text(标签_端口选择)), "串口 abc 启动失败，请重新选择！");
    EXPECT_EQ(window.tips[标签_端口选择], "COMabc 没有对应的设备");
    EXPECT_EQ(panel->port_selection().port_number, 0);
    EXPECT_EQ(window.ops.writes_to(按钮_通读地址).back().kind, test::Write::Kind::focus);
    EXPECT_EQ(window.tray_image,
              std::vector<std::uint8_t>(tray_icon_image.begin(), tray_icon_image.end()));
    EXPECT_EQ(gbk_to_utf8(window.tray_tip), "电机增量控制程序");
    // Built hidden, the icon up last in the creation handler, then shown and active.
    EXPECT_EQ(window.steps, (Steps{"create", "tray+", "show"}));
    EXPECT_TRUE(window.shown);
    EXPECT_TRUE(window.active);
    panel->on_activation(true, std::nullopt);  // the first: only activates again
    EXPECT_EQ(window.state, NORMAL);
}

// Every way out: the tray icon goes first, waiting events run, the window is destroyed, the port
// number written once, and the loop told to end.
class WayOutTest : public PanelTest, public ::testing::WithParamInterface<std::string_view> {};

TEST_P(WayOutTest, RemovesTheIconHandlesWaitingEventsAndSavesThePort) {
    started();
    panel->on_left_press(按钮_COM加);  // COM2, chosen during the run
    bool waiting_event_ran = false;
    window.post([&] { waiting_event_ran = window.exists; });
    window.steps.clear();
    if (GetParam() == "close request") {
        panel->on_close_request();
    } else {
        panel->on_menu_chosen(GetParam());
    }
    EXPECT_TRUE(waiting_event_ran);
    EXPECT_EQ(window.steps, (Steps{"tray-", "pending", "destroy", "quit"}));
    EXPECT_EQ(saved_content(), "2");
    EXPECT_FALSE(panel->serial_port().is_open());
}

INSTANTIATE_TEST_SUITE_P(EveryWay, WayOutTest,
                         ::testing::Values("close request", "退出程序", "退出"));

// The tray menu's "退出" while the window is hidden: the command runs after the notification,
// and the window is never shown on the way.
TEST_F(PanelTest, ExitFromTheTrayMenuWhileHiddenEndsWithoutShowing) {
    started();
    window.minimise_box();
    ASSERT_FALSE(window.shown);
    window.menu_choice = "退出";
    window.steps.clear();
    panel->on_tray_event(TRAY_RIGHT_RELEASE);
    EXPECT_TRUE(window.exists);  // nothing runs inside the notification
    window.process_pending_events();
    EXPECT_TRUE(window.destroyed);
    EXPECT_EQ(window.steps, (Steps{"popup", "pending", "tray-", "pending", "destroy", "quit"}));
    EXPECT_EQ(saved_content(), "1");
}

// A second close request waits in the queue when the first handles pending events: it runs
// inside the first, and the first then finds window and icon gone and touches neither.
TEST_F(PanelTest, ExitProgramRunsAgainInsideItselfSafely) {
    started();
    window.post([this] { panel->on_close_request(); });
    panel->exit_program();
    EXPECT_TRUE(window.destroyed);
    EXPECT_EQ(window.destroy_calls, 1);
    EXPECT_EQ(saved_content(), "1");  // written once, at the destruction
    std::filesystem::remove(saved_file);
    panel->exit_program();  // nothing left to remove or destroy
    EXPECT_EQ(window.destroy_calls, 1);
    EXPECT_FALSE(std::filesystem::exists(saved_file));
}

// A reply byte waiting when exit_program runs still enters reply_buffer.
TEST_F(PanelTest, AReceivedByteWaitingAtTheEndIsHandledFirst) {
    make_panel(true);
    ASSERT_TRUE(panel->start());
    window.post([this] { panel->serial_port().byte_received(0x5A); });
    panel->exit_program();
    EXPECT_EQ(state->reply_buffer[0], 0x5A);
    EXPECT_EQ(state->reply_index, 2);
    // After the window is gone, bytes are no longer shown anywhere.
    panel->serial_port().byte_received(0x11);
    EXPECT_EQ(state->reply_index, 2);
}

TEST_F(PanelTest, TheRunEndsWithZeroWhenTheWindowGoes) {
    const std::filesystem::path was = std::filesystem::current_path();
    std::ofstream(saved_file, std::ios::binary) << "7";
    StartOptions options;
    options.program_dir = saved_file.parent_path();
    options.running = [this](Panel& p) { window.post([&p] { p.on_close_request(); }); };
    EXPECT_EQ(run_panel(window, options), 0);
    EXPECT_EQ(std::filesystem::current_path(), saved_file.parent_path());
    std::filesystem::current_path(was);
    EXPECT_TRUE(window.destroyed);
    EXPECT_EQ(saved_content(), "7");
}

using PanelDeathTest = PanelTest;

TEST_F(PanelDeathTest, AWindowThatCannotBeBuiltEndsTheProcessWithMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    window.cannot_build = true;
    StartOptions options;
    options.program_dir = saved_file.parent_path();
    EXPECT_EXIT(
        {
            run_panel(window, options);
            std::exit(3);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_FALSE(std::filesystem::exists(saved_file));  // the file is never touched
}

}  // namespace
}  // namespace motor::panel
