/*
 * Serves the tray icon as an object on a D-Bus connection and keeps it registered with the tray
 * watcher. show() registers the object and watches the watcher's service name; each time that
 * service gets a new owner the item asks to be registered again, and when it loses its owner the
 * item counts as not shown. Hosts read the picture and tip through Properties Get or GetAll, both
 * answered by property(). set_picture and set_tip send NewIcon, NewTitle and NewToolTip while the
 * item is on the bus. Clicks are acknowledged at once and passed to the clicked callback on a
 * later turn of the event loop.
 */
#include "status_notifier_item.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QList>
#include <QTimer>
#include <QVariantMap>

namespace motor::panel {

// A picture as the protocol carries it: ARGB32, each pixel's bytes in network order.
struct IconPixmap {
    // Dimensions in pixels; argb holds width × height × 4 bytes, so a 16 by 16 picture carries
    // 1024.
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using IconPixmaps = QList<IconPixmap>;

// The tooltip: a theme icon name, pictures, a title and a text.
struct ToolTip {
    // The protocol's tooltip icon name and text are not kept: they are written as empty strings
    // and dropped when read back.
    IconPixmaps pixmaps;
    QString title;
};

}  // namespace motor::panel

// Declared so these types can travel in a QVariant; register_types adds their D-Bus marshalling.
Q_DECLARE_METATYPE(motor::panel::IconPixmap)
Q_DECLARE_METATYPE(motor::panel::IconPixmaps)
Q_DECLARE_METATYPE(motor::panel::ToolTip)

namespace motor::panel {

// Written as the structure (iiay) that introspect() declares for the pixmap properties, so the
// order must stay width, height, bytes.
QDBusArgument& operator<<(QDBusArgument& out, const IconPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, IconPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

// Written as (sa(iiay)ss): an empty icon name, the pictures, the title and an empty text.
QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& tip) {
    out.beginStructure();
    out << QString() << tip.pixmaps << tip.title << QString();
    out.endStructure();
    return out;
}

// The icon name and text are read only to keep the structure's fields in step, then dropped.
const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& tip) {
    QString icon_name, text;
    in.beginStructure();
    in >> icon_name >> tip.pixmaps >> tip.title >> text;
    in.endStructure();
    return in;
}

namespace {

constexpr char item_interface[] = "org.kde.StatusNotifierItem";
constexpr char item_path[] = "/StatusNotifierItem";
constexpr char watcher_service[] = "org.kde.StatusNotifierWatcher";
constexpr char watcher_path[] = "/StatusNotifierWatcher";
constexpr char properties_interface[] = "org.freedesktop.DBus.Properties";

// Converting to ARGB32 first makes pixel() give one QRgb per pixel whatever the source format. Its
// bytes are then written highest first, so a pixel 0x80FF0000 becomes 0x80, 0xFF, 0x00, 0x00, with
// alpha leading.
IconPixmap pixmap_of(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    IconPixmap pixmap{argb.width(), argb.height(), {}};
    pixmap.argb.reserve(argb.width() * argb.height() * 4);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            for (int shift : {24, 16, 8, 0}) pixmap.argb.append(static_cast<char>(p >> shift));
        }
    }
    return pixmap;
}

// The image, and twice its size with square pixels for hosts that draw larger icons.
IconPixmaps pixmaps_of(const QImage& image) {
    // A null image, such as ICO data that did not decode, gives no pictures at all; otherwise
    // there are two entries, e.g. 16×16 and 32×32.
    if (image.isNull()) return {};
    return {pixmap_of(image), pixmap_of(image.scaled(image.size() * 2, Qt::IgnoreAspectRatio,
                                                     Qt::FastTransformation))};
}

void register_types() {
    // The static local runs the registrations once, on the first construction, before any property
    // holding these types is marshalled.
    static const bool registered = [] {
        qDBusRegisterMetaType<IconPixmap>();
        qDBusRegisterMetaType<IconPixmaps>();
        qDBusRegisterMetaType<ToolTip>();
        return true;
    }();
    (void)registered;
}

// The names GetAll reports, in this order; property() answers each of them, giving an empty string
// to those it holds no value for.
const char* const property_names[] = {
    "Category",
    "Id",
    "Title",
    "Status",
    "WindowId",
    "IconName",
    "IconPixmap",
    "OverlayIconName",
    "OverlayIconPixmap",
    "AttentionIconName",
    "AttentionIconPixmap",
    "AttentionMovieName",
    "IconThemePath",
    "ToolTip",
    "ItemIsMenu",
    "Menu",
};

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, Callbacks callbacks)
    : bus_(std::move(bus)), id_(std::move(id)), callbacks_(std::move(callbacks)) {
    register_types();
}

// The service watcher goes first, so no owner change can re-register the item during teardown;
// shown_changed is not called here.
StatusNotifierItem::~StatusNotifierItem() {
    watcher_.reset();
    if (on_bus_) bus_.unregisterObject(QString::fromLatin1(item_path));
}

void StatusNotifierItem::show() {
    // Does nothing when already on the bus or without a connection; if the object cannot be
    // registered, the item stays off the bus and a later call may try again.
    if (on_bus_ || !bus_.isConnected()) return;
    if (!bus_.registerVirtualObject(QString::fromLatin1(item_path), this)) return;
    on_bus_ = true;
    watcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(watcher_service), bus_,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& new_owner) {
                // An empty new owner means the watcher's service left the bus; the item stays
                // unshown until a new owner appears.
                if (new_owner.isEmpty()) {
                    set_registered(false);
                } else {
                    register_with_watcher();  // a tray host started, or came back
                }
            });
    register_with_watcher();
}

void StatusNotifierItem::hide() {
    if (!on_bus_) return;
    // The service watcher is dropped before unregistering, so a watcher appearing now cannot
    // register the item again; set_registered then reports the loss if the item had been shown.
    watcher_.reset();
    bus_.unregisterObject(QString::fromLatin1(item_path));
    on_bus_ = false;
    set_registered(false);
}

void StatusNotifierItem::register_with_watcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcher_service), QString::fromLatin1(watcher_path),
        QString::fromLatin1(watcher_service), QStringLiteral("RegisterStatusNotifierItem"));
    // The item is named to the watcher by this connection's unique name; the object it serves is
    // the one registered at item_path.
    call << bus_.baseService();
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                // The call watcher is parented to this item and freed once its reply has been
                // handled.
                finished->deleteLater();
                // Without a watcher the call fails at once; the next watcher is watched for.
                if (on_bus_) set_registered(!finished->isError());
            });
}

void StatusNotifierItem::set_registered(bool registered) {
    // Only a change reaches shown_changed, so repeated failed registrations while no watcher
    // exists report nothing.
    if (registered == registered_) return;
    registered_ = registered;
    if (callbacks_.shown_changed) callbacks_.shown_changed();
}

void StatusNotifierItem::set_picture(QString theme_icon_name, QImage image) {
    theme_icon_name_ = std::move(theme_icon_name);
    image_ = std::move(image);
    // Off the bus the signal is skipped; hosts read the stored picture when they query the
    // properties after show().
    emit_signal("NewIcon");
}

void StatusNotifierItem::set_tip(QString tip) {
    tip_ = std::move(tip);
    // Title and ToolTip are both built from tip_, so both signals go out.
    emit_signal("NewTitle");
    emit_signal("NewToolTip");
}

void StatusNotifierItem::emit_signal(const char* name) {
    if (!on_bus_) return;
    bus_.send(QDBusMessage::createSignal(QString::fromLatin1(item_path),
                                         QString::fromLatin1(item_interface),
                                         QString::fromLatin1(name)));
}

QVariant StatusNotifierItem::property(const QString& name) const {
    if (name == u"Category") return QStringLiteral("ApplicationStatus");
    if (name == u"Id") return id_;
    if (name == u"Title") return tip_;
    if (name == u"Status") return QStringLiteral("Active");
    if (name == u"WindowId") return 0;
    if (name == u"IconName") return theme_icon_name_;
    // The image is converted to pixel data on every read of this property or of ToolTip.
    if (name == u"IconPixmap") return QVariant::fromValue(pixmaps_of(image_));
    if (name == u"OverlayIconPixmap" || name == u"AttentionIconPixmap")
        return QVariant::fromValue(IconPixmaps{});
    if (name == u"ToolTip") return QVariant::fromValue(ToolTip{pixmaps_of(image_), tip_});
    if (name == u"ItemIsMenu") return false;
    // An object path that is not registered on this connection; no menu object is served from
    // here.
    if (name == u"Menu") return QVariant::fromValue(QDBusObjectPath("/NO_DBUSMENU"));
    for (const char* known : property_names) {
        if (name == QLatin1String(known)) return QString();  // the other names and paths
    }
    // Any other name gives an invalid QVariant, which handleMessage turns into an unhandled
    // message.
    return {};
}

bool StatusNotifierItem::handleMessage(const QDBusMessage& message,
                                       const QDBusConnection& connection) {
    const QString interface = message.interface();
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (interface == QLatin1String(properties_interface)) {
        // Get carries an interface name and a property name; only the second is looked at, so a
        // query under any interface gets the item's value.
        if (member == u"Get" && args.size() == 2) {
            const QVariant value = property(args[1].toString());
            if (!value.isValid()) return false;
            // Wrapping in QDBusVariant makes the reply carry the value as a variant.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        if (member == u"GetAll") {
            QVariantMap all;
            // GetAll also ignores its interface argument and answers every name in property_names.
            for (const char* name : property_names)
                all.insert(QLatin1String(name), property(QLatin1String(name)));
            connection.send(message.createReply(all));
            return true;
        }
        // Set and every other Properties member are left unhandled, so all properties are
        // read-only.
        return false;
    }
    // A message without an interface is taken as addressed to the item's own interface.
    if (!interface.isEmpty() && interface != QLatin1String(item_interface)) return false;
    // Activate, SecondaryActivate and ContextMenu carry x and y, so ContextMenu(1200, 30) gives at
    // = (1200, 30); any other argument count gives (0, 0).
    const bool with_position = args.size() == 2;
    const QPoint at = with_position ? QPoint(args[0].toInt(), args[1].toInt()) : QPoint();
    std::optional<Click> click;
    if (member == u"Activate") click = Click::activate;
    if (member == u"SecondaryActivate") click = Click::secondary_activate;
    if (member == u"ContextMenu") click = Click::context_menu;
    // Scroll gets an empty reply and reaches no callback; any other member is left unhandled.
    if (!click && member != u"Scroll") return false;
    connection.send(message.createReply());
    // Handled once the bus has its answer: the menu waits in an event loop of its own.
    if (click && callbacks_.clicked) {
        // The click and point are copied into the lambda because the message is gone by the time
        // it runs.
        QTimer::singleShot(0, this, [this, c = *click, at] { callbacks_.clicked(c, at); });
    }
    return true;
}

QString StatusNotifierItem::introspect(const QString&) const {
    // Must agree with property() and the marshalling above: IconPixmap is a(iiay) and ToolTip is
    // (sa(iiay)ss), just as operator<< writes them.
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierItem\">"
        "<property name=\"Category\" type=\"s\" access=\"read\"/>"
        "<property name=\"Id\" type=\"s\" access=\"read\"/>"
        "<property name=\"Title\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
        "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
        "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
        "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
        "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
        "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
        "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/>"
        "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
        "</interface>");
}

}  // namespace motor::panel
