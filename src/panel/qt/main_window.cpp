#include "main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "accessible_texts.h"
#include "control_font.h"
#include "edit_box.h"
#include "gbk_qstring.h"
#include "key_codes.h"
#include "unit_palette.h"
#include "unit_widgets.h"
#include "window_placement.h"

namespace motor::panel {
namespace {

Qt::WindowFlags window_flags(const WindowStyle& style) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style.minimise_box) flags |= Qt::WindowMinimizeButtonHint;
    if (style.maximise_box) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

MainWindow::MainWindow(PanelEvents& events) : events_(&events) {
    const Unit& window = window_unit();
    create_window(window);
    create_units();
    apply_accessible_texts(controls_);
    place_in_group_boxes();
    arrange_stacking();
    show_visible_controls();
    bind_handlers();
}

MainWindow::~MainWindow() {
    if (events_) events_->on_destroying();
    // The controls outlive this object's members; no handler may run on them any more.
    for (const Unit& unit : window_description()) {
        if (!unit.name) continue;
        if (QObject* object = controls_.object(*unit.name)) {
            object->removeEventFilter(this);
            disconnect(object, nullptr, this, nullptr);
        }
    }
}

// The window itself, hidden, centred, with its frame, title and menu bar.
void MainWindow::create_window(const Unit& window) {
    setWindowFlags(window_flags(window.style));
    setWindowTitle(QString::fromUtf8(window.caption));
    setPalette(unit_palette(window));
    setFont(control_font());  // the controls take it from here
    // Without a window manager there is no frame and the whole size is the window; with one,
    // the client part shrinks by the frame once its size is known (see fit_outer_size).
    const QSize outer = outer_window_size();
    setFixedSize(outer);
    move(centred_on_primary_screen(outer));

    client_ = new QWidget(this);
    setCentralWidget(client_);

    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);  // part of the window, counted in its outer size
    bar->setPalette(system_palette());
    for (const Unit& unit : window_description()) {
        if (unit.kind == UnitKind::menu) menu_ = bar->addMenu(QString::fromUtf8(unit.caption));
        if (unit.kind != UnitKind::menu_item) continue;
        QAction* item = menu_->addAction(QString::fromUtf8(unit.caption));
        connect(item, &QAction::triggered, this, [this, caption = unit.caption] {
            if (events_) events_->on_menu_chosen(caption);
        });
    }
}

// Controls and timers in list order, all in the client area. The port object belongs to the
// panel logic.
void MainWindow::create_units() {
    for (const Unit& unit : window_description()) {
        if (!unit.name || unit.kind == UnitKind::serial_port) continue;
        controls_.add(*unit.name, create_unit_object(unit, *client_));
    }
}

// Every unit with a group box as parent moves into it, keeping its position numbers.
void MainWindow::place_in_group_boxes() {
    for (const Unit& unit : window_description()) {
        if (!unit.name || !unit.parent) continue;
        QObject* object = controls_.object(*unit.name);
        QWidget* box = controls_.widget(*unit.parent);
        if (!object || !box) continue;
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            widget->setParent(box);  // keeps the geometry, relative to the new parent
        } else {
            object->setParent(box);
        }
    }
}

// Among the children of one parent, an earlier unit lies above a later one.
// Lowering each in list order leaves the first of each parent on top.
void MainWindow::arrange_stacking() {
    for (const Unit& unit : window_description()) {
        if (!unit.name) continue;
        if (QWidget* widget = controls_.widget(*unit.name)) widget->lower();
    }
}

// Each control shows or stays hidden as its visible flag says.
void MainWindow::show_visible_controls() {
    for (const Unit& unit : window_description()) {
        if (!unit.name) continue;
        if (QWidget* widget = controls_.widget(*unit.name)) widget->setVisible(unit.flags.visible);
    }
}

void MainWindow::bind_handlers() {
    for (const Unit& unit : window_description()) {
        if (!unit.name) continue;
        const Control name = *unit.name;
        if (auto* button = qobject_cast<QAbstractButton*>(controls_.widget(name))) {
            connect(button, &QAbstractButton::clicked, this, [this, name] {
                if (events_) events_->on_click(name);
            });
        }
        if (QTimer* timer = controls_.timer(name)) {
            connect(timer, &QTimer::timeout, this, [this, name] {
                if (events_) events_->on_tick(name);
            });
        }
        // Every control's keys, characters, focus and mouse pass through the window first.
        if (QWidget* widget = controls_.widget(name)) widget->installEventFilter(this);
    }
}

void MainWindow::report_size_change() {
    QTimer::singleShot(0, this, [this] {
        if (events_) events_->on_size_change();
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const std::optional<Control> name = controls_.name_of(watched);
    if (!name) return QMainWindow::eventFilter(watched, event);
    const Unit& unit = unit_of(*name);
    switch (event->type()) {
        case QEvent::KeyPress:
            return refuses_typed_key(*name, unit, *static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            on_key_released(*name, *static_cast<QKeyEvent*>(event));
            return false;  // the release goes on to the control as usual
        case QEvent::MouseButtonPress:
            // The control's own press goes on.
            if (events_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                events_->on_left_press(*name);
            }
            return false;
        case QEvent::FocusOut:
            if (controls_.edit_box(*name) && events_) events_->on_focus_lost(*name);
            return false;
        default:
            return false;
    }
}

// A typed character that the logic discards never reaches the box. Keys that type nothing
// (arrows, ...) are not characters; Shift+Tab is the Tab character, whatever text Qt gives it.
bool MainWindow::refuses_typed_key(Control name, const Unit& unit, const QKeyEvent& key) const {
    if (unit.kind != UnitKind::edit_box || key.text().isEmpty() || !events_) return false;
    const std::int32_t code =
        key.key() == Qt::Key_Backtab ? 9 : typed_char_code(key.text().front());
    return events_->on_char_typed(name, code) == 0;
}

// A held key reports one release, when it comes up.
void MainWindow::on_key_released(Control name, const QKeyEvent& key) {
    if (key.isAutoRepeat() || !events_) return;
    events_->on_key_released(name, windows_key_code(key.key(), key.modifiers()),
                             modifiers_held(key.modifiers()));
}

// Key presses that no control took go to the logic (Esc among them); Alt+F4 is the window
// system's close request. Enter does nothing: no button is a default button.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (events_ && events_->on_key_pressed(focused_control(),
                                           windows_key_code(event->key(), event->modifiers()),
                                           modifiers_held(event->modifiers()))) {
        return;
    }
    if (event->key() == Qt::Key_F4 && event->modifiers().testFlag(Qt::AltModifier)) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Tab and Shift+Tab, from whichever control has the focus: the logic moves it.
bool MainWindow::focusNextPrevChild(bool next) {
    if (!events_) return QMainWindow::focusNextPrevChild(next);
    return events_->on_key_pressed(focused_control(), 9, next ? 0 : 2);
}

std::optional<Control> MainWindow::focused_control() const {
    return controls_.name_of(focusWidget());
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    fit_outer_size();
}

// The frame's size is known once the window system reports it, with the first move.
void MainWindow::fit_outer_size() {
    if (outer_size_fitted_ || !windowHandle()) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return;
    outer_size_fitted_ = true;
    setFixedSize(outer_window_size().shrunkBy(frame));
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        report_size_change();
        return;
    }
    if (event->type() != QEvent::ActivationChange || !events_) return;
    events_->on_activation(isActiveWindow(), focused_control());
    // Qt gives the focus back to the control that had it; a window without one has the focus
    // itself.
    if (events_ && isActiveWindow() && !focusWidget()) events_->on_window_focused();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    report_size_change();
}

// Every close request ends the program; the handler destroys the window, so the close goes ahead.
void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (events_) events_->on_close_request();
}

}  // namespace motor::panel
