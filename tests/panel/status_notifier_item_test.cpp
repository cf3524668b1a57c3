// The tray icon as a StatusNotifierItem on a private session bus, with a stand-in for the tray
// host's watcher that comes, goes and comes back: the registrations, the properties a host
// reads, and the host's clicks with their positions.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

// moc cannot read the UTF-8 identifiers of the core's headers, and needs none of them.
#ifndef Q_MOC_RUN
#include "status_notifier_item.h"
#include "tray.h"
#include "tray_icon_image.h"
#endif

namespace motor::panel {
namespace {

const QString watcher_name = QStringLiteral("org.kde.StatusNotifierWatcher");

// Takes the registrations as a tray host's watcher does: who asked, with which service.
class StandInWatcher final : public QDBusVirtualObject {
  public:
    QStringList registered;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("RegisterStatusNotifierItem")) return false;
        registered << message.arguments().value(0).toString();
        connection.send(message.createReply());
        return true;
    }
};

struct Click {
    StatusNotifierItem::Click kind;
    QPoint at;
};

}  // namespace

class StatusNotifierItemTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();

    void registers_with_every_watcher_that_appears();
    void gives_the_host_the_picture_and_the_tip();
    void host_clicks_arrive_with_their_positions();

  private:
    QDBusConnection connect_as(const QString& name);
    // The stand-in watcher takes its name on the bus, or gives it up.
    void watcher_up(bool up);
    QVariant item_property(const QString& name);

    QProcess bus_;
    QString address_;
    std::unique_ptr<StandInWatcher> watcher_;
    std::unique_ptr<StatusNotifierItem> item_;
    int shown_changes_ = 0;
    std::vector<Click> clicks_;
};

QDBusConnection StatusNotifierItemTest::connect_as(const QString& name) {
    return QDBusConnection::connectToBus(address_, name);
}

void StatusNotifierItemTest::initTestCase() {
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    QVERIFY(bus_.waitForStarted());
    QTRY_VERIFY(bus_.canReadLine());
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    QVERIFY(connect_as(QStringLiteral("item")).isConnected());

    watcher_ = std::make_unique<StandInWatcher>();
    QVERIFY(connect_as(QStringLiteral("watcher"))
                .registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), watcher_.get()));

    StatusNotifierItem::Callbacks callbacks;
    callbacks.shown_changed = [this] { ++shown_changes_; };
    callbacks.clicked = [this](StatusNotifierItem::Click kind, QPoint at) {
        clicks_.push_back({kind, at});
    };
    item_ = std::make_unique<StatusNotifierItem>(connect_as(QStringLiteral("item")),
                                                 QStringLiteral("test-panel"), callbacks);
    const QImage image =
        QImage::fromData(tray_icon_image.data(), static_cast<int>(tray_icon_image.size()), "ICO");
    item_->set_picture(QString(), image);
    item_->set_tip(QStringLiteral("电机增量控制程序"));
}

void StatusNotifierItemTest::cleanupTestCase() {
    item_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("item"));
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    bus_.terminate();
    bus_.waitForFinished();
}

void StatusNotifierItemTest::watcher_up(bool up) {
    QDBusConnection watcher = connect_as(QStringLiteral("watcher"));
    if (up) {
        QVERIFY(watcher.registerService(watcher_name));
    } else {
        QVERIFY(watcher.unregisterService(watcher_name));
    }
}

QVariant StatusNotifierItemTest::item_property(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        connect_as(QStringLiteral("item")).baseService(), QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = connect_as(QStringLiteral("watcher")).call(get, QDBus::BlockWithGui);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Not shown before any tray host; registered with the first watcher that appears, dropped when
// it goes, and registered again with the next one.
void StatusNotifierItemTest::registers_with_every_watcher_that_appears() {
    item_->show();
    QTest::qWait(100);  // the failed registration, had it been taken for a success
    QVERIFY(!item_->shown());
    QCOMPARE(shown_changes_, 0);

    const QString service = connect_as(QStringLiteral("item")).baseService();
    watcher_up(true);
    QTRY_VERIFY(item_->shown());
    QCOMPARE(watcher_->registered, QStringList{service});
    QCOMPARE(shown_changes_, 1);

    watcher_up(false);
    QTRY_VERIFY(!item_->shown());
    QCOMPARE(shown_changes_, 2);

    watcher_up(true);
    QTRY_VERIFY(item_->shown());
    QCOMPARE(watcher_->registered, (QStringList{service, service}));
    QCOMPARE(shown_changes_, 3);
}

// The pictures are ARGB in network byte order, 16 × 16 and twice that: the icon's green
// triangles on transparency; the tooltip's title is the tip.
void StatusNotifierItemTest::gives_the_host_the_picture_and_the_tip() {
    QCOMPARE(item_property(QStringLiteral("Id")).toString(), QStringLiteral("test-panel"));
    QCOMPARE(item_property(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    QCOMPARE(item_property(QStringLiteral("Title")).toString(), QStringLiteral("电机增量控制程序"));
    QCOMPARE(item_property(QStringLiteral("ItemIsMenu")).toBool(), false);

    const QDBusArgument pixmaps =
        item_property(QStringLiteral("IconPixmap")).value<QDBusArgument>();
    QCOMPARE(pixmaps.currentSignature(), QStringLiteral("a(iiay)"));
    std::vector<std::tuple<int, int, QByteArray>> pictures;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0, height = 0;
        QByteArray argb;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> argb;
        pixmaps.endStructure();
        pictures.emplace_back(width, height, argb);
    }
    pixmaps.endArray();
    QCOMPARE(pictures.size(), 2u);
    const auto& [width, height, argb] = pictures[0];
    QCOMPARE(width, 16);
    QCOMPARE(height, 16);
    QCOMPARE(argb.size(), 16 * 16 * 4);
    const auto pixel = [&argb](int x, int y) { return argb.mid((y * 16 + x) * 4, 4); };
    QCOMPARE(pixel(1, 8), QByteArray::fromHex("ff00ff00"));  // in the left triangle
    QCOMPARE(pixel(9, 8), QByteArray::fromHex("ff00ff00"));  // in the right one
    QCOMPARE(pixel(0, 0).at(0), '\0');                       // transparent
    QCOMPARE(std::get<0>(pictures[1]), 32);

    const QDBusArgument tip = item_property(QStringLiteral("ToolTip")).value<QDBusArgument>();
    QCOMPARE(tip.currentSignature(), QStringLiteral("(sa(iiay)ss)"));
    QString icon_name, title, text;
    tip.beginStructure();
    tip >> icon_name;
    tip.beginArray();
    while (!tip.atEnd()) {
        int w = 0, h = 0;
        QByteArray bytes;
        tip.beginStructure();
        tip >> w >> h >> bytes;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    QCOMPARE(title, QStringLiteral("电机增量控制程序"));
}

// The host's calls are answered at once (here the caller, in this process, lets the answer
// through while it waits); the click follows on the event loop, with the host's position.
void StatusNotifierItemTest::host_clicks_arrive_with_their_positions() {
    const QString service = connect_as(QStringLiteral("item")).baseService();
    const auto call = [&](const char* method, int x, int y) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(method));
        m << x << y;
        return connect_as(QStringLiteral("watcher")).call(m, QDBus::BlockWithGui).type() ==
               QDBusMessage::ReplyMessage;
    };
    clicks_.clear();
    QVERIFY(call("ContextMenu", 1270, 790));
    QVERIFY(call("Activate", 3, 4));
    QVERIFY(call("SecondaryActivate", 5, 6));
    QTRY_COMPARE(clicks_.size(), 3u);
    QCOMPARE(clicks_[0].kind, StatusNotifierItem::Click::context_menu);
    QCOMPARE(clicks_[0].at, QPoint(1270, 790));
    QCOMPARE(clicks_[1].kind, StatusNotifierItem::Click::activate);
    QCOMPARE(clicks_[1].at, QPoint(3, 4));
    QCOMPARE(clicks_[2].kind, StatusNotifierItem::Click::secondary_activate);

    item_->hide();  // off the bus: a host's call finds nothing
    QVERIFY(!call("Activate", 0, 0));
}

}  // namespace motor::panel

QTEST_GUILESS_MAIN(motor::panel::StatusNotifierItemTest)
#include "status_notifier_item_test.moc"
