#include "main_window.h"

#include <commctrl.h>
#include <imm.h>

#include <string>

#include "dpi_scale.h"
#include "wide_text.h"
#include "window_description.h"
#include "window_parts.h"

namespace motor::panel::win32 {

RECT centred_outer_rect(SIZE outer) {
    const int left = centred_offset(GetSystemMetrics(SM_CXSCREEN), outer.cx);
    const int top = centred_offset(GetSystemMetrics(SM_CYSCREEN), outer.cy);
    return {left, top, left + outer.cx, top + outer.cy};
}

namespace {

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
            // SS_NOTIFY: without it a label lets the mouse through, and its tooltip never shows.
            return {L"STATIC",
                    child | SS_NOTIFY | SS_CENTERIMAGE | SS_NOPREFIX |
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

// The font for controls: the system's message font (at the system DPI for a program that
// declares itself DPI aware, and scaled from there to the window's display), in a face that holds
// the Chinese captions (Windows' CJK UI face; elsewhere the font mapper picks one for the GB2312
// character set).
LOGFONTW control_font_description(const DpiScale& scale) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;  // at the system DPI; the window's display may differ
        font.lfHeight = MulDiv(font.lfHeight, scale.dpi(), system_dpi());
    } else {
        font.lfHeight = -scale(12);
        font.lfWeight = FW_NORMAL;
    }
    font.lfCharSet = GB2312_CHARSET;
    wcscpy_s(font.lfFaceName, L"Microsoft YaHei UI");
    return font;
}

// Whether every label in the control font shows its caption whole on one line.
bool labels_fit(HFONT font, const DpiScale& scale) {
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    bool fit = true;
    for (const Unit& unit : window_description()) {
        if (unit.kind != UnitKind::label || unit.font_pixel_height > 0) continue;
        const std::wstring caption = wide_from_utf8(unit.caption);
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        fit = fit && extent.cx <= scale(unit.geometry.width);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return fit;
}

// The message font where the labels' captions fit in it; otherwise a pixel smaller at a time,
// down to 9 pixels at 96 DPI. (A Chinese face of 12 pixels, usual at 96 DPI, makes
// "通读所取得的地址=" a little wider than its label.) Buttons break a wide caption into lines.
HFONT create_control_font(const DpiScale& scale) {
    LOGFONTW description = control_font_description(scale);
    for (;;) {
        HFONT font = CreateFontIndirectW(&description);
        const int height = description.lfHeight < 0 ? -description.lfHeight : description.lfHeight;
        if (!font || height <= scale(9) || labels_fit(font, scale)) return font;
        DeleteObject(font);
        description.lfHeight += description.lfHeight < 0 ? 1 : -1;
    }
}

// A font of a given character height and no face name: the window system chooses the face.
HFONT create_font_of_height(int pixel_height) {
    LOGFONTW font{};
    font.lfHeight = -pixel_height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = GB2312_CHARSET;
    return CreateFontIndirectW(&font);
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
    // The icon's image for each use at this DPI: large (Alt+Tab) and small (caption, taskbar).
    cls.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    cls.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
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
    frame_style_ = style;
    scale_ = DpiScale(system_dpi());
    outer_size_ = scaled_outer_size({unit.geometry.width, unit.geometry.height}, frame_style_, 0,
                                    true, scale_);
    const RECT outer = centred_outer_rect(outer_size_);
    HWND created = CreateWindowExW(0, window_class, wide_from_utf8(unit.caption).c_str(), style,
                                   outer.left, outer.top, outer.right - outer.left,
                                   outer.bottom - outer.top, nullptr, menu_bar_, instance_, this);
    if (!created) return false;
    ImmAssociateContext(window_, nullptr);
    // On Windows 10 and 11 the window takes its display's DPI, which can differ from the
    // system's (the scaling was changed since log-on).
    if (const int dpi = window_dpi(window_); dpi != scale_.dpi()) {
        scale_ = DpiScale(dpi);
        outer_size_ = scaled_outer_size({unit.geometry.width, unit.geometry.height}, frame_style_,
                                        0, true, scale_);
    }
    RECT rect{};
    GetWindowRect(window_, &rect);
    if (rect.right - rect.left != outer_size_.cx || rect.bottom - rect.top != outer_size_.cy) {
        SetWindowPos(window_, nullptr, 0, 0, outer_size_.cx, outer_size_.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A restarted Explorer announces its new taskbar; the tray icon is then added again. Also
    // when this program runs elevated and Explorer does not.
    taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    if (taskbar_created_) {
        ChangeWindowMessageFilterEx(window_, taskbar_created_, MSGFLT_ALLOW, nullptr);
    }
    return true;
}

// Steps 2 to 5: the controls and timers in list order. A child created later lies below the
// earlier ones, so list order is the stacking order; the group boxes, last in the list, lie
// below the controls they hold. Controls keep their places relative to their group box.
bool MainWindow::build_controls() {
    INITCOMMONCONTROLSEX common{sizeof common, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&common);
    control_font_ = create_control_font(scale_);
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
    const RECT r = scale_.rect(client_geometry(unit));
    HWND hwnd = CreateWindowExW(cls.ex_style, cls.name, wide_from_utf8(unit.caption).c_str(), style,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id(name))),
                                instance_, nullptr);
    if (!hwnd) return nullptr;
    // No input method: the controls take letters as keys and digits as digits, never a
    // composition.
    ImmAssociateContext(hwnd, nullptr);
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    controls_[static_cast<std::size_t>(name)] = hwnd;
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_of(unit)), FALSE);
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

// The control font, or the font of a label with a character height of its own, at the
// window's DPI.
HFONT MainWindow::font_of(const Unit& unit) {
    if (unit.font_pixel_height <= 0) return control_font_;
    if (!status_font_) status_font_ = create_font_of_height(scale_(unit.font_pixel_height));
    return status_font_;
}

// The window moved to a display of another DPI (Windows 10 and 11 tell a program aware of each
// display's DPI): rectangles, fonts and the outer size as they would have been built there; the
// window keeps the place Windows suggests for its top-left corner.
void MainWindow::on_dpi_changed(int dpi, const RECT& suggested) {
    if (dpi <= 0 || dpi == scale_.dpi()) return;
    scale_ = DpiScale(dpi);
    const HFONT old_control_font = control_font_, old_status_font = status_font_;
    control_font_ = create_control_font(scale_);
    status_font_ = nullptr;
    for (const Unit& unit : window_description()) {
        HWND hwnd = unit.name ? control(*unit.name) : nullptr;
        if (!hwnd) continue;
        const RECT r = scale_.rect(client_geometry(unit));
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_of(unit)), TRUE);
    }
    if (old_control_font) DeleteObject(old_control_font);
    if (old_status_font) DeleteObject(old_status_font);
    const Unit& window = window_unit();
    outer_size_ = scaled_outer_size({window.geometry.width, window.geometry.height}, frame_style_,
                                    0, true, scale_);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, outer_size_.cx, outer_size_.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::destroy_window() {
    if (window_) DestroyWindow(window_);
}
}  // namespace motor::panel::win32
