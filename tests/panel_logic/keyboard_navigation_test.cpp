// The keyboard focus as the logic moves it, on the in-memory window system: Tab and Shift+Tab,
// Esc, and the control given the focus when the window itself receives it.
#include "keyboard_navigation.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_window_system.h"
#include "window_description.h"

namespace motor::panel {
namespace {

using enum Control;

constexpr std::int32_t tab = 9, escape = 27, ctrl = 1, shift = 2, alt = 4;

TEST(TabTarget, RunsAlongTheTabOrderAndWrapsAroundBothWays) {
    struct Case {
        std::optional<Control> from;
        bool backwards;
        Control to;
    };
    const Case cases[] = {
        {按钮_开, false, 按钮_关},
        {按钮_COM减, false, 编辑框_目标地址},
        {编辑框_目标地址, false, 编辑框_目标位置},
        {按钮_恢复出厂运行方向, false, 按钮_开},
        {按钮_开, true, 按钮_恢复出厂运行方向},
        {编辑框_目标位置, true, 编辑框_目标地址},
        {std::nullopt, false, 按钮_开},
        {std::nullopt, true, 按钮_恢复出厂运行方向},
        {标签1, false, 按钮_开},  // outside the order
        {标签1, true, 按钮_恢复出厂运行方向},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tab_target(c.from, c.backwards), c.to)
            << (c.from ? control_name(*c.from) : "none") << (c.backwards ? " back" : "");
    }
    // Round the whole cycle both ways: every stop once, back at the start.
    const std::vector<Control> cycle = tab_cycle();
    Control forward = cycle.front(), backward = cycle.front();
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        EXPECT_EQ(forward, cycle[i]);
        EXPECT_EQ(backward, cycle[(cycle.size() - i) % cycle.size()]);
        forward = tab_target(forward, false);
        backward = tab_target(backward, true);
    }
    EXPECT_EQ(forward, cycle.front());
    EXPECT_EQ(backward, cycle.front());
}

class Navigation : public ::testing::Test {
  protected:
    std::vector<test::Write> focus_writes() const {
        std::vector<test::Write> focus;
        for (const test::Write& w : window.ops.writes) {
            if (w.kind == test::Write::Kind::focus) focus.push_back(w);
        }
        return focus;
    }
    std::optional<Control> focused() const {
        const std::vector<test::Write> focus = focus_writes();
        if (focus.empty()) return std::nullopt;
        return focus.back().control;
    }

    test::FakeWindowSystem window;
    KeyboardNavigation keyboard{window};
};

// Tab selects the whole text of an edit box it lands on, so that typing replaces it; Ctrl and
// Alt with Tab, and every other key, are left to the control.
TEST_F(Navigation, TabMovesTheFocusAndSelectsTheTextOfAnEditBox) {
    struct Case {
        Control from;
        std::int32_t key, held;
        std::optional<Control> to;  // none: the key is not taken
        bool selects;
    };
    const Case cases[] = {
        {按钮_COM减, tab, 0, 编辑框_目标地址, true},
        {编辑框_目标地址, tab, 0, 编辑框_目标位置, true},
        {编辑框_目标位置, tab, 0, 按钮_读当前位置, false},
        {按钮_读当前位置, tab, shift, 编辑框_目标位置, true},
        {按钮_全速开, tab, 0, 编辑框_实际位置, true},
        {按钮_开, tab, shift, 按钮_恢复出厂运行方向, false},
        {按钮_开, tab, ctrl, std::nullopt, false},
        {按钮_开, tab, alt, std::nullopt, false},
        {按钮_开, tab, ctrl | shift, std::nullopt, false},
        {按钮_开, escape, 0, std::nullopt, false},
        {按钮_开, 'A', 0, std::nullopt, false},
        {按钮_开, 96, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(control_name(c.from)) + " key " + std::to_string(c.key) +
                     " held " + std::to_string(c.held));
        window.ops.writes.clear();
        window.selected.clear();
        EXPECT_EQ(keyboard.on_key_pressed(c.from, c.key, c.held), c.to.has_value());
        EXPECT_EQ(focused(), c.to);
        EXPECT_EQ(window.selected,
                  c.selects ? std::vector<Control>{*c.to} : std::vector<Control>{});
    }
}

TEST(ClosesWindow, OnlyEscAloneIsACloseRequest) {
    struct Case {
        std::int32_t key, modifiers;
        bool closes;
    };
    for (const Case& c :
         {Case{escape, 0, true}, Case{escape, shift, false}, Case{escape, ctrl, false},
          Case{escape, alt, false}, Case{tab, 0, false}, Case{'Q', 0, false}, Case{0, 0, false}}) {
        EXPECT_EQ(closes_window(c.key, c.modifiers), c.closes)
            << "key " << c.key << " modifiers " << c.modifiers;
    }
}

// Deactivated with a control focused, the window gives that control the focus when it receives
// the focus itself, once; without a memory, the first control in Tab order gets it.
TEST_F(Navigation, TheWindowPassesTheFocusToTheRememberedControl) {
    struct Case {
        std::vector<std::optional<Control>> deactivations;
        std::vector<Control> given;  // on each of two focus-ins
    };
    const Case cases[] = {
        {{}, {按钮_开, 按钮_开}},
        {{按钮_通读地址}, {按钮_通读地址, 按钮_开}},
        {{编辑框_目标位置}, {编辑框_目标位置, 按钮_开}},
        {{按钮_停, std::nullopt}, {按钮_停, 按钮_开}},  // a deactivation without focus keeps it
        {{按钮_停, 按钮_关}, {按钮_关, 按钮_开}},
    };
    for (const Case& c : cases) {
        KeyboardNavigation fresh(window);
        for (const std::optional<Control>& d : c.deactivations) fresh.on_deactivated(d);
        for (Control expected : c.given) {
            window.ops.writes.clear();
            fresh.on_window_focused();
            EXPECT_EQ(focus_writes(),
                      (std::vector<test::Write>{{test::Write::Kind::focus, expected, {}, 0}}));
        }
        EXPECT_TRUE(window.selected.empty());
    }
}

}  // namespace
}  // namespace motor::panel
