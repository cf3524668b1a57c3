// The Qt front end's own parts of the running program, headless: the tray's notifications,
// popup and pictures, the session ending and the quit signals.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>

// moc cannot read the UTF-8 identifiers of the core's headers, and needs none of them.
#ifndef Q_MOC_RUN
#include "panel.h"
#include "qt_window_system.h"
#include "quit_signals.h"
#include "saved_port_file.h"
#include "tray.h"
#include "tray_icon_image.h"
#endif

Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)
Q_DECLARE_METATYPE(std::vector<motor::panel::TrayEvent>)

namespace motor::panel {
namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void tray_notifications_become_tray_events_data();
    void tray_notifications_become_tray_events();
    void tray_menu_has_its_top_right_corner_above_left_of_the_pointer();
    void tray_icon_image_shows_two_green_triangles();
    void installed_status_icon_is_the_tray_icon_image();
    void tray_picture_comes_from_the_icon_theme_where_it_has_one();
    void the_session_ending_runs_exit_program_data();
    void the_session_ending_runs_exit_program();
    void a_quit_signal_runs_the_handler_once_on_the_event_thread();
    void quit_signals_that_cannot_be_watched_are_reported();

  private:
    std::unique_ptr<QTemporaryDir> dir;
    std::filesystem::path saved_file;
    std::unique_ptr<PanelState> state;
    std::unique_ptr<QtWindowSystem> system;
    std::unique_ptr<Panel> program;
};

void ProgramTest::init() {
    dir = std::make_unique<QTemporaryDir>();
    qputenv("MOTOR_PANEL_PORT_DIR", (dir->path() + "/ports").toUtf8());  // no port exists
    saved_file = std::filesystem::path(dir->path().toStdString()) / saved_port_file_name;
    state = init_globals();
    system = std::make_unique<QtWindowSystem>();
    program = std::make_unique<Panel>(*state, *system, saved_file);
}

void ProgramTest::cleanup() {
    program.reset();
    system.reset();
    state.reset();
    dir.reset();
}

void ProgramTest::tray_notifications_become_tray_events_data() {
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<std::vector<TrayEvent>>("events");
    QTest::newRow("left click") << QSystemTrayIcon::Trigger << std::vector{TRAY_LEFT_RELEASE};
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick
                                  << std::vector{TRAY_LEFT_DOUBLE_CLICK, TRAY_LEFT_RELEASE};
    QTest::newRow("right click") << QSystemTrayIcon::Context << std::vector{TRAY_RIGHT_RELEASE};
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << std::vector<TrayEvent>{};
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << std::vector<TrayEvent>{};
}

void ProgramTest::tray_notifications_become_tray_events() {
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(std::vector<TrayEvent>, events);
    QVERIFY(tray_events_for(reason) == events);
}

void ProgramTest::tray_menu_has_its_top_right_corner_above_left_of_the_pointer() {
    QCOMPARE(tray_menu_top_left(QPoint(500, 400), QSize(120, 80)), QPoint(375, 395));
}

void ProgramTest::tray_icon_image_shows_two_green_triangles() {
    QCOMPARE(tray_icon_image.size(), std::size_t{318});
    QCOMPARE(int(tray_icon_image[6]), 16);  // width
    QCOMPARE(int(tray_icon_image[8]), 16);  // colours
    QCOMPARE(int(tray_icon_image[12]), 4);  // bits per pixel
    // The palette's entry 10 is pure green (blue, green, red, 0).
    const std::size_t green_entry = 6 + 16 + 40 + 10 * 4;
    QCOMPARE(int(tray_icon_image[green_entry + 1]), 255);
    QCOMPARE(int(tray_icon_image[green_entry]) + int(tray_icon_image[green_entry + 2]), 0);

    const QImage image =
        QImage::fromData(tray_icon_image.data(), int(tray_icon_image.size()), "ICO");
    QCOMPARE(image.size(), QSize(16, 16));
    // The rows as described: 1 pixel wide in rows 3 and 13, 6 in row 8, columns from 1 and 9.
    const int widths[16] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, 0};
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const int c = column >= 8 ? column - 8 : column;
            const bool green = c >= 1 && c <= widths[row];
            const QColor pixel = image.pixelColor(column, row);
            if (green) {
                QCOMPARE(pixel, QColor(0, 255, 0));
            } else {
                QVERIFY2(pixel.alpha() == 0,
                         qPrintable(QString("row %1 column %2").arg(row).arg(column)));
            }
        }
    }
}

// The PNG the icon theme gets at 16 px, drawn from its SVG, shows the same pixels.
void ProgramTest::installed_status_icon_is_the_tray_icon_image() {
    const QImage built_in =
        QImage::fromData(tray_icon_image.data(), int(tray_icon_image.size()), "ICO")
            .convertToFormat(QImage::Format_ARGB32);
    const QImage installed = QImage(QString::fromUtf8(MOTOR_PANEL_TRAY_STATUS_PNG))
                                 .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(installed.size(), built_in.size());
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const QColor a = built_in.pixelColor(column, row),
                         b = installed.pixelColor(column, row);
            QVERIFY2(a.alpha() == 0 ? b.alpha() == 0 : a == b,
                     qPrintable(QString("row %1 column %2").arg(row).arg(column)));
        }
    }
}

// An installed program's theme has the status icon; a program run from its build has none
// and shows the built-in image.
void ProgramTest::tray_picture_comes_from_the_icon_theme_where_it_has_one() {
    const QStringList search_paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    const QString themes = dir->path() + "/icons";
    QVERIFY(QDir().mkpath(themes + "/hicolor/16x16/status"));
    {
        QFile index(themes + "/hicolor/index.theme");
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(
            "[Icon Theme]\nName=Hicolor\nDirectories=16x16/status\n\n"
            "[16x16/status]\nSize=16\nContext=Status\nType=Fixed\n");
    }
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(themes + "/hicolor/16x16/status/motor-panel-test-tray.png"));
    QIcon::setThemeSearchPaths({themes});
    QIcon::setThemeName("hicolor");

    const QImage themed =
        tray_picture(tray_icon_image, "motor-panel-test-tray").pixmap(16).toImage();
    const QImage missing =
        tray_picture(tray_icon_image, "motor-panel-no-such-icon").pixmap(16).toImage();
    const QImage unnamed = tray_picture(tray_icon_image, "").pixmap(16).toImage();
    QIcon::setThemeSearchPaths(search_paths);
    QIcon::setThemeName(theme);

    QCOMPARE(themed.pixelColor(0, 0), QColor(Qt::red));
    for (const QImage& image : {missing, unnamed}) {
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(1, 3), QColor(0, 255, 0));
    }
}

void ProgramTest::the_session_ending_runs_exit_program_data() {
    QTest::addColumn<bool>("hidden");
    QTest::newRow("shown") << false;  // Qt asks a shown window to close first
    QTest::newRow("hidden") << true;  // a hidden one is not asked
}

// The session manager's "die" reaches a Qt program as a Quit event while its event loop runs.
void ProgramTest::the_session_ending_runs_exit_program() {
    QFETCH(bool, hidden);
    QVERIFY(program->start());
    QPointer<MainWindow> window = system->window();
    program->port_selection().select_next_port();  // COM2, chosen during the run
    if (hidden) window->hide();
    QTimer::singleShot(0, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!system->tray().has_icon());  // exit_program ran: the icon went first
    QVERIFY(window.isNull());
    QCOMPARE(read_file(saved_file), std::string("2"));
}

void ProgramTest::a_quit_signal_runs_the_handler_once_on_the_event_thread() {
    int calls = 0;
    const QuitSignals quit_signals([&calls] {
        QCOMPARE(QThread::currentThread(), qApp->thread());
        ++calls;
    });
    std::raise(SIGTERM);
    QCOMPARE(calls, 0);  // nothing runs inside the signal handler
    QTRY_COMPARE(calls, 1);
    std::raise(SIGHUP);
    std::raise(SIGINT);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

// Without a descriptor left for its socket pair, the signals would end the program without
// saving: it says so.
void ProgramTest::quit_signals_that_cannot_be_watched_are_reported() {
    rlimit kept{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &kept), 0);
    const int lowest_free = ::dup(0);
    QVERIFY(lowest_free >= 0);
    ::close(lowest_free);
    std::ostringstream said;
    std::streambuf* const cerr_was = std::cerr.rdbuf(said.rdbuf());
    rlimit none_left = kept;
    none_left.rlim_cur = static_cast<rlim_t>(lowest_free);
    ::setrlimit(RLIMIT_NOFILE, &none_left);
    {
        const QuitSignals quit_signals([] {});
    }
    ::setrlimit(RLIMIT_NOFILE, &kept);
    std::cerr.rdbuf(cerr_was);
    QVERIFY2(said.str().starts_with("motor-panel: SIGTERM, SIGHUP and SIGINT will end the program"),
             said.str().c_str());
}

}  // namespace motor::panel

QTEST_MAIN(motor::panel::ProgramTest)
#include "program_test.moc"
