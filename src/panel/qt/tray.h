#pragma once
// The tray icon: put up once at start, removed on the way out. It is shown as a
// StatusNotifierItem in every tray host that appears on the session bus, and on X11, while no
// such host shows it, in the system tray of the X server. Its mouse notifications become the
// three tray events; the popup menu shows the items of the menu "托盘右键" at the pointer, or
// where the tray host said the click was.

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "window_system.h"

class QAction;
class QIcon;
class QMenu;
class QWidget;

namespace motor::panel {

// The tray events one notification stands for. A double click reports, after the first
// release, the double click and the second release, so a double click toggles the window twice.
std::vector<TrayEvent> tray_events_for(QSystemTrayIcon::ActivationReason reason);

// Where the popup goes: its top-right corner 5 pixels up and left of the pointer.
QPoint tray_menu_top_left(QPoint pointer, QSize menu_size);

// A picture from icon data in the icon file format.
QIcon icon_from_ico(std::span<const std::uint8_t> ico);

// Only the left mouse button chooses an item of the popup; the other buttons do nothing on its
// items, and outside it still close it. The keyboard chooses as in any menu.
void choose_with_left_button_only(QMenu& popup);

// The tray's picture: the icon theme's status icon of that name where the theme has one (an
// installed program), else the icon file's image.
QIcon tray_picture(std::span<const std::uint8_t> ico, const QString& theme_icon_name);

class StatusNotifierItem;

class Tray final : public QObject {
  public:
    // `on_host_changed`: a tray host appeared or went away, so shown_in_a_tray may have changed.
    Tray(std::function<void(TrayEvent)> on_tray_event, std::function<void()> on_host_changed);
    ~Tray() override;

    // The icon theme's name for the tray's picture; none by default.
    void set_theme_icon_name(QString name) { theme_icon_name_ = std::move(name); }
    // Adds the icon, or replaces the picture and tip of the one that is up.
    void set_tray_icon(std::span<const std::uint8_t> ico, std::string_view gbk_tip);
    // Removes the icon; nothing when there is none.
    void remove_tray_icon();
    // Shows the menu's items as a popup at the pointer and returns when it closes: the item of
    // `menu` that was chosen, or null.
    QAction* show_tray_menu(QMenu& menu, QWidget& window);

    bool has_icon() const { return up_; }
    // An icon is up and a notification area shows it: only then can a hidden window come back.
    bool shown_in_a_tray() const;
    // The X server's system tray icon, while there is one.
    QSystemTrayIcon* x11_icon() const { return x11_icon_.get(); }

  private:
    void on_item_shown_changed();
    // The X server's tray serves only while no tray host shows the item.
    void update_x11_icon();
    void deliver(TrayEvent event, std::optional<QPoint> at);

    std::function<void(TrayEvent)> on_tray_event_;
    std::function<void()> on_host_changed_;
    QString theme_icon_name_;
    bool up_ = false;
    QIcon picture_;
    QString tip_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<QSystemTrayIcon> x11_icon_;
    // Where the tray host said the click was, while its notification is being handled.
    std::optional<QPoint> click_position_;
};

}  // namespace motor::panel
