#include "tray.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include "gbk_qstring.h"

namespace motor::panel {
namespace {

class LeftButtonChooses final : public QObject {
  public:
    using QObject::QObject;

  protected:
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
    popup.installEventFilter(new LeftButtonChooses(&popup));
}

std::vector<TrayEvent> tray_events_for(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return {TRAY_LEFT_RELEASE};
        case QSystemTrayIcon::DoubleClick:
            return {TRAY_LEFT_DOUBLE_CLICK, TRAY_LEFT_RELEASE};
        case QSystemTrayIcon::Context:
            return {TRAY_RIGHT_RELEASE};
        default:
            return {};  // the middle button and the rest have no event
    }
}

QPoint tray_menu_top_left(QPoint pointer, QSize menu_size) {
    return {pointer.x() - 5 - menu_size.width(), pointer.y() - 5};
}

QIcon icon_from_ico(std::span<const std::uint8_t> ico) {
    const QImage image = QImage::fromData(ico.data(), static_cast<int>(ico.size()), "ICO");
    return QIcon(QPixmap::fromImage(image));
}

QIcon tray_picture(std::span<const std::uint8_t> ico, const QString& theme_icon_name) {
    if (!theme_icon_name.isEmpty() && QIcon::hasThemeIcon(theme_icon_name)) {
        return QIcon::fromTheme(theme_icon_name);
    }
    const QImage image = QImage::fromData(ico.data(), static_cast<int>(ico.size()), "ICO");
    return QIcon(QPixmap::fromImage(image));
}

Tray::Tray(std::function<void(TrayEvent)> on_tray_event)
    : on_tray_event_(std::move(on_tray_event)) {}

Tray::~Tray() = default;

void Tray::set_tray_icon(std::span<const std::uint8_t> ico, std::string_view gbk_tip) {
    const QIcon picture = tray_picture(ico, theme_icon_name_);
    const QString tip = qstring_from_gbk(gbk_tip);
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>(picture);
        connect(icon_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    for (TrayEvent e : tray_events_for(reason)) on_tray_event_(e);
                });
        icon_->setToolTip(tip);
        icon_->show();
        return;
    }
    icon_->setIcon(picture);  // the old picture is released with its QIcon
    icon_->setToolTip(tip);
}

void Tray::remove_tray_icon() {
    if (!icon_) return;
    // Gone from the tray at once; the object itself goes later, as this may run inside one of
    // its own notifications (the tray menu's "退出").
    icon_->hide();
    icon_.release()->deleteLater();
}

bool Tray::shown_in_a_tray() const {
    return icon_ && icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QAction* Tray::show_tray_menu(QMenu& menu, QWidget& window) {
    QAction* chosen = nullptr;
    {
        QMenu popup;
        std::vector<std::pair<QAction*, QAction*>> items;  // popup item, menu item
        for (QAction* item : menu.actions())
            items.emplace_back(popup.addAction(item->text()), item);
        choose_with_left_button_only(popup);
        const QPoint pointer = QCursor::pos();
        // The window comes to the front first, so the popup closes when the user clicks elsewhere.
        if (window.isVisible()) window.activateWindow();
        QAction* picked = popup.exec(tray_menu_top_left(pointer, popup.sizeHint()));
        for (const auto& [shown, item] : items) {
            if (shown == picked) chosen = item;
        }
    }
    return chosen;  // the popup is gone
}

}  // namespace motor::panel
