/*
 * Shows the program's tray icon through a StatusNotifierItem on the session bus. On X11 it also
 * uses Qt's QSystemTrayIcon, but only when no tray watcher is on the bus and the item is not
 * registered. Clicks from either source become TrayEvents passed to on_tray_event_, and during
 * that call the click's screen position, when the host gave one, is kept so show_tray_menu can
 * open the popup beside it. set_tray_icon puts the icon up and later updates its picture and tip;
 * remove_tray_icon takes it down. A change in the item's registration while up is reported through
 * on_host_changed_.
 */
#include "tray.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include "gbk_qstring.h"
#include "status_notifier_item.h"

namespace motor::panel {
namespace {

class LeftButtonChooses final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // A press, release or double click of any button but the left inside the popup is swallowed,
    // so it neither chooses nor closes. The same click outside its rect passes on, so clicking
    // elsewhere still closes the popup, and every other event passes too.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* popup = static_cast<QWidget*>(watched);
        return mouse->button() != Qt::LeftButton &&
               popup->rect().contains(mouse->position().toPoint());
    }
};

}  // namespace

void choose_with_left_button_only(QMenu& popup) {
    // The filter is parented to the popup and is destroyed with it.
    popup.installEventFilter(new LeftButtonChooses(&popup));
}

std::vector<TrayEvent> tray_events_for(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return {TRAY_LEFT_RELEASE};
        case QSystemTrayIcon::DoubleClick:
            // A double click reports the double click first and then a left release.
            return {TRAY_LEFT_DOUBLE_CLICK, TRAY_LEFT_RELEASE};
        case QSystemTrayIcon::Context:
            return {TRAY_RIGHT_RELEASE};
        default:
            return {};  // the middle button and the rest have no event
    }
}

QPoint tray_menu_top_left(QPoint pointer, QSize menu_size) {
    // Places the menu's top-right corner 5 pixels left of and above the pointer: pointer (1000,
    // 700) with a 200 by 150 menu gives the top-left (795, 695).
    return {pointer.x() - 5 - menu_size.width(), pointer.y() - 5};
}

QIcon icon_from_ico(std::span<const std::uint8_t> ico) {
    // Data that does not decode as ICO gives a null image and therefore an empty icon.
    const QImage image = QImage::fromData(ico.data(), static_cast<int>(ico.size()), "ICO");
    return QIcon(QPixmap::fromImage(image));
}

QIcon tray_picture(std::span<const std::uint8_t> ico, const QString& theme_icon_name) {
    // The theme's icon is used only when a name is set and the theme has it; otherwise the ICO
    // data is decoded.
    if (!theme_icon_name.isEmpty() && QIcon::hasThemeIcon(theme_icon_name)) {
        return QIcon::fromTheme(theme_icon_name);
    }
    const QImage image = QImage::fromData(ico.data(), static_cast<int>(ico.size()), "ICO");
    return QIcon(QPixmap::fromImage(image));
}

namespace {

constexpr char watcher_service[] = "org.kde.StatusNotifierWatcher";

bool on_x11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Asked before Qt's own tray is made: Qt decides once, when it makes it, whether to use the
// watcher, and the item here already serves every watcher.
bool watcher_on_bus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QString::fromLatin1(watcher_service)).value();
}

}  // namespace

Tray::Tray(std::function<void(TrayEvent)> on_tray_event, std::function<void()> on_host_changed)
    : on_tray_event_(std::move(on_tray_event)), on_host_changed_(std::move(on_host_changed)) {}

Tray::~Tray() = default;

void Tray::set_tray_icon(std::span<const std::uint8_t> ico, std::string_view gbk_tip) {
    picture_ = tray_picture(ico, theme_icon_name_);
    tip_ = qstring_from_gbk(gbk_tip);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The item is made once, on the first call with a connected session bus, and kept across
    // removals.
    if (!item_ && bus.isConnected()) {
        StatusNotifierItem::Callbacks callbacks;
        callbacks.clicked = [this](StatusNotifierItem::Click click, QPoint at) {
            // SecondaryActivate produces no event.
            if (click == StatusNotifierItem::Click::activate) deliver(TRAY_LEFT_RELEASE, at);
            if (click == StatusNotifierItem::Click::context_menu) deliver(TRAY_RIGHT_RELEASE, at);
        };
        callbacks.shown_changed = [this] { on_item_shown_changed(); };
        item_ = std::make_unique<StatusNotifierItem>(bus, QCoreApplication::applicationName(),
                                                     std::move(callbacks));
    }
    if (item_) {
        const bool themed = !theme_icon_name_.isEmpty() && QIcon::hasThemeIcon(theme_icon_name_);
        // The item gets the theme name only when the theme has that icon, and it always gets the
        // decoded image.
        item_->set_picture(themed ? theme_icon_name_ : QString(),
                           QImage::fromData(ico.data(), static_cast<int>(ico.size()), "ICO"));
        item_->set_tip(tip_);
    }
    if (x11_icon_) {
        x11_icon_->setIcon(picture_);  // the old picture is released with its QIcon
        x11_icon_->setToolTip(tip_);
    }
    // Once the icon is up, a further call only updates the picture and tip.
    if (up_) return;
    up_ = true;
    if (item_) item_->show();
    update_x11_icon();
}

void Tray::remove_tray_icon() {
    if (!up_) return;
    up_ = false;
    // The item leaves the bus but is kept for the next set_tray_icon.
    if (item_) item_->hide();
    if (!x11_icon_) return;
    // Gone from the tray at once; the object itself goes later, as this may run inside one of
    // its own notifications (the tray menu's "退出").
    x11_icon_->hide();
    x11_icon_.release()->deleteLater();
}

void Tray::on_item_shown_changed() {
    if (!up_) return;  // taken down on purpose
    // When the item becomes registered the X11 icon is hidden; when it is dropped, the X11 icon
    // may return.
    update_x11_icon();
    if (on_host_changed_) on_host_changed_();
}

void Tray::update_x11_icon() {
    // Example: on X11 with no watcher on the bus the item never registers, so the QSystemTrayIcon
    // shows; once a watcher appears, it is hidden.
    const bool wanted = up_ && on_x11() && !(item_ && item_->shown()) && !watcher_on_bus();
    if (!wanted) {
        if (x11_icon_) x11_icon_->hide();
        return;
    }
    if (!x11_icon_) {
        x11_icon_ = std::make_unique<QSystemTrayIcon>(picture_);
        connect(x11_icon_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // This icon gives no click position, so a menu opened from here appears at the
                    // cursor.
                    for (TrayEvent e : tray_events_for(reason)) deliver(e, std::nullopt);
                });
        x11_icon_->setToolTip(tip_);
    }
    x11_icon_->show();
}

void Tray::deliver(TrayEvent event, std::optional<QPoint> at) {
    // The position lasts only as long as the callback, so show_tray_menu sees it only when it is
    // called from within a click's delivery.
    click_position_ = at;
    on_tray_event_(event);
    click_position_.reset();
}

bool Tray::shown_in_a_tray() const {
    if (!up_) return false;
    if (item_ && item_->shown()) return true;
    // The X11 icon counts as shown only while a system tray is there to hold it.
    return x11_icon_ && x11_icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QAction* Tray::show_tray_menu(QMenu& menu, QWidget& window) {
    QAction* chosen = nullptr;
    {
        // A fresh popup holds copies of the menu's texts only, so the chosen entry is mapped back
        // through items. The popup and its actions are destroyed at the end of this block, and the
        // returned action belongs to menu.
        QMenu popup;
        std::vector<std::pair<QAction*, QAction*>> items;  // popup item, menu item
        for (QAction* item : menu.actions())
            items.emplace_back(popup.addAction(item->text()), item);
        choose_with_left_button_only(popup);
        const QPoint pointer = click_position_.value_or(QCursor::pos());
        // The window comes to the front first, so the popup closes when the user clicks elsewhere.
        if (window.isVisible()) window.activateWindow();
        // exec runs its own event loop until an entry is chosen or the popup closes, and returns
        // null when nothing is chosen.
        QAction* picked = popup.exec(tray_menu_top_left(pointer, popup.sizeHint()));
        for (const auto& [shown, item] : items) {
            if (shown == picked) chosen = item;
        }
    }
    return chosen;  // the popup is gone
}

}  // namespace motor::panel
