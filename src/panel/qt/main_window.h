#pragma once
// The panel's one window on Qt widgets, built from its description. It owns the controls and
// both timers, and passes the window's events on to the panel logic, which decides what they
// do: clicks, keys going down and coming up, characters typed into the edit boxes, focus loss,
// the left button, timer ticks, menu choices, size changes, activation, close requests and its
// own destruction.

#include <QMainWindow>

#include <optional>

#include "window_controls.h"
#include "window_description.h"
#include "window_system.h"

class QKeyEvent;
class QMenu;

namespace motor::panel {

class MainWindow final : public QMainWindow {
  public:
    // Builds the window, hidden, with all its parts; its events go to `events`.
    explicit MainWindow(PanelEvents& events);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // From now on no event reaches the logic (the window outlives it, going with the window
    // system).
    void detach_events() { events_ = nullptr; }
    // The size change reaches the logic once the change is over: a window being minimised
    // reports its new state before it is mapped again as an icon, and a hide inside that
    // report would be undone by the mapping.
    void report_size_change();

    const WindowControls& controls() const { return controls_; }
    // The menu "托盘右键"; the tray shows the same one.
    QMenu& tray_menu() { return *menu_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void create_window(const Unit& window);
    void create_units();
    void place_in_group_boxes();
    void arrange_stacking();
    void show_visible_controls();
    void bind_handlers();

    bool refuses_typed_key(Control name, const Unit& unit, const QKeyEvent& key) const;
    void on_key_released(Control name, const QKeyEvent& key);
    void fit_outer_size();
    std::optional<Control> focused_control() const;

    PanelEvents* events_;
    WindowControls controls_;
    QWidget* client_ = nullptr;
    QMenu* menu_ = nullptr;
    bool outer_size_fitted_ = false;
};

}  // namespace motor::panel
