#pragma once
// The tray icon as a StatusNotifierItem on the session bus, the tray protocol of today's
// desktops (KDE, GNOME with its AppIndicator extension, the bars of wlroots compositors), on
// Wayland and X11 alike. Registered with the StatusNotifierWatcher whenever one is on the bus:
// at start, when a tray host starts later, and again when it comes back after going away. The
// host's clicks arrive with the screen position it gives, where the menu is then shown.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace motor::panel {

class StatusNotifierItem final : public QDBusVirtualObject {
  public:
    enum class Click { activate, secondary_activate, context_menu };
    struct Callbacks {
        std::function<void(Click, QPoint)> clicked;
        std::function<void()> shown_changed;  // registered with a watcher, or no longer
    };

    // Nothing is put on the bus until show().
    StatusNotifierItem(QDBusConnection bus, QString id, Callbacks callbacks);
    ~StatusNotifierItem() override;

    // Puts the item on the bus and registers it with the watcher, now and whenever one appears.
    void show();
    // Takes it off the bus; hosts drop it.
    void hide();
    // The picture (the theme's name where it has one, and always the image) and the tooltip.
    void set_picture(QString theme_icon_name, QImage image);
    void set_tip(QString tip);

    // A watcher accepted the item: a tray host shows it.
    bool shown() const { return registered_; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    void register_with_watcher();
    void set_registered(bool registered);
    void emit_signal(const char* name);
    QVariant property(const QString& name) const;

    QDBusConnection bus_;
    QString id_;
    Callbacks callbacks_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QString theme_icon_name_;
    QImage image_;
    QString tip_;
    bool on_bus_ = false;
    bool registered_ = false;
};

}  // namespace motor::panel
