/*
 * Carries out the window operations the logic calls: control texts converted between GBK and the
 * controls' UTF-16, timer periods, visibility, window state and restoring, and tooltips. Each
 * operation first checks that the window or the control still has a handle, so a call that comes
 * after the handles were cleared does nothing. Timer periods are kept in timer_periods_ even when
 * there is no window. Tooltips all go through one tooltip control, created on the first tip and
 * owned by the window.
 */
#include "main_window.h"

#include <algorithm>
#include <string>

#include <commctrl.h>

#include "wide_text.h"
#include "window_description.h"
#include "window_parts.h"

namespace motor::panel::win32 {

namespace {

std::wstring window_text(HWND hwnd) {
    // The buffer holds the reported length plus the terminator; it is then cut to the count
    // actually copied. An empty text gives a buffer of 1, a copy of 0 and an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

void MainWindow::show_start_error(std::string_view utf8) {
    MessageBoxW(nullptr, wide_from_utf8(utf8).c_str(), L"motor-panel", MB_OK | MB_ICONERROR);
}

std::string MainWindow::text(Control c) const {
    if (!control(c)) return {};
    return gbk_from_wide(window_text(control(c)));
}

void MainWindow::set_text(Control c, std::string_view gbk) {
    if (control(c)) SetWindowTextW(control(c), wide_from_gbk(gbk).c_str());
}

void MainWindow::set_timer_period(Control c, std::int32_t ms) {
    const auto i = static_cast<std::size_t>(c);
    // A negative period is treated as 0, which stops the timer. An unchanged period returns early,
    // so a running timer is not restarted and its countdown is not reset.
    ms = std::max<std::int32_t>(ms, 0);
    if (ms == timer_periods_[i]) return;
    timer_periods_[i] = ms;
    if (!window_) return;
    // The old timer is killed first so that a period of 0 leaves no timer running.
    KillTimer(window_, timer_id(c));
    if (ms > 0) SetTimer(window_, timer_id(c), static_cast<UINT>(ms), nullptr);
}

bool MainWindow::visible() const {
    return window_ && IsWindowVisible(window_);
}

// Shown in its current state and activated: a minimised window comes back minimised.
void MainWindow::set_visible(bool shown) {
    if (!window_) return;
    if (!shown) {
        ShowWindow(window_, SW_HIDE);
        return;
    }
    ShowWindow(window_, IsIconic(window_) ? SW_SHOWMINIMIZED : SW_SHOW);
    SetForegroundWindow(window_);
}

std::int32_t MainWindow::window_state() const {
    if (!window_) return NORMAL;
    if (IsIconic(window_)) return MINIMISED;
    if (IsZoomed(window_)) return MAXIMISED;
    return NORMAL;
}

void MainWindow::set_window_state(std::int32_t state) {
    // The value is clamped first: 7 acts as MAXIMISED and -1 acts as NORMAL. A hidden window is
    // then left as it is.
    state = written_window_state(state);
    if (!visible()) return;
    switch (state) {
        case NORMAL:
            ShowWindow(window_, SW_RESTORE);
            SetForegroundWindow(window_);
            break;
        case CENTRED: {
            // Restoring first means the move below applies to the normal-size window. SWP_NOSIZE
            // keeps its size, so only its position changes.
            if (IsIconic(window_) || IsZoomed(window_)) ShowWindow(window_, SW_RESTORE);
            const RECT outer = centred_outer_rect(outer_size_);
            SetWindowPos(window_, nullptr, outer.left, outer.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            break;
        }
        case MINIMISED:
            ShowWindow(window_, SW_MINIMIZE);
            break;
        default:
            ShowWindow(window_, SW_MAXIMIZE);
            break;
    }
}

void MainWindow::restore() {
    if (!window_) return;
    // A hidden window is shown before it is restored from minimised or maximised and then brought
    // to the front.
    if (!IsWindowVisible(window_)) ShowWindow(window_, SW_SHOW);
    ShowWindow(window_, SW_RESTORE);
    SetForegroundWindow(window_);
}

bool MainWindow::iconic() const {
    // A hidden window counts as minimised. visible() already checks window_, so IsIconic is only
    // asked about a live window.
    return !visible() || IsIconic(window_);
}

// Tooltips through one tooltip control of the window, which watches the control's mouse.
void MainWindow::set_tip(Control c, std::string_view utf8) {
    if (!control(c)) return;
    if (!tips_) {
        tips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                                nullptr, instance_, nullptr);
        if (!tips_) return;
        // A maximum width lets long tips wrap onto several lines instead of running on in one.
        SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 600);
    }
    std::wstring text = wide_from_utf8(utf8);
    // The size that common controls 5 (no manifest) accepts too: the full structure, which
    // mingw-w64 always declares with lpReserved, is rejected there.
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // The tool is keyed by the control's handle (TTF_IDISHWND), and TTF_SUBCLASS lets the tooltip
    // watch that control's mouse by itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(c));
    tool.lpszText = text.data();
    // The old tool is deleted first so that a new text replaces it; an empty text only deletes it.
    SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!text.empty()) SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}
}  // namespace motor::panel::win32
