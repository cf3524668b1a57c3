/*
 * Carries out the window operations on the widgets held in WindowControls and on the main window.
 * Texts pass through the GBK conversion, and timers are read and restarted through their QTimer.
 * Visibility and state changes keep hidden_minimised_ up to date, so that a window hidden while
 * minimised still reports MINIMISED until it is shown or restored.
 */
#include "qt_window_ops.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include <algorithm>

#include "edit_box.h"
#include "gbk_qstring.h"
#include "unit_palette.h"
#include "window_placement.h"
#include "wm_state.h"

namespace motor::panel {

std::string QtWindowOps::text(Control c) const {
    // Edit boxes are tried first, then labels; any other control reads as an empty string.
    if (const EditBox* box = controls_.edit_box(c)) return qstring_to_gbk(box->text());
    if (const QLabel* label = controls_.label(c)) return qstring_to_gbk(label->text());
    return {};
}

void QtWindowOps::set_text(Control c, std::string_view gbk) {
    // A control that is neither an edit box nor a label is left as it is.
    if (EditBox* box = controls_.edit_box(c)) box->write_text(qstring_from_gbk(gbk));
    if (QLabel* label = controls_.label(c)) label->setText(qstring_from_gbk(gbk));
}

void QtWindowOps::set_background(Control c, Colour colour) {
    EditBox* box = controls_.edit_box(c);
    if (!box) return;
    // The base keeps the sunken frame as the style draws it; a style sheet would replace it.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, to_qcolor(colour));
    box->setPalette(palette);
    box->update();
}

std::int32_t QtWindowOps::timer_period(Control c) const {
    const QTimer* timer = controls_.timer(c);
    // A stopped timer reads 0, whatever interval it last had.
    return timer && timer->isActive() ? timer->interval() : 0;
}

void QtWindowOps::set_timer_period(Control c, std::int32_t ms) {
    QTimer* timer = controls_.timer(c);
    if (!timer) return;
    // Negative periods count as 0, which stops the timer: -5 stops it just as 0 does.
    const std::int32_t period = std::max(ms, 0);
    // Setting 100 on a timer running at 100 returns here; on a stopped timer timer_period gives 0,
    // so 100 starts it.
    if (period == timer_period(c)) return;  // a running timer keeps its next tick
    timer->stop();
    if (period > 0) timer->start(period);
}

void QtWindowOps::set_focus(Control c) {
    if (QWidget* widget = controls_.widget(c)) widget->setFocus(Qt::OtherFocusReason);
}

void QtWindowOps::process_pending_events() {
    QCoreApplication::processEvents();
}

bool QtWindowOps::visible() const {
    return window_.isVisible();
}

void QtWindowOps::set_visible(bool visible) {
    if (!visible) {
        // The minimised state is recorded only when a visible window is hidden; hiding a window
        // that is already hidden keeps the earlier record.
        if (window_.isVisible()) hidden_minimised_ = window_.isMinimized();
        window_.hide();
        return;
    }
    hidden_minimised_ = false;
    window_.show();  // a window hidden while minimised comes back minimised
    // A minimised window is not activated, so it stays an icon.
    if (!window_.isMinimized()) window_.activateWindow();
}

void QtWindowOps::restore() {
    hidden_minimised_ = false;
    map_next_as_normal(window_);
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

std::int32_t QtWindowOps::window_state() const {
    if (window_.isMinimized()) return MINIMISED;
    // While the window is hidden after a minimise, the recorded state wins over what Qt reports
    // for the withdrawn window.
    if (hidden_minimised_ && !window_.isVisible()) return MINIMISED;
    if (window_.isMaximized()) return MAXIMISED;
    return NORMAL;
}

void QtWindowOps::set_window_state(std::int32_t state) {
    // Clamping maps -1 to NORMAL and 7 to MAXIMISED.
    state = std::clamp<std::int32_t>(state, NORMAL, MAXIMISED);
    if (!window_.isVisible()) return;
    switch (state) {
        case NORMAL:
            window_.showNormal();
            window_.raise();
            window_.activateWindow();
            break;
        case CENTRED:
            if (window_.isMinimized() || window_.isMaximized()) window_.showNormal();
            // The frame size, title bar included, is centred, so the whole outer window sits in
            // the middle of the screen.
            window_.move(centred_on_primary_screen(window_.frameGeometry().size()));
            break;
        case MINIMISED:
            window_.showMinimized();
            break;
        // Only MAXIMISED reaches here after the clamp.
        default:
            window_.showMaximized();
            break;
    }
}

}  // namespace motor::panel
