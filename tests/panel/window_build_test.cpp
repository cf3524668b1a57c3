// The window built from its description, and the window operations on its real widgets.

#include <QAccessible>
#include <QAction>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

// moc cannot read the UTF-8 identifiers of the core's headers, and needs none of them.
#ifndef Q_MOC_RUN
#include "caption_button.h"
#include "gbk_text.h"
#include "ignored_panel_events.h"
#include "panel_under_test.h"
#include "unit_palette.h"
#include "window_description.h"
#endif

namespace motor::panel {
namespace {

// The window's own background colour, which labels, group boxes and the main window are compared
// against; black, below, is the text colour those same controls carry.
const QColor orange(255, 128, 0);
const QColor black(0, 0, 0);

// The application's button colour: what buttons keep, and what an edit box shows after
// DEFAULT_COLOUR is set or after the green highlight ends.
QColor button_face() {
    return QApplication::palette().color(QPalette::Button);
}

// The colour the edit box's palette asks for; painted_base checks what is actually drawn, so a
// palette value that never reaches the screen shows up as a mismatch.
QColor base_of(const QWidget* w) {
    return w->palette().color(QPalette::Base);
}

// The colour painted inside an edit box, away from its frame and text.
QColor painted_base(QWidget* w) {
    const QImage image = w->grab().toImage();
    // x = 4 at half the height is taken to lie inside the frame and left of the centred text; a
    // box 20 pixels tall is sampled at (4, 10).
    return image.pixelColor(4, image.height() / 2);
}

}  // namespace

// init and cleanup give every test its own PanelUnderTest, so focus, timer periods, colours and
// texts changed by one test never reach the next.
class WindowBuildTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { panel = std::make_unique<PanelUnderTest>(); }
    void cleanup() { panel.reset(); }

    void every_unit_starts_as_described_data();
    void every_unit_starts_as_described();
    void captions_fit_on_their_controls();
    void window_has_its_frame_title_and_place();
    void menu_bar_holds_the_one_menu_with_four_items();
    void earlier_units_lie_above_later_ones();
    void tab_visits_the_cycle_both_ways();
    void focus_comes_back_when_the_window_is_activated_again();
    void a_window_without_focus_passes_it_to_the_first_tab_stop();
    void start_runs_the_creation_handler_hidden_and_keeps_its_focus();
    void texts_cross_the_widget_boundary_as_gbk();
    void program_writes_are_not_cut_to_the_length_limit();
    void default_colour_paints_the_button_face();
    void waiting_events_run_inside_process_pending_events();
    void timer_period_writes();
    void window_state_and_visibility();
    void a_valid_reply_lights_the_boxes_green_for_half_a_second();
    void screen_readers_hear_names_and_descriptions_data();
    void screen_readers_hear_names_and_descriptions();
    void tips_show_other_programs_names_as_they_are();

  private:
    std::unique_ptr<PanelUnderTest> panel;
};

// One row per named unit, keyed by the control's name and carrying the enum as an int for the int
// column; units without a name have no control and are skipped.
void WindowBuildTest::every_unit_starts_as_described_data() {
    QTest::addColumn<int>("control");
    for (const Unit& unit : window_description()) {
        if (unit.name) {
            QTest::newRow(control_name(*unit.name).data()) << static_cast<int>(*unit.name);
        }
    }
}

// Serial port and timer units have no widget and return after their own checks; every other kind
// must be a widget, in the main window, at the described geometry, with the described flags and
// font.
void WindowBuildTest::every_unit_starts_as_described() {
    QFETCH(int, control);
    const Control name = static_cast<Control>(control);
    const Unit& unit = unit_of(name);
    const WindowControls& controls = panel->window.controls();
    const QString caption = QString::fromUtf8(unit.caption);

    // The port has no widget, so the only check is that the logic starts with it closed.
    if (unit.kind == UnitKind::serial_port) {
        QVERIFY(!panel->logic.serial_port().is_open());  // created closed
        return;
    }
    if (unit.kind == UnitKind::timer) {
        QTimer* timer = controls.timer(name);
        QVERIFY(timer);
        QCOMPARE(timer->objectName(), name_of(name));
        QCOMPARE(panel->system.timer_period(name), unit.period_ms);
        // A timer runs from the start exactly when its described period is positive.
        QCOMPARE(timer->isActive(), unit.period_ms > 0);
        // Like widgets, a timer hangs under its described parent's widget, or under the central
        // widget when the unit names no parent.
        QObject* expected_parent = unit.parent
                                       ? static_cast<QObject*>(controls.widget(*unit.parent))
                                       : panel->window.centralWidget();
        QCOMPARE(timer->parent(), expected_parent);
        return;
    }

    QWidget* w = controls.widget(name);
    QVERIFY(w);
    QCOMPARE(w->objectName(), name_of(name));
    QCOMPARE(w->window(), &panel->window);
    QWidget* expected_parent =
        unit.parent ? controls.widget(*unit.parent) : panel->window.centralWidget();
    QCOMPARE(w->parentWidget(), expected_parent);
    QCOMPARE(w->geometry(), QRect(unit.geometry.left, unit.geometry.top, unit.geometry.width,
                                  unit.geometry.height));
    QCOMPARE(w->isVisibleTo(&panel->window), unit.flags.visible);
    QCOMPARE(w->isEnabled(), !unit.flags.disabled);
    // A tab stop maps to StrongFocus and anything else to NoFocus, so a control that is not a tab
    // stop takes focus neither by Tab nor by click.
    QCOMPARE(w->focusPolicy(), unit.flags.tab_stop ? Qt::StrongFocus : Qt::NoFocus);
    // A described pixel height of zero or less means the application's default font size.
    QCOMPARE(w->font().pixelSize(), unit.font_pixel_height > 0 ? unit.font_pixel_height
                                                               : QApplication::font().pixelSize());

    switch (unit.kind) {
        case UnitKind::button: {
            auto* button = qobject_cast<QPushButton*>(w);
            QVERIFY(button);
            QCOMPARE(button->text(), caption);
            // Neither default nor auto-default, so Enter in the window presses no button.
            QVERIFY(!button->isDefault() && !button->autoDefault());
            // The system's button colours, not the window's orange.
            QCOMPARE(w->palette().color(QPalette::Button), button_face());
            QCOMPARE(w->palette().color(QPalette::Window),
                     QApplication::palette().color(QPalette::Window));
            break;
        }
        case UnitKind::label: {
            auto* label = qobject_cast<QLabel*>(w);
            QVERIFY(label);
            QCOMPARE(label->text(), caption);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(!label->wordWrap());
            QVERIFY(!label->buddy());  // so "&" is drawn, not taken as an access key
            // Only 标签6 is left-aligned; every other label is centred horizontally, and all are
            // centred vertically.
            QCOMPARE(
                label->alignment(),
                (name == Control::标签6 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
            QCOMPARE(w->palette().color(QPalette::Window), orange);
            QCOMPARE(w->palette().color(QPalette::WindowText), black);
            // Without auto-fill the orange Window role would not be painted behind the label.
            QVERIFY(w->autoFillBackground());
            break;
        }
        case UnitKind::group_box: {
            auto* box = qobject_cast<QGroupBox*>(w);
            QVERIFY(box);
            QCOMPARE(box->title(), caption);
            QCOMPARE(w->palette().color(QPalette::Window), orange);
            QCOMPARE(w->palette().color(QPalette::WindowText), black);
            // The inside is the box's own colour, not a shade of it.
            const QImage image = w->grab().toImage();
            // Samples the middle of the box six pixels above its bottom edge, below the title and
            // inside the frame.
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 6), orange);
            break;
        }
        case UnitKind::edit_box: {
            // Edit boxes are looked up as EditBox, which keeps the described limit apart from
            // QLineEdit's maxLength.
            EditBox* box = controls.edit_box(name);
            QVERIFY(box);
            QCOMPARE(box->text(), caption);
            QCOMPARE(base_of(box), to_qcolor(unit.background));
            QCOMPARE(painted_base(box), to_qcolor(unit.background));
            QCOMPARE(w->palette().color(QPalette::Text), black);
            QCOMPARE(box->length_limit(), unit.max_length);
            // The described limit is kept as it is, zero included, while maxLength falls back to
            // Qt's default of 32767 for zero: a limit of 3 gives 3 and 3, a limit of 0 gives 0 and
            // 32767.
            QCOMPARE(box->maxLength(), unit.max_length > 0 ? unit.max_length : 32767);
            QCOMPARE(box->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
            QCOMPARE(box->isReadOnly(), unit.input_mode == InputMode::read_only);
            QVERIFY(box->hasFrame());
            break;
        }
        default:
            // Any other kind fails, so a kind added to the description must get a check here.
            QFAIL("a unit of a kind the window does not build");
    }
}

// Readable and unclipped at the default font: every caption fits its control on one line.
void WindowBuildTest::captions_fit_on_their_controls() {
    for (const Unit& unit : window_description()) {
        if (!unit.name) continue;
        QWidget* w = panel->widget(*unit.name);
        const QString caption = QString::fromUtf8(unit.caption);
        // Buttons report their own wrapping; labels are measured with their font metrics against
        // their width and height.
        if (auto* button = dynamic_cast<CaptionButton*>(w)) {
            QVERIFY2(!button->caption_wraps(), control_name(*unit.name).data());
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(caption) <= label->width(),
                     control_name(*unit.name).data());
            QVERIFY2(label->fontMetrics().height() <= label->height(),
                     control_name(*unit.name).data());
        }
    }
    // A caption wider than its button is broken into lines rather than clipped.
    auto* narrow = dynamic_cast<CaptionButton*>(panel->widget(Control::按钮_恢复出厂运行方向));
    // At 40 × 40 this caption no longer fits on one line, which shows that caption_wraps can
    // report true at all.
    narrow->resize(40, 40);
    QVERIFY(narrow->caption_wraps());
}

void WindowBuildTest::window_has_its_frame_title_and_place() {
    MainWindow& w = panel->window;
    QCOMPARE(w.windowTitle(), QStringLiteral("KV7514-9600"));
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
    // Equal minimum and maximum sizes give a fixed-size window; the check is repeated after
    // showing, once the window system is involved.
    QCOMPARE(w.minimumSize(), w.maximumSize());  // not resizable
    QCOMPARE(w.palette().color(QPalette::Window), orange);

    QVERIFY(panel->show_active());
    // Once the window system has reported the frame, frame and all are 473 x 470.
    QTRY_COMPARE(w.frameGeometry().size(), QSize(473, 470));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the primary screen with integer division: a 1920 × 1080 screen at the origin puts
    // the frame's corner at (723, 305).
    QCOMPARE(w.frameGeometry().topLeft(), QPoint(screen.x() + (screen.width() - 473) / 2,
                                                 screen.y() + (screen.height() - 470) / 2));
    // The orange reaches the client area's edges.
    const QImage image = w.grab().toImage();
    // Two pixels in from the left and three up from the bottom, at the very edge of the client
    // area.
    QCOMPARE(image.pixelColor(2, image.height() - 3), orange);
}

void WindowBuildTest::menu_bar_holds_the_one_menu_with_four_items() {
    QMenuBar* bar = panel->window.menuBar();
    // A non-native bar stays inside the window, so its single action can be inspected here.
    QVERIFY(!bar->isNativeMenuBar());
    QCOMPARE(bar->actions().size(), 1);
    QCOMPARE(bar->actions().front()->text(), QStringLiteral("托盘右键"));
    // The bar's menu is the tray menu object itself, so the tray and the menu bar offer the same
    // four items.
    QCOMPARE(bar->actions().front()->menu(), &panel->window.tray_menu());
    QStringList items;
    for (QAction* item : panel->window.tray_menu().actions()) {
        items << item->text();
        QVERIFY(item->shortcut().isEmpty());
        QVERIFY(!item->isCheckable());
        QVERIFY(item->isEnabled());
        QVERIFY(item->isVisible());
    }
    QCOMPARE(items, (QStringList{"退出程序", "显示窗口", "窗口最小化", "退出"}));
    // The menu bar keeps the system's colours.
    QCOMPARE(bar->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Window));
}

// Qt keeps the stacking order as the order of a parent's children, the top one last.
void WindowBuildTest::earlier_units_lie_above_later_ones() {
    const WindowControls& controls = panel->window.controls();
    // The central widget and the three group boxes are the parents whose children are checked.
    QList<QWidget*> parents{panel->window.centralWidget()};
    for (Control box : {Control::分组框5, Control::分组框3, Control::分组框1}) {
        parents << controls.widget(box);
    }
    for (QWidget* parent : parents) {
        QList<QWidget*> in_list_order;
        for (const Unit& unit : window_description()) {
            QWidget* w = unit.name ? controls.widget(*unit.name) : nullptr;
            // The parent's described children, in the order they appear in the description.
            if (w && w->parentWidget() == parent) in_list_order << w;
        }
        QList<QWidget*> top_first;
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            // children() lists the bottom widget first, so prepending yields top first; child
            // widgets that are not described controls are left out.
            if (w && controls.name_of(w)) top_first.prepend(w);
        }
        QCOMPARE(top_first, in_list_order);
    }
}

void WindowBuildTest::tab_visits_the_cycle_both_ways() {
    using enum Control;
    // The expected Tab order, 20 controls, starting from the one that gets focus first.
    const QList<Control> cycle = {
        按钮_开,     按钮_关,         按钮_比例控制,   按钮_停,           按钮_COM加,
        按钮_COM减,  编辑框_目标地址, 编辑框_目标位置, 按钮_读当前位置,   按钮_全速关,
        按钮_全速开, 编辑框_实际位置, 按钮_通读地址,   编辑框_通读地址,   按钮_恢复出厂预留,
        按钮_关预留, 按钮_开预留,     按钮1,           按钮_改变运行方向, 按钮_恢复出厂运行方向,
    };
    QVERIFY(panel->show_active());
    QVERIFY(panel->focus(按钮_开));
    // Twice round, so the wrap from the last to the first is taken too.
    for (int i = 1; i <= 2 * cycle.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), panel->widget(cycle[i % cycle.size()]));
    }
    // After the forward loop focus is on cycle[0], so the first Backtab (i = 39) must wrap to
    // cycle[19], and the loop ends on cycle[0] again.
    for (int i = 2 * cycle.size() - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), panel->widget(cycle[i % cycle.size()]));
    }
}

void WindowBuildTest::focus_comes_back_when_the_window_is_activated_again() {
    QVERIFY(panel->show_active());
    QVERIFY(panel->focus(Control::编辑框_目标地址));
    // A second top-level window takes activation away from the panel.
    QWidget other;
    other.setGeometry(0, 0, 100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    panel->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel->window));
    // Focus returns to the edit box that held it, not to the first tab stop.
    QCOMPARE(QApplication::focusWidget(), panel->widget(Control::编辑框_目标地址));
}

void WindowBuildTest::a_window_without_focus_passes_it_to_the_first_tab_stop() {
    // A freshly built window has no focus widget until it is shown.
    QVERIFY(panel->window.focusWidget() == nullptr);
    QVERIFY(panel->show_active());
    QCOMPARE(QApplication::focusWidget(), panel->widget(Control::按钮_开));
}

// Runs a creation handler of the test's own; the window's other events go nowhere.
class CreationProbe final : public IgnoredPanelEvents {
  public:
    // The handler is stored and called on every on_created.
    explicit CreationProbe(std::function<void()> created) : created_(std::move(created)) {}
    void on_created() override { created_(); }

  private:
    std::function<void()> created_;
};

// The logic's start: the window built with the creation handler as its last step, then shown.
void WindowBuildTest::start_runs_the_creation_handler_hidden_and_keeps_its_focus() {
    // A window system of its own, apart from the panel's, so create_window can be watched from the
    // beginning.
    QtWindowSystem system;
    bool hidden_while_created = false;
    CreationProbe probe([&] {
        // The window must already exist but still be hidden while the handler runs.
        hidden_while_created = system.window() && !system.visible();
        // Focus set from inside the creation handler must survive the later show.
        system.set_focus(Control::按钮_通读地址);
    });
    QVERIFY(system.create_window(probe));
    system.set_visible(true);
    QVERIFY(hidden_while_created);
    QVERIFY(QTest::qWaitForWindowActive(system.window()));
    QCOMPARE(QApplication::focusWidget(),
             system.window()->controls().widget(Control::按钮_通读地址));
}

void WindowBuildTest::texts_cross_the_widget_boundary_as_gbk() {
    QtWindowSystem& ops = panel->system;
    // set_text and text deal in GBK bytes, while the widget holds the Unicode text, so a string
    // must come back byte for byte after the round trip.
    const std::string status = utf8_to_gbk("串口 3 启动成功！");
    ops.set_text(Control::标签_端口选择, status);
    QCOMPARE(qobject_cast<QLabel*>(panel->widget(Control::标签_端口选择))->text(),
             QStringLiteral("串口 3 启动成功！"));
    QCOMPARE(ops.text(Control::标签_端口选择), status);
    QCOMPARE(ops.text(Control::标签1), utf8_to_gbk("目地位置"));
    // An edit box's starting text, read back in GBK.
    QCOMPARE(ops.text(Control::编辑框_目标地址), std::string("010203"));
    // Only edit boxes and labels have texts here.
    QCOMPARE(ops.text(Control::按钮_开), std::string());
}

void WindowBuildTest::program_writes_are_not_cut_to_the_length_limit() {
    EditBox* box = panel->edit(Control::编辑框_实际位置);
    // A program write of five characters goes in whole, though the operator's limit here is three,
    // as the typed "98765" keeping only "987" shows below.
    panel->system.set_text(Control::编辑框_实际位置, "12345");
    QCOMPARE(box->text(), QStringLiteral("12345"));
    // The operator still cannot lengthen it, and the limit holds again once it is short.
    QVERIFY(panel->show_active());
    QVERIFY(panel->focus(Control::编辑框_实际位置));
    // Moves the cursor to the end without selecting, so a typed character would be appended.
    box->end(false);
    QTest::keyClicks(box, "6");
    // The text is already beyond the limit, so the typed "6" is refused.
    QCOMPARE(box->text(), QStringLiteral("12345"));
    box->setText("");
    QTest::keyClicks(box, "98765");
    QCOMPARE(box->text(), QStringLiteral("987"));
}

void WindowBuildTest::default_colour_paints_the_button_face() {
    QVERIFY(panel->show_active());
    for (Control c : {Control::编辑框_通读地址, Control::编辑框_目标位置}) {
        // DEFAULT_COLOUR must yield the button face both in the palette and on screen.
        panel->system.set_background(c, DEFAULT_COLOUR);
        QCOMPARE(base_of(panel->widget(c)), button_face());
        QCOMPARE(painted_base(panel->widget(c)), button_face());
    }
    panel->system.set_background(Control::编辑框_目标位置, 0x00123456u);
    // The value is read with red in its low byte: 0x56 is red, 0x34 green and 0x12 blue; the top
    // byte 0x00 is not used as a colour.
    QCOMPARE(base_of(panel->widget(Control::编辑框_目标位置)), QColor(0x56, 0x34, 0x12));
}

// The port hands received bytes over as queued calls to the window; a handler that processes
// pending events runs them nested, before it goes on.
void WindowBuildTest::waiting_events_run_inside_process_pending_events() {
    QStringList order;
    // Posted to the window's event queue, so it does not run until events are processed.
    QMetaObject::invokeMethod(
        &panel->window, [&] { order << "queued"; }, Qt::QueuedConnection);
    order << "before";
    // Runs the waiting lambda nested, before control comes back here.
    panel->system.process_pending_events();
    order << "after";
    QCOMPARE(order, (QStringList{"before", "queued", "after"}));
}

void WindowBuildTest::timer_period_writes() {
    QtWindowSystem& ops = panel->system;
    QTimer* watchdog = panel->window.controls().timer(Control::时钟1);
    // The same period on a running timer keeps its next tick where it was.
    QTRY_VERIFY(watchdog->remainingTime() < 400);
    ops.set_timer_period(Control::时钟1, 500);
    QVERIFY(watchdog->isActive());
    QVERIFY(watchdog->remainingTime() < 400);
    // A different period restarts it.
    ops.set_timer_period(Control::时钟1, 300);
    QCOMPARE(ops.timer_period(Control::时钟1), 300);
    // Just restarted with 300 ms, so more than 200 ms remain.
    QVERIFY(watchdog->remainingTime() > 200);
    // 0 and negative values stop it; a positive period starts a stopped one.
    ops.set_timer_period(Control::时钟1, 0);
    QVERIFY(!watchdog->isActive());
    QCOMPARE(ops.timer_period(Control::时钟1), 0);
    ops.set_timer_period(Control::时钟1, 500);
    QVERIFY(watchdog->isActive());
    // Above 400 ms remaining shows it started afresh with the full 500 ms.
    QVERIFY(watchdog->remainingTime() > 400);
    // A negative period reads back as 0 and stops the timer, just as 0 does.
    ops.set_timer_period(Control::时钟1, -7);
    QCOMPARE(ops.timer_period(Control::时钟1), 0);
    QVERIFY(!watchdog->isActive());
}

void WindowBuildTest::window_state_and_visibility() {
    QtWindowSystem& ops = panel->system;
    // Hidden before it is shown: a write has no visible effect.
    QVERIFY(!ops.visible());
    // Written before the window is first shown, so the state stays NORMAL.
    ops.set_window_state(MINIMISED);
    QVERIFY(!ops.visible());
    QCOMPARE(ops.window_state(), NORMAL);

    QVERIFY(panel->show_active());
    QVERIFY(ops.visible());
    QCOMPARE(ops.window_state(), NORMAL);
    ops.set_window_state(CENTRED);  // written, but never read back
    QCOMPARE(ops.window_state(), NORMAL);
    ops.set_window_state(9);  // above 3 is MAXIMISED
    // QTRY because the new state is reported back by the window system only later.
    QTRY_COMPARE(ops.window_state(), MAXIMISED);
    ops.set_window_state(-2);  // below 0 is NORMAL
    QTRY_COMPARE(ops.window_state(), NORMAL);

    ops.set_window_state(MINIMISED);
    QTRY_COMPARE(ops.window_state(), MINIMISED);
    // Hiding a minimised window keeps it minimised.
    ops.set_visible(false);
    QVERIFY(!ops.visible());
    QCOMPARE(ops.window_state(), MINIMISED);  // minimised whether shown or hidden
    // While the window is hidden, a write of NORMAL is dropped and the state stays MINIMISED.
    ops.set_window_state(NORMAL);             // hidden: no effect
    QVERIFY(!ops.visible());
    QCOMPARE(ops.window_state(), MINIMISED);

    ops.set_visible(true);  // shown in its current state
    QVERIFY(ops.visible());
    QCOMPARE(ops.window_state(), MINIMISED);
    ops.set_window_state(NORMAL);
    QTRY_COMPARE(ops.window_state(), NORMAL);
    // Restored to normal, the window becomes active again.
    QVERIFY(QTest::qWaitForWindowActive(&panel->window));
}

void WindowBuildTest::a_valid_reply_lights_the_boxes_green_for_half_a_second() {
    using enum Control;
    QVERIFY(panel->show_active());
    const QList<Control> boxes = {编辑框_通读地址, 编辑框_目标地址, 编辑框_实际位置};
    const QColor green(0, 255, 0);
    QElapsedTimer since_reply;
    since_reply.start();
    // The reply is fed to the link byte by byte, with no port involved; the boxes are filled and
    // lit before the loop returns.
    for (std::uint8_t b : {0x03, 0x02, 0x01, 0x00, 0x2A, 0x30})
        panel->logic.link().on_reply_byte(b);
    QCOMPARE(panel->edit(编辑框_实际位置)->text(), QStringLiteral("42"));
    QCOMPARE(panel->edit(编辑框_目标地址)->text(), QStringLiteral("010203"));
    QCOMPARE(panel->edit(编辑框_通读地址)->text(), QStringLiteral("010203"));
    for (Control c : boxes) {
        QCOMPARE(base_of(panel->widget(c)), green);
        QCOMPARE(painted_base(panel->widget(c)), green);
    }
    // The highlight timer is armed at 500 ms when the boxes light up.
    QCOMPARE(panel->system.timer_period(时钟_闪烁定时), 500);

    // Waits up to 2 s for the highlight to end; the 450 ms floor leaves some slack for timer
    // precision below 500 ms.
    QTRY_COMPARE_WITH_TIMEOUT(base_of(panel->widget(编辑框_实际位置)), button_face(), 2000);
    QVERIFY2(since_reply.elapsed() >= 450, "the highlight ended early");
    for (Control c : boxes) {
        QCOMPARE(base_of(panel->widget(c)), button_face());
        QCOMPARE(painted_base(panel->widget(c)), button_face());
    }
    // Once the highlight is over, the timer is stopped again.
    QCOMPARE(panel->system.timer_period(时钟_闪烁定时), 0);
}

void WindowBuildTest::screen_readers_hear_names_and_descriptions_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("name");  // empty: the widget's own text
    QTest::addColumn<QString>("description");
    using enum Control;
    // The edit boxes get names of their own; the labels keep their caption as name and get a
    // description.
    QTest::newRow("目地位置") << int(编辑框_目标位置) << "目地位置"
                              << "";
    QTest::newRow("实际位置") << int(编辑框_实际位置) << "实际位置"
                              << "";
    QTest::newRow("目标地址") << int(编辑框_目标地址) << "目标地址"
                              << "";
    QTest::newRow("通读地址") << int(编辑框_通读地址) << "通读所取得的地址="
                              << "";
    QTest::newRow("COM") << int(标签_COM) << ""
                         << "当前选择的串口";
    QTest::newRow("端口选择") << int(标签_端口选择) << ""
                              << "串口打开的结果";
}

// What UI automation reads through the accessibility interface; the texts on screen stay
// those of the description.
void WindowBuildTest::screen_readers_hear_names_and_descriptions() {
    QFETCH(int, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    const auto c = static_cast<Control>(control);
    QWidget* widget = panel->widget(c);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    const QString shown = QString::fromUtf8(unit_of(c).caption);
    // An empty expected name means the caption shown on screen.
    QCOMPARE(accessible->text(QAccessible::Name), name.isEmpty() ? shown : name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
    // The accessible texts must leave the on-screen text unchanged.
    if (auto* box = panel->edit(c)) QCOMPARE(box->text(), shown);
    if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), shown);
}

// A tip can hold another process's name, which may look like HTML: it shows as it is.
void WindowBuildTest::tips_show_other_programs_names_as_they_are() {
    // Tips with tags, an ampersand and a newline, each of which plain rendering would keep and
    // HTML rendering would change.
    for (const QString& shown :
         {QStringLiteral("COM3 = /dev/pts/1：已被 <h1>BIG</h1>（进程 42）占用，请先关闭该程序"),
          QStringLiteral("<b>a & b</b>\n可执行 motorctl link 3 /dev/ttyUSB0")}) {
        const QByteArray utf8 = shown.toUtf8();
        // set_tip takes UTF-8, unlike set_text, which takes GBK.
        panel->system.set_tip(Control::标签_端口选择, std::string_view(utf8.data(), utf8.size()));
        const QString tip = panel->widget(Control::标签_端口选择)->toolTip();
        // As the tooltip renders it: rich text when it looks like some.
        QTextDocument rendered;
        // If the stored tip looked like HTML with its tags intact, setHtml would drop them and the
        // comparison would fail, so this passes only when the tip renders to exactly the
        // characters given.
        if (Qt::mightBeRichText(tip)) {
            rendered.setHtml(tip);
        } else {
            rendered.setPlainText(tip);
        }
        QString text = rendered.toPlainText();
        // A line break rendered from HTML comes back as a Unicode line separator; mapping it to a
        // newline lets the second tip compare equal.
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        QCOMPARE(text, shown);
    }
}

}  // namespace motor::panel

// The full application object, unlike the bus test's GUI-less main, because these tests build and
// show widgets.
QTEST_MAIN(motor::panel::WindowBuildTest)
#include "window_build_test.moc"
