// The window's input events as the panel logic routes them: clicks, key releases, typed
// characters, focus loss, the left button on COM- and COM+, and the timers.

#include <gtest/gtest.h>

#include "command_keys.h"
#include "gbk_text.h"
#include "panel_fixture.h"

namespace motor::panel {
namespace {

using enum Control;
using Bytes = std::vector<std::uint8_t>;

Bytes frame_of(CommandCode code, Bytes address) {
    Bytes frame = std::move(address);
    frame.insert(frame.end(), {static_cast<std::uint8_t>(code), 50});
    frame.push_back(frame_checksum(frame[0], frame[1], frame[2], frame[3], frame[4]));
    return frame;
}

class InputTest : public PanelTest {
  protected:
    InputTest() { started(); }
};

TEST_F(InputTest, EachCommandButtonSendsItsCommandOnAClick) {
    for (const ButtonCommand& b : button_commands) {
        SCOPED_TRACE(control_name(b.button));
        port.sent.clear();
        panel->on_click(b.button);
        const bool broadcast = b.code == CommandCode::BROADCAST_READ_ADDRESS;
        EXPECT_EQ(port.sent, frame_of(b.code, broadcast ? Bytes{0, 0, 0} : Bytes{3, 2, 1}));
    }
    port.sent.clear();
    panel->on_click(按钮_COM加);  // acts on the button going down, not on the click
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(InputTest, KeyAOnAButtonSendsTheBroadcastAndFocusesItsButton) {
    window.ops.writes.clear();
    panel->on_key_released(按钮_停, 'A', 0);
    EXPECT_EQ(port.sent, (Bytes{0x00, 0x00, 0x00, 0x20, 0x32, 0x52}));
    EXPECT_EQ(window.ops.writes.back(),
              (test::Write{test::Write::Kind::focus, 按钮_通读地址, {}, 0}));
}

// A window that is not shown (closed by Alt+F4 on the press, hidden to the tray) takes no keys;
// nor does a control without the key map.
TEST_F(InputTest, KeysReachOnlyTheKeyMapOfAShownWindow) {
    panel->on_key_released(编辑框_目标地址, 'A', 0);
    EXPECT_TRUE(port.sent.empty());
    window.minimise_box();
    panel->on_key_released(按钮_停, 'A', 0);
    EXPECT_TRUE(port.sent.empty());
}

// The front end reports the keypad's own codes; the logic compares them as the main keyboard's.
TEST_F(InputTest, KeypadKeysOnAButtonSendNothing) {
    for (std::int32_t key = 96; key <= 111; ++key) {
        panel->on_key_released(按钮_通读地址, key, 0);
    }
    EXPECT_TRUE(port.sent.empty());
    panel->on_key_released(按钮_通读地址, 'A', 2);
    EXPECT_FALSE(port.sent.empty());
}

// Esc alone is a close request; Tab moves the focus.
TEST_F(InputTest, KeyPressesTheLogicTakes) {
    EXPECT_FALSE(panel->on_key_pressed(按钮_开, 27, 2));
    EXPECT_FALSE(panel->on_key_pressed(按钮_开, 'A', 0));
    window.ops.writes.clear();
    EXPECT_TRUE(panel->on_key_pressed(按钮_COM减, 9, 0));
    EXPECT_EQ(window.ops.writes.back(),
              (test::Write{test::Write::Kind::focus, 编辑框_目标地址, {}, 0}));
    EXPECT_EQ(window.selected, std::vector<Control>{编辑框_目标地址});
    EXPECT_TRUE(panel->on_key_pressed(按钮_开, 27, 0));
    EXPECT_FALSE(panel->window_alive());
    EXPECT_TRUE(window.destroyed);
}

// Only the first activation writes NORMAL; a deactivation's focus comes back with the focus.
TEST_F(InputTest, ActivationsAndTheWindowsOwnFocus) {
    panel->on_activation(true, 按钮_通读地址);
    window.minimise_box();
    window.restore();
    window.state = MAXIMISED;
    panel->on_activation(true, std::nullopt);
    EXPECT_EQ(window.state, MAXIMISED);  // not the first: nothing written
    panel->on_activation(false, 按钮_停);
    window.ops.writes.clear();
    panel->on_window_focused();
    panel->on_window_focused();
    EXPECT_EQ(window.ops.writes,
              (std::vector<test::Write>{{test::Write::Kind::focus, 按钮_停, {}, 0},
                                        {test::Write::Kind::focus, 按钮_开, {}, 0}}));
}

TEST_F(InputTest, TypedCharactersFollowTheRuleOfTheirBox) {
    struct Case {
        Control box;
        char typed;
        std::int32_t result;
    };
    for (const Case& c : {Case{编辑框_目标地址, 'f', 'f'}, Case{编辑框_目标地址, 'g', 0},
                          Case{编辑框_目标地址, 8, 8}, Case{编辑框_目标位置, '7', '7'},
                          Case{编辑框_目标位置, '-', 0}, Case{编辑框_目标位置, 'a', 0}}) {
        SCOPED_TRACE(std::string(control_name(c.box)) + " '" + c.typed + "'");
        EXPECT_EQ(panel->on_char_typed(c.box, c.typed), c.result);
    }
}

// The byte input mode normalises the text before the position box's own handler runs.
TEST_F(InputTest, FocusLossNormalisesThePositionAndShowsZeroForNothing) {
    struct Case {
        std::string typed;
        std::string shown;
    };
    for (const Case& c : {Case{"300", "255"}, Case{" +12x", "12"}, Case{"-5", "0"}, Case{"", "0"},
                          Case{"128", "128"}}) {
        SCOPED_TRACE(c.typed);
        window.set_text(编辑框_目标位置, c.typed);
        panel->on_focus_lost(编辑框_目标位置);
        EXPECT_EQ(window.text(编辑框_目标位置), c.shown);
    }
    window.set_text(编辑框_目标地址, "12");  // no rule on focus loss there
    panel->on_focus_lost(编辑框_目标地址);
    EXPECT_EQ(window.text(编辑框_目标地址), "12");
}

TEST_F(InputTest, ComButtonsStepThePortAsTheButtonGoesDown) {
    panel->on_left_press(按钮_COM加);
    EXPECT_EQ(window.text(标签_COM), "COM2");
    EXPECT_EQ(gbk_to_utf8(window.text(标签_端口选择)), "串口 2 启动失败，请重新选择！");
    EXPECT_EQ(window.tips[标签_COM], "COM2 没有对应的设备");
    panel->on_left_press(按钮_COM减);
    panel->on_left_press(按钮_COM减);
    EXPECT_EQ(window.text(标签_COM), "COM255");
    panel->on_left_press(按钮_开);  // no port choice there
    EXPECT_EQ(window.text(标签_COM), "COM255");
}

// A reply lights the boxes green; the highlight timer ends it, the watchdog drops a partial
// frame after its third idle tick.
TEST_F(InputTest, TimersReachTheHighlightAndTheWatchdog) {
    window.ops.on_tick = [this](Control timer) { panel->on_tick(timer); };
    for (std::uint8_t b : {0x01, 0x02, 0x03, 0x00, 0x40, 0x46})
        panel->serial_port().byte_received(b);
    EXPECT_EQ(window.ops.background(编辑框_实际位置), GREEN);
    EXPECT_EQ(window.text(编辑框_实际位置), "64");
    window.ops.advance(500);
    EXPECT_EQ(window.ops.background(编辑框_实际位置), DEFAULT_COLOUR);

    panel->serial_port().byte_received(0x01);
    EXPECT_EQ(state->reply_index, 2);
    window.ops.advance(1500);
    EXPECT_EQ(state->reply_index, 1);
}

}  // namespace
}  // namespace motor::panel
