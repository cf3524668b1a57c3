#include "qt_window_system.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <iostream>

#include "edit_box.h"
#include "gbk_qstring.h"
#include "tray_icon_image.h"
#include "unit_palette.h"
#include "window_description.h"
#include "window_placement.h"
#include "wm_state.h"

namespace motor::panel {

QtWindowSystem::QtWindowSystem()
    : tray_(
          [this](TrayEvent kind) {
              if (events_) events_->on_tray_event(kind);
          },
          [this] {
              if (events_) events_->on_tray_host_changed();
          }) {
    // The session ending (the session manager's "die" reaches Qt as a quit request) is a close
    // request too. A shown window gets Qt's close request first; a hidden one does not.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (events_) events_->on_close_request();
    });
}

QtWindowSystem::~QtWindowSystem() {
    events_ = nullptr;
    if (window_) {
        window_->detach_events();
        delete window_.data();
    }
}

MainWindow& QtWindowSystem::build_window(PanelEvents& events) {
    events_ = &events;
    auto* window = new MainWindow(events);
    window_ = window;
    window->setWindowIcon(icon_from_ico(tray_icon_image));  // caption bar and task switcher
    connect(window, &QObject::destroyed, this, [this] {
        if (events_) events_->on_destroyed();
    });
    return *window;
}

bool QtWindowSystem::create_window(PanelEvents& events) {
    MainWindow& window = build_window(events);
    events.on_created();
    window.report_size_change();  // once while hidden: not minimised
    return true;
}

// The window goes as soon as the handler that asked for it has returned: a handler of the
// window (a reply being shown, a key) may still be running below this call, and must not find
// its window gone. It disappears from the screen at once.
void QtWindowSystem::destroy_window() {
    if (!window_) return;
    window_->hide();
    window_->deleteLater();
}

void QtWindowSystem::run_event_loop() {
    QApplication::exec();
}

void QtWindowSystem::end_event_loop() {
    QCoreApplication::quit();
}

void QtWindowSystem::show_start_error(std::string_view utf8) {
    std::cerr << "motor-panel: " << utf8 << '\n';
}

// Queued to the window system object, which lives as long as the event loop runs.
void QtWindowSystem::post(std::function<void()> event) {
    QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
}

std::string QtWindowSystem::text(Control c) const {
    if (!controls()) return {};
    if (const EditBox* box = controls()->edit_box(c)) return qstring_to_gbk(box->text());
    if (const QLabel* label = controls()->label(c)) return qstring_to_gbk(label->text());
    return {};
}

void QtWindowSystem::set_text(Control c, std::string_view gbk) {
    if (!controls()) return;
    if (EditBox* box = controls()->edit_box(c)) box->write_text(qstring_from_gbk(gbk));
    if (QLabel* label = controls()->label(c)) label->setText(qstring_from_gbk(gbk));
}

void QtWindowSystem::set_background(Control c, Colour colour) {
    EditBox* box = controls() ? controls()->edit_box(c) : nullptr;
    if (!box) return;
    // The base keeps the sunken frame as the style draws it; a style sheet would replace it.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, to_qcolor(colour));
    box->setPalette(palette);
    box->update();
}

std::int32_t QtWindowSystem::timer_period(Control c) const {
    const QTimer* timer = controls() ? controls()->timer(c) : nullptr;
    return timer && timer->isActive() ? timer->interval() : 0;
}

void QtWindowSystem::set_timer_period(Control c, std::int32_t ms) {
    QTimer* timer = controls() ? controls()->timer(c) : nullptr;
    if (!timer) return;
    const std::int32_t period = std::max(ms, 0);
    if (period == timer_period(c)) return;  // a running timer keeps its next tick
    timer->stop();
    if (period > 0) timer->start(period);
}

void QtWindowSystem::set_focus(Control c) {
    QWidget* widget = controls() ? controls()->widget(c) : nullptr;
    if (widget) widget->setFocus(Qt::OtherFocusReason);
}

void QtWindowSystem::process_pending_events() {
    QCoreApplication::processEvents();
}

bool QtWindowSystem::visible() const {
    return window_ && window_->isVisible();
}

void QtWindowSystem::set_visible(bool visible) {
    if (!window_) return;
    if (!visible) {
        if (window_->isVisible()) hidden_minimised_ = window_->isMinimized();
        window_->hide();
        return;
    }
    hidden_minimised_ = false;
    window_->show();  // a window hidden while minimised comes back minimised
    if (window_->isMinimized()) return;
    window_->raise();
    window_->activateWindow();
}

void QtWindowSystem::restore() {
    if (!window_) return;
    hidden_minimised_ = false;
    map_next_as_normal(*window_);
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

std::int32_t QtWindowSystem::window_state() const {
    if (!window_) return NORMAL;
    if (window_->isMinimized()) return MINIMISED;
    if (hidden_minimised_ && !window_->isVisible()) return MINIMISED;
    if (window_->isMaximized()) return MAXIMISED;
    return NORMAL;
}

void QtWindowSystem::set_window_state(std::int32_t state) {
    state = written_window_state(state);
    if (!window_ || !window_->isVisible()) return;
    switch (state) {
        case NORMAL:
            window_->showNormal();
            window_->raise();
            window_->activateWindow();
            break;
        case CENTRED:
            if (window_->isMinimized() || window_->isMaximized()) window_->showNormal();
            window_->move(centred_on_primary_screen(window_->frameGeometry().size()));
            break;
        case MINIMISED:
            window_->showMinimized();
            break;
        default:
            window_->showMaximized();
            break;
    }
}

// A shown window counts as minimised only when the window manager, where there is one, has it
// as an icon: Qt can still report the minimise that a restore has already undone.
bool QtWindowSystem::iconic() const {
    if (!window_) return false;
    if (!window_->isVisible()) return true;
    return iconic_by_window_manager(*window_).value_or(true);
}

void QtWindowSystem::select_text(Control box) {
    if (EditBox* edit = controls() ? controls()->edit_box(box) : nullptr) edit->selectAll();
}

void QtWindowSystem::set_tip(Control c, std::string_view utf8) {
    QWidget* widget = controls() ? controls()->widget(c) : nullptr;
    // Plain text, always: a tip can hold another process's name ("<h1>…" would be a heading).
    if (widget) {
        widget->setToolTip(Qt::convertFromPlainText(
            QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
            Qt::WhiteSpaceNormal));
    }
}

void QtWindowSystem::set_tray_icon(std::span<const std::uint8_t> ico, std::string_view tip) {
    tray_.set_tray_icon(ico, tip);
}

void QtWindowSystem::remove_tray_icon() {
    tray_.remove_tray_icon();
}

bool QtWindowSystem::tray_icon_shown() const {
    return tray_.shown_in_a_tray();
}

std::optional<std::string_view> QtWindowSystem::show_tray_menu() {
    if (!window_) return std::nullopt;
    const QAction* chosen = tray_.show_tray_menu(window_->tray_menu(), *window_);
    if (!chosen) return std::nullopt;
    for (const Unit& unit : window_description()) {
        if (unit.kind == UnitKind::menu_item && chosen->text() == QString::fromUtf8(unit.caption)) {
            return unit.caption;
        }
    }
    return std::nullopt;
}

}  // namespace motor::panel
