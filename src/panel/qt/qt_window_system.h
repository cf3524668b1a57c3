#pragma once
// The window system on Qt widgets: the window built from its description, the window operations
// on its widgets (texts through the GBK conversion, edit box backgrounds on the palette's base,
// timer periods, focus, pending events), its visibility and state, the tray icon and popup,
// tooltips and the event loop.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

#include "main_window.h"
#include "tray.h"
#include "window_system.h"

namespace motor::panel {

class QtWindowSystem final : public QObject, public WindowSystem {
  public:
    QtWindowSystem();
    // A window still up goes without reporting to the logic (which may be gone already).
    ~QtWindowSystem() override;
    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

    // The icon theme's name for the tray's picture; none by default.
    void set_tray_theme_icon_name(QString name) { tray_.set_theme_icon_name(std::move(name)); }

    bool create_window(PanelEvents& events) override;
    // The window built, hidden, its events going to `events`, without the creation event and
    // the first size change that create_window delivers (the widget tests start there).
    MainWindow& build_window(PanelEvents& events);
    void destroy_window() override;
    void run_event_loop() override;
    void end_event_loop() override;
    void show_start_error(std::string_view utf8) override;
    void post(std::function<void()> event) override;

    std::string text(Control c) const override;
    void set_text(Control c, std::string_view gbk) override;
    void set_background(Control c, Colour colour) override;
    void set_timer_period(Control c, std::int32_t ms) override;
    void set_focus(Control c) override;
    void process_pending_events() override;

    bool visible() const override;
    void set_visible(bool visible) override;
    std::int32_t window_state() const override;
    void set_window_state(std::int32_t state) override;
    // Showing a window hidden while minimised first maps it iconic; the window system's report
    // of that can come after the restore and would make it look minimised again.
    void restore() override;
    bool iconic() const override;

    void select_text(Control box) override;
    void set_tip(Control c, std::string_view utf8) override;

    void set_tray_icon(std::span<const std::uint8_t> ico, std::string_view tip) override;
    void remove_tray_icon() override;
    bool tray_icon_shown() const override;
    std::optional<std::string_view> show_tray_menu() override;

    // The window while it exists.
    MainWindow* window() const { return window_; }
    Tray& tray() { return tray_; }
    // A timer's period: 0 while it is stopped.
    std::int32_t timer_period(Control c) const;

  private:
    const WindowControls* controls() const { return window_ ? &window_->controls() : nullptr; }

    QPointer<MainWindow> window_;
    PanelEvents* events_ = nullptr;
    Tray tray_;
    // Hidden while minimised: it stays minimised until it is shown again, whatever the window
    // system reports about a withdrawn window meanwhile (on X11, Qt can read a "normal" then).
    bool hidden_minimised_ = false;
};

}  // namespace motor::panel
