// The tray and the window's visibility on the in-memory window system: the tray notifications,
// the four menu commands, the hiding on minimise, and a desktop without a notification area.

#include <gtest/gtest.h>

#include "panel_fixture.h"

namespace motor::panel {
namespace {

struct Visibility {
    bool shown;
    std::int32_t state;
    friend bool operator==(const Visibility&, const Visibility&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Visibility& v) {
        return out << (v.shown ? "shown" : "hidden") << ", state " << v.state;
    }
};

constexpr Visibility shown_normal{true, NORMAL};
constexpr Visibility hidden_minimised{false, MINIMISED};

class VisibilityTest : public PanelTest {
  protected:
    VisibilityTest() { started(); }
    Visibility now() const { return {window.shown, window.state}; }
    void hide_first() {
        window.minimise_box();
        ASSERT_EQ(now(), hidden_minimised);
    }
};

TEST_F(VisibilityTest, TheMinimiseBoxHidesTheWindowAndTheTrayBringsItBack) {
    hide_first();
    panel->on_tray_event(TRAY_LEFT_RELEASE);
    EXPECT_EQ(now(), shown_normal);
    EXPECT_TRUE(window.active);
}

TEST_F(VisibilityTest, ALeftClickOnTheIconHidesAShownWindow) {
    panel->on_tray_event(TRAY_LEFT_RELEASE);
    EXPECT_EQ(now(), hidden_minimised);
    EXPECT_TRUE(window.tray_icon);
}

// A double click reports a release, the double click and a release: toggled twice.
TEST_F(VisibilityTest, ADoubleClickTogglesTwiceAndEndsWhereItBegan) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "from hidden" : "from shown");
        if (hidden) hide_first();
        const Visibility before = now();
        for (TrayEvent e : {TRAY_LEFT_RELEASE, TRAY_LEFT_DOUBLE_CLICK, TRAY_LEFT_RELEASE}) {
            panel->on_tray_event(e);
        }
        EXPECT_EQ(now(), before);
    }
}

// The menu commands from either lasting state.
TEST_F(VisibilityTest, MenuCommandsShowAndMinimise) {
    struct Case {
        bool from_hidden;
        std::string_view item;
        Visibility after;
    };
    for (const Case& c :
         {Case{false, "显示窗口", shown_normal}, Case{true, "显示窗口", shown_normal},
          Case{false, "窗口最小化", hidden_minimised},
          Case{true, "窗口最小化", hidden_minimised}}) {
        SCOPED_TRACE(std::string(c.item) + (c.from_hidden ? " from hidden" : " from shown"));
        panel->on_menu_chosen("显示窗口");
        if (c.from_hidden) hide_first();
        window.steps.clear();
        panel->on_menu_chosen(c.item);
        EXPECT_EQ(now(), c.after);
        EXPECT_TRUE(window.exists);
        // Hidden already: the state write has no effect, and hiding changes nothing.
        if (c.from_hidden && c.item == "窗口最小化") {
            EXPECT_EQ(window.steps, (std::vector<std::string>{"hide"}));
        }
    }
}

// The right button opens the popup; the choice runs after the notification has been handled.
TEST_F(VisibilityTest, TheTrayMenuRunsTheChosenCommandAfterTheNotification) {
    hide_first();
    window.menu_choice = "显示窗口";
    panel->on_tray_event(TRAY_RIGHT_RELEASE);
    EXPECT_EQ(window.popups, 1);
    EXPECT_EQ(now(), hidden_minimised);
    window.process_pending_events();
    EXPECT_EQ(now(), shown_normal);

    panel->on_tray_event(TRAY_RIGHT_RELEASE);  // closed without a choice
    window.process_pending_events();
    EXPECT_EQ(window.popups, 2);
    EXPECT_EQ(now(), shown_normal);
}

// Without a notification area to come back from, a minimised window stays an ordinary
// minimised window instead of vanishing.
TEST_F(VisibilityTest, WithoutANotificationAreaTheWindowStaysMinimisedAndVisible) {
    window.tray_host = false;
    window.minimise_box();
    EXPECT_EQ(now(), (Visibility{true, MINIMISED}));
    panel->on_menu_chosen("窗口最小化");
    EXPECT_TRUE(window.shown);
}

// A tray host that goes away while the window is hidden in it would leave the window
// unreachable: it comes back as an ordinary minimised window. Hosts coming and going while the
// window is shown change nothing, and a hidden window stays hidden while a tray shows it.
TEST_F(VisibilityTest, AWindowHiddenInATrayThatGoesAwayBecomesAMinimisedWindow) {
    panel->on_tray_host_changed();
    EXPECT_EQ(now(), shown_normal);
    hide_first();
    panel->on_tray_host_changed();
    EXPECT_EQ(now(), hidden_minimised);
    window.tray_host = false;
    panel->on_tray_host_changed();
    EXPECT_EQ(now(), (Visibility{true, MINIMISED}));
    EXPECT_TRUE(window.tray_icon);  // still up, for the next notification area
    window.tray_host = true;
    panel->on_tray_host_changed();
    EXPECT_EQ(now(), (Visibility{true, MINIMISED}));
    panel->on_tray_event(TRAY_LEFT_RELEASE);
    EXPECT_EQ(now(), shown_normal);
}

// A size change that reads MINIMISED while the screen shows the window at normal size (a late
// report of an earlier minimise, as X11 can give) does not hide it.
TEST_F(VisibilityTest, ALateMinimisedReportDoesNotHideARestoredWindow) {
    window.state = MINIMISED;
    window.iconic_on_screen = false;
    panel->on_size_change();
    EXPECT_TRUE(window.shown);
    window.iconic_on_screen = true;
    panel->on_size_change();
    EXPECT_FALSE(window.shown);
}

}  // namespace
}  // namespace motor::panel
