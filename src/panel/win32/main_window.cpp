#include "main_window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "wide_text.h"
#include "window_description.h"

namespace motor::panel::win32 {
namespace {

constexpr wchar_t window_class[] = L"MotorPanelWindow";
constexpr int menu_item_id_base = 1000;

int control_id(Control c) {
    return 100 + static_cast<int>(c);
}

// A timer's id on the window: never 0.
UINT_PTR timer_id(Control c) {
    return static_cast<UINT_PTR>(c) + 1;
}

std::wstring window_text(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The window's outer rectangle as the description gives it, centred on the primary display.
RECT centred_outer_rect(const Unit& window) {
    const int left = centred_offset(GetSystemMetrics(SM_CXSCREEN), window.geometry.width);
    const int top = centred_offset(GetSystemMetrics(SM_CYSCREEN), window.geometry.height);
    return {left, top, left + window.geometry.width, top + window.geometry.height};
}

// Position relative to the window's client area: a group box's client area is its whole box.
Geometry client_geometry(const Unit& unit) {
    Geometry g = unit.geometry;
    if (unit.parent) {
        const Geometry& box = unit_of(*unit.parent).geometry;
        g.left += box.left;
        g.top += box.top;
    }
    return g;
}

struct ControlClass {
    const wchar_t* name;
    DWORD style;
    DWORD ex_style;
};

ControlClass control_class(const Unit& unit) {
    constexpr DWORD child = WS_CHILD | WS_CLIPSIBLINGS;
    switch (unit.kind) {
        case UnitKind::button:
            return {L"BUTTON", child | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER, 0};
        case UnitKind::label:
            return {L"STATIC",
                    child | SS_CENTERIMAGE | SS_NOPREFIX |
                        (unit.align == Align::left ? SS_LEFT : SS_CENTER),
                    0};
        case UnitKind::edit_box: {
            DWORD style =
                child | ES_AUTOHSCROLL | (unit.align == Align::left ? ES_LEFT : ES_CENTER);
            if (unit.input_mode == InputMode::read_only) style |= ES_READONLY;
            return {L"EDIT", style, WS_EX_CLIENTEDGE};
        }
        case UnitKind::group_box:
            return {L"BUTTON", child | BS_GROUPBOX, WS_EX_TRANSPARENT};
        default:
            return {nullptr, 0, 0};
    }
}

// The font for controls: the system's message font, in a face that holds the Chinese captions
// (Windows' CJK UI face; elsewhere the font mapper picks one for the GB2312 character set).
HFONT create_control_font() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        font.lfHeight = -12;
        font.lfWeight = FW_NORMAL;
    }
    font.lfCharSet = GB2312_CHARSET;
    wcscpy_s(font.lfFaceName, L"Microsoft YaHei UI");
    return CreateFontIndirectW(&font);
}

// A font of a given character height and no face name: the window system chooses the face.
HFONT create_font_of_height(int pixel_height) {
    LOGFONTW font{};
    font.lfHeight = -pixel_height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = GB2312_CHARSET;
    return CreateFontIndirectW(&font);
}

std::int32_t modifier_state() {
    std::int32_t held = 0;
    if (GetKeyState(VK_CONTROL) < 0) held |= 1;
    if (GetKeyState(VK_SHIFT) < 0) held |= 2;
    if (GetKeyState(VK_MENU) < 0) held |= 4;
    return held;
}

// The 8-bit code of a typed character in the window's text: a character outside ASCII gives
// the first byte of its GBK form (128 or above).
std::int32_t typed_char_code(wchar_t c) {
    if (c < 0x80) return static_cast<std::int32_t>(c);
    const std::string gbk = gbk_from_wide(std::wstring_view(&c, 1));
    return gbk.empty() ? 0 : static_cast<unsigned char>(gbk.front());
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {
    backgrounds_.fill(DEFAULT_COLOUR);
}

MainWindow::~MainWindow() {
    tray_.reset();
    if (window_) DestroyWindow(window_);
    drop_posted_events();
    for (HBRUSH brush : background_brushes_) {
        if (brush) DeleteObject(brush);
    }
    if (window_brush_) DeleteObject(window_brush_);
    if (control_font_) DeleteObject(control_font_);
    if (status_font_) DeleteObject(status_font_);
}

bool MainWindow::create_window(PanelEvents& events) {
    events_ = &events;
    if (!build_frame() || !build_controls()) return false;
    tray_ = std::make_unique<Tray>(window_, WM_APP_TRAY);
    events_->on_created();
    return true;
}

// Step 1: the window, hidden, with its frame, caption bar, menu bar and title, centred.
bool MainWindow::build_frame() {
    const Unit& unit = window_unit();
    window_brush_ = CreateSolidBrush(unit.background);  // colour values are COLORREFs
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = window_proc;
    cls.hInstance = instance_;
    cls.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    cls.hbrBackground = window_brush_;
    cls.lpszClassName = window_class;
    if (!RegisterClassExW(&cls)) return false;

    menu_bar_ = CreateMenu();
    HMENU menu = nullptr;
    const auto units = window_description();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& item = units[i];
        if (item.kind == UnitKind::menu) {
            menu = CreatePopupMenu();
            AppendMenuW(menu_bar_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu),
                        wide_from_utf8(item.caption).c_str());
        }
        if (item.kind == UnitKind::menu_item && menu) {
            AppendMenuW(menu, MF_STRING, menu_item_id_base + i,
                        wide_from_utf8(item.caption).c_str());
        }
    }

    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (unit.style.minimise_box) style |= WS_MINIMIZEBOX;
    if (unit.style.maximise_box) style |= WS_MAXIMIZEBOX;
    if (!unit.style.fixed_frame) style |= WS_THICKFRAME;
    const RECT outer = centred_outer_rect(unit);
    HWND created = CreateWindowExW(0, window_class, wide_from_utf8(unit.caption).c_str(), style,
                                   outer.left, outer.top, outer.right - outer.left,
                                   outer.bottom - outer.top, nullptr, menu_bar_, instance_, this);
    if (!created) return false;
    RECT rect{};
    GetWindowRect(window_, &rect);
    if (rect.right - rect.left != unit.geometry.width ||
        rect.bottom - rect.top != unit.geometry.height) {
        SetWindowPos(window_, nullptr, 0, 0, unit.geometry.width, unit.geometry.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

// Steps 2 to 5: the controls and timers in list order. A child created later lies below the
// earlier ones, so list order is the stacking order; the group boxes, last in the list, lie
// below the controls they hold. Controls keep their places relative to their group box.
bool MainWindow::build_controls() {
    INITCOMMONCONTROLSEX common{sizeof common, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&common);
    control_font_ = create_control_font();
    for (const Unit& unit : window_description()) {
        if (!unit.name) continue;
        const Control name = *unit.name;
        if (unit.kind == UnitKind::timer) {
            set_timer_period(name, unit.period_ms);
            continue;
        }
        if (unit.kind == UnitKind::serial_port) continue;  // the panel logic owns the port
        if (!create_control(name)) return false;
    }
    for (const Unit& unit : window_description()) {
        if (unit.name && control(*unit.name) && unit.flags.visible) {
            ShowWindow(control(*unit.name), SW_SHOWNA);
        }
    }
    return true;
}

HWND MainWindow::create_control(Control name) {
    const Unit& unit = unit_of(name);
    const ControlClass cls = control_class(unit);
    DWORD style = cls.style;
    if (unit.flags.tab_stop) style |= WS_TABSTOP;
    if (unit.flags.disabled) style |= WS_DISABLED;
    const Geometry g = client_geometry(unit);
    HWND hwnd = CreateWindowExW(cls.ex_style, cls.name, wide_from_utf8(unit.caption).c_str(), style,
                                g.left, g.top, g.width, g.height, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id(name))),
                                instance_, nullptr);
    if (!hwnd) return nullptr;
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    controls_[static_cast<std::size_t>(name)] = hwnd;
    HFONT font = control_font_;
    if (unit.font_pixel_height > 0) {
        if (!status_font_) status_font_ = create_font_of_height(unit.font_pixel_height);
        font = status_font_;
    }
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (unit.kind == UnitKind::edit_box) {
        // Limits typing and pasting only; a text a handler writes is not limited.
        SendMessageW(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(unit.max_length), 0);
        set_background(name, unit.background);
    }
    // The control's keys, characters, focus and mouse pass through the window first.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    control_procs_[static_cast<std::size_t>(name)] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control_proc)));
    return hwnd;
}

void MainWindow::destroy_window() {
    if (window_) DestroyWindow(window_);
}

void MainWindow::run_event_loop() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
}

void MainWindow::end_event_loop() {
    PostQuitMessage(0);
}

void MainWindow::show_start_error(std::string_view utf8) {
    MessageBoxW(nullptr, wide_from_utf8(utf8).c_str(), L"motor-panel", MB_OK | MB_ICONERROR);
}

// From any thread (the port's reception): the call runs on the event thread, in order. When
// the window is gone, nothing runs any more and the call is dropped.
void MainWindow::post(std::function<void()> event) {
    auto owned = std::make_unique<std::function<void()>>(std::move(event));
    HWND target = window_;
    if (target && PostMessageW(target, WM_APP_RUN, 0, reinterpret_cast<LPARAM>(owned.get()))) {
        owned.release();
    }
}

void MainWindow::dispatch(MSG& message) {
    if (takes_navigation_key(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void MainWindow::process_pending_events() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // left for the event loop
            return;
        }
        dispatch(message);
    }
}

bool MainWindow::takes_navigation_key(const MSG& message) {
    if (!window_ || message.message != WM_KEYDOWN) return false;
    if (message.hwnd != window_ && !name_of(message.hwnd)) return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0,
               alt = GetKeyState(VK_MENU) < 0;
    if (message.wParam == VK_TAB && !ctrl && !alt) {
        move_focus_in_tab_order(shift);
        return true;
    }
    if (message.wParam == VK_ESCAPE && !ctrl && !shift && !alt && window_unit().style.esc_closes) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return true;
    }
    return false;
}

// Tab runs from the last unit of the list to the first and wraps around.
void MainWindow::move_focus_in_tab_order(bool backwards) {
    const std::vector<Control> cycle = tab_cycle();
    const std::optional<Control> focused = name_of(GetFocus());
    const auto at = focused ? std::find(cycle.begin(), cycle.end(), *focused) : cycle.end();
    std::size_t next = backwards ? cycle.size() - 1 : 0;
    if (at != cycle.end()) {
        const auto i = static_cast<std::size_t>(at - cycle.begin());
        next = backwards ? (i + cycle.size() - 1) % cycle.size() : (i + 1) % cycle.size();
    }
    set_focus(cycle[next]);
}

std::optional<Control> MainWindow::name_of(HWND hwnd) const {
    if (!hwnd) return std::nullopt;
    const auto found = std::find(controls_.begin(), controls_.end(), hwnd);
    if (found == controls_.end()) return std::nullopt;
    return static_cast<Control>(found - controls_.begin());
}

std::string MainWindow::text(Control c) const {
    if (!control(c)) return {};
    return gbk_from_wide(window_text(control(c)));
}

void MainWindow::set_text(Control c, std::string_view gbk) {
    if (control(c)) SetWindowTextW(control(c), wide_from_gbk(gbk).c_str());
}

// The whole box, frame included, is repainted in the new colour.
void MainWindow::set_background(Control c, Colour colour) {
    const auto i = static_cast<std::size_t>(c);
    if (!control(c)) return;
    backgrounds_[i] = colour;
    if (background_brushes_[i]) DeleteObject(background_brushes_[i]);
    background_brushes_[i] = CreateSolidBrush(
        colour == DEFAULT_COLOUR ? GetSysColor(COLOR_BTNFACE) : static_cast<COLORREF>(colour));
    RedrawWindow(control(c), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

void MainWindow::set_timer_period(Control c, std::int32_t ms) {
    const auto i = static_cast<std::size_t>(c);
    ms = std::max<std::int32_t>(ms, 0);
    if (ms == timer_periods_[i]) return;
    timer_periods_[i] = ms;
    if (!window_) return;
    KillTimer(window_, timer_id(c));
    if (ms > 0) SetTimer(window_, timer_id(c), static_cast<UINT>(ms), nullptr);
}

void MainWindow::set_focus(Control c) {
    if (control(c)) SetFocus(control(c));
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
    state = std::clamp<std::int32_t>(state, NORMAL, MAXIMISED);
    if (!visible()) return;
    switch (state) {
        case NORMAL:
            ShowWindow(window_, SW_RESTORE);
            SetForegroundWindow(window_);
            break;
        case CENTRED: {
            if (IsIconic(window_) || IsZoomed(window_)) ShowWindow(window_, SW_RESTORE);
            const RECT outer = centred_outer_rect(window_unit());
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
    if (!IsWindowVisible(window_)) ShowWindow(window_, SW_SHOW);
    ShowWindow(window_, SW_RESTORE);
    SetForegroundWindow(window_);
}

bool MainWindow::iconic() const {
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
        SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 600);
    }
    std::wstring text = wide_from_utf8(utf8);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(c));
    tool.lpszText = text.data();
    SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!text.empty()) SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindow::set_tray_icon(std::span<const std::uint8_t> ico, std::string_view tip) {
    if (tray_) tray_->set_tray_icon(ico, tip);
}

void MainWindow::remove_tray_icon() {
    if (tray_) tray_->remove_tray_icon();
}

bool MainWindow::tray_icon_shown() const {
    return tray_ && tray_->has_icon();
}

std::optional<std::string_view> MainWindow::show_tray_menu() {
    if (!window_ || !menu_bar_) return std::nullopt;
    const std::optional<UINT> id = win32::show_tray_menu(window_, GetSubMenu(menu_bar_, 0));
    if (!id) return std::nullopt;
    const std::size_t index = *id - menu_item_id_base;
    const auto units = window_description();
    if (index >= units.size() || units[index].kind != UnitKind::menu_item) return std::nullopt;
    return units[index].caption;
}

// Labels and group boxes: black text without a background of its own over the window's
// colour. Edit boxes: black text on their own background colour.
LRESULT MainWindow::on_control_colour(HWND hwnd, HDC dc) {
    const std::optional<Control> name = name_of(hwnd);
    if (!name) return 0;
    const Unit& unit = unit_of(*name);
    if (unit.kind == UnitKind::edit_box) {
        const auto i = static_cast<std::size_t>(*name);
        const Colour colour = backgrounds_[i];
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, colour == DEFAULT_COLOUR ? GetSysColor(COLOR_BTNFACE) : colour);
        return reinterpret_cast<LRESULT>(background_brushes_[i]);
    }
    if (unit.kind == UnitKind::label || unit.kind == UnitKind::group_box) {
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(window_brush_);
    }
    return 0;
}

LRESULT CALLBACK MainWindow::window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = hwnd;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || self->window_ != hwnd) return DefWindowProcW(hwnd, message, w, l);
    return self->on_message(message, w, l);
}

LRESULT MainWindow::on_message(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            on_command(w, l);
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            if (const LRESULT brush =
                    on_control_colour(reinterpret_cast<HWND>(l), reinterpret_cast<HDC>(w))) {
                return brush;
            }
            break;
        case WM_TIMER:
            for (Control timer : {Control::时钟1, Control::时钟_闪烁定时}) {
                if (w == timer_id(timer) && events_) events_->on_tick(timer);
            }
            return 0;
        case WM_APP_RUN: {
            const std::unique_ptr<std::function<void()>> event(
                reinterpret_cast<std::function<void()>*>(l));
            (*event)();
            return 0;
        }
        case WM_APP_TRAY:
            on_tray_notification(LOWORD(l));
            return 0;
        case WM_SIZE:
            if (events_) events_->on_size_change();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(w) == WA_INACTIVE) {
                if (HWND focused = GetFocus(); name_of(focused)) remembered_focus_ = focused;
            } else if (!activated_once_) {
                activated_once_ = true;
                if (events_) events_->on_first_activation();
            }
            break;
        case WM_SETFOCUS:
            on_focus_in();
            return 0;
        case WM_CLOSE:
            // Every close request ends the program: the logic destroys the window.
            if (events_) events_->on_close_request();
            return 0;
        case WM_QUERYENDSESSION:
            // The session ends: the window goes the one way out, and may close.
            if (events_) events_->on_close_request();
            return TRUE;
        case WM_DESTROY:
            for (Control timer : {Control::时钟1, Control::时钟_闪烁定时}) {
                set_timer_period(timer, 0);
            }
            if (tray_) tray_->remove_tray_icon();
            if (events_) events_->on_destroying();
            return 0;
        case WM_NCDESTROY: {
            HWND hwnd = window_;
            drop_posted_events();
            window_ = nullptr;
            tips_ = nullptr;
            controls_.fill(nullptr);
            if (events_) events_->on_destroyed();
            return DefWindowProcW(hwnd, message, w, l);
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

// The calls posted to a window that is going: their storage is freed, they do not run.
void MainWindow::drop_posted_events() {
    if (!window_) return;
    MSG message{};
    while (PeekMessageW(&message, window_, WM_APP_RUN, WM_APP_RUN, PM_REMOVE)) {
        delete reinterpret_cast<std::function<void()>*>(message.lParam);
    }
}

void MainWindow::on_tray_notification(UINT mouse_message) {
    if (!events_) return;
    switch (mouse_message) {
        case WM_LBUTTONUP:
            events_->on_tray_event(TRAY_LEFT_RELEASE);
            break;
        case WM_LBUTTONDBLCLK:
            events_->on_tray_event(TRAY_LEFT_DOUBLE_CLICK);
            break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
            events_->on_tray_event(TRAY_RIGHT_RELEASE);
            break;
        default:
            break;
    }
}

void MainWindow::on_command(WPARAM w, LPARAM l) {
    if (!events_) return;
    if (l == 0 && HIWORD(w) == 0) {  // an item of the menu bar
        const std::size_t index = LOWORD(w) - static_cast<std::size_t>(menu_item_id_base);
        const auto units = window_description();
        if (index < units.size() && units[index].kind == UnitKind::menu_item) {
            events_->on_menu_chosen(units[index].caption);
        }
        return;
    }
    if (HIWORD(w) != BN_CLICKED) return;
    const std::optional<Control> name = name_of(reinterpret_cast<HWND>(l));
    if (name && has_event(unit_of(*name).events, Event::click)) events_->on_click(*name);
}

// The window passes the focus on at once: to the control that had it when the window was
// deactivated, else to the first control in Tab order.
void MainWindow::on_focus_in() {
    HWND target =
        remembered_focus_ && IsChild(window_, remembered_focus_) ? remembered_focus_ : nullptr;
    remembered_focus_ = nullptr;
    if (!target) target = control(tab_cycle().front());
    SetFocus(target);
}

LRESULT CALLBACK MainWindow::control_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const std::optional<Control> name = self ? self->name_of(hwnd) : std::nullopt;
    if (!name) return DefWindowProcW(hwnd, message, w, l);
    return self->on_control_message(*name, hwnd, message, w, l);
}

LRESULT MainWindow::on_control_message(Control name, HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    const WNDPROC original = control_procs_[static_cast<std::size_t>(name)];
    const Unit& unit = unit_of(name);
    switch (message) {
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (has_event(unit.events, Event::key_release) && events_) {
                const LRESULT result = CallWindowProcW(original, hwnd, message, w, l);
                events_->on_key_released(name, static_cast<std::int32_t>(w), modifier_state());
                return result;
            }
            break;
        case WM_CHAR:
            if (!on_char(name, w)) return 0;
            break;
        case WM_LBUTTONDOWN:
            // COM- and COM+ act as the button goes down; the button's own press goes on.
            if (has_event(unit.events, Event::left_press) && events_) events_->on_left_press(name);
            break;
        case WM_KILLFOCUS:
            if (unit.kind == UnitKind::edit_box &&
                (has_event(unit.events, Event::focus_loss) || unit.input_mode == InputMode::byte) &&
                events_) {
                const LRESULT result = CallWindowProcW(original, hwnd, message, w, l);
                events_->on_focus_lost(name);
                return result;
            }
            break;
        default:
            break;
    }
    return CallWindowProcW(original, hwnd, message, w, l);
}

// A typed character that the box's input rule discards never reaches the box (false); one
// that the rule replaces reaches it replaced.
bool MainWindow::on_char(Control name, WPARAM& w) {
    const Unit& unit = unit_of(name);
    if (unit.kind != UnitKind::edit_box || !events_) return true;
    if (!has_event(unit.events, Event::char_input) && unit.input_mode != InputMode::byte) {
        return true;
    }
    const std::int32_t code = typed_char_code(static_cast<wchar_t>(w));
    const std::int32_t kept = events_->on_char_typed(name, code);
    if (kept == 0) return false;
    if (kept != code) w = static_cast<WPARAM>(kept);
    return true;
}

}  // namespace motor::panel::win32
