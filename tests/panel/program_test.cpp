// The running program headless: the creation handler, the tray's pieces, the way out.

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

#include <csignal>
#include <fstream>
#include <sstream>

// moc cannot read the UTF-8 identifiers of the core's headers, and needs none of them.
#ifndef Q_MOC_RUN
#include "gbk_text.h"
#include "program.h"
#include "quit_signals.h"
#include "pty_pair.h"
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
    void tray_tip_keeps_at_most_62_bytes();
    void tray_icon_image_shows_two_green_triangles();
    void installed_status_icon_is_the_tray_icon_image();
    void tray_picture_comes_from_the_icon_theme_where_it_has_one();
    void creation_handler_opens_the_saved_port_focuses_and_puts_up_the_icon();
    void exit_program_runs_again_inside_itself_safely();
    void minimising_without_a_tray_leaves_the_window_minimised();
    void the_session_ending_runs_exit_program_data();
    void the_session_ending_runs_exit_program();
    void a_quit_signal_runs_the_handler_once_on_the_event_thread();
    void port_tooltips_and_trace_name_the_device_and_the_reason_and_a_lost_port_comes_back();

  private:
    std::unique_ptr<QTemporaryDir> dir;
    std::filesystem::path saved_file;
    std::unique_ptr<PanelState> state;
    std::unique_ptr<Program> program;
};

void ProgramTest::init() {
    dir = std::make_unique<QTemporaryDir>();
    qputenv("MOTOR_PANEL_PORT_DIR", (dir->path() + "/ports").toUtf8());  // no port exists
    saved_file = std::filesystem::path(dir->path().toStdString()) / saved_port_file_name;
    state = init_globals();
    program = std::make_unique<Program>(*state, saved_file);
}

void ProgramTest::cleanup() {
    program.reset();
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

void ProgramTest::tray_tip_keeps_at_most_62_bytes() {
    const std::string tip = utf8_to_gbk("电机增量控制程序");
    QCOMPARE(tray_tip_bytes(tip), std::string_view(tip));
    std::string long_tip;
    for (int i = 0; i < 35; ++i) long_tip += utf8_to_gbk("电");
    QCOMPARE(tray_tip_bytes(long_tip).size(), std::size_t{62});
    const std::string odd = std::string(61, 'a') + utf8_to_gbk("电");
    QCOMPARE(tray_tip_bytes(odd).size(), std::size_t{61});  // never half a character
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

void ProgramTest::creation_handler_opens_the_saved_port_focuses_and_puts_up_the_icon() {
    std::ofstream(saved_file, std::ios::binary) << "abc";
    program->start();
    MainWindow* window = program->window();
    QVERIFY(window);
    QCOMPARE(state->reply_index, 1);
    QCOMPARE(window->ops().text(Control::标签_COM), std::string("COMabc"));
    QCOMPARE(gbk_to_utf8(window->ops().text(Control::标签_端口选择)),
             std::string("串口 abc 启动失败，请重新选择！"));
    QCOMPARE(program->port_selection()->port_number, 0);
    QVERIFY(program->tray().has_icon());
    QVERIFY(window->isVisible());
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("按钮_通读地址"));
}

void ProgramTest::exit_program_runs_again_inside_itself_safely() {
    program->start();
    QPointer<MainWindow> window = program->window();
    // A second close request waits in the queue when the first one handles pending events.
    QMetaObject::invokeMethod(
        program.get(), [this] { program->exit_program(); }, Qt::QueuedConnection);
    program->exit_program();
    QVERIFY(!program->tray().has_icon());
    QVERIFY(window.isNull() || !window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QCOMPARE(read_file(saved_file), std::string("1"));  // written once, at the destruction
    program->exit_program();                            // nothing left to remove or destroy
}

void ProgramTest::minimising_without_a_tray_leaves_the_window_minimised() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("a tray is available here");
    program->start();
    MainWindow* window = program->window();
    window->ops().set_window_state(MINIMISED);
    QTRY_VERIFY(window->isMinimized());
    QCoreApplication::processEvents();  // the size-change handler has acted
    QVERIFY(window->isVisible());       // not hidden into nowhere
    program->on_menu_chosen("窗口最小化");
    QCoreApplication::processEvents();
    QVERIFY(window->isVisible());
}

void ProgramTest::the_session_ending_runs_exit_program_data() {
    QTest::addColumn<bool>("hidden");
    QTest::newRow("shown") << false;  // Qt asks a shown window to close first
    QTest::newRow("hidden") << true;  // a hidden one is not asked
}

// The session manager's "die" reaches a Qt program as a Quit event while its event loop runs.
void ProgramTest::the_session_ending_runs_exit_program() {
    QFETCH(bool, hidden);
    program->start();
    QPointer<MainWindow> window = program->window();
    program->port_selection()->select_next_port();  // COM2, chosen during the run
    if (hidden) window->hide();
    QTimer::singleShot(0, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!program->tray().has_icon());  // exit_program ran: the icon went first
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

void ProgramTest::port_tooltips_and_trace_name_the_device_and_the_reason_and_a_lost_port_comes_back() {
    namespace fs = std::filesystem;
    const fs::path ports = dir->path().toStdString() + "/ports";
    std::ofstream(saved_file, std::ios::binary) << "abc";  // port 0, which opens COM1
    std::FILE* trace_file = std::tmpfile();
    QVERIFY(trace_file);
    TraceWriter trace(trace_file);
    program->set_port_trace(&trace);
    program->start();
    MainWindow* window = program->window();
    QWidget* status = window->controls().widget(Control::标签_端口选择);
    QWidget* com = window->controls().widget(Control::标签_COM);
    QCOMPARE(status->toolTip(), QString("COMabc 没有对应的设备"));
    QCOMPARE(com->toolTip(), QString("COMabc 没有对应的设备"));

    auto line = std::make_unique<testing::PtyPair>();
    fs::create_directories(ports);
    fs::create_symlink(line->slave_path(), ports / "com1");
    QTest::mousePress(window->controls().widget(Control::按钮_COM加), Qt::LeftButton);
    const QString device = QString::fromStdString(line->slave_path());
    QCOMPARE(status->toolTip(), "COM1 = " + device + "：已打开");
    QCOMPARE(com->toolTip(), "COM1 = " + device);

    line->close_master();  // the adapter is pulled, its name goes with it
    fs::remove(ports / "com1");
    QTRY_COMPARE(gbk_to_utf8(window->ops().text(Control::标签_端口选择)),
                 std::string("串口 1 启动失败，请重新选择！"));
    QCOMPARE(status->toolTip(), "COM1 = " + device + "：设备已断开，插回后将自动重新打开");

    const testing::PtyPair replacement;  // plugged back, found under the same entry
    fs::create_symlink(replacement.slave_path(), ports / "com1.new");
    fs::rename(ports / "com1.new", ports / "com1");
    QTRY_COMPARE(gbk_to_utf8(window->ops().text(Control::标签_端口选择)),
                 std::string("串口 1 启动成功！"));
    QCOMPARE(status->toolTip(),
             QString::fromStdString("COM1 = " + replacement.slave_path() + "：已打开"));

    std::rewind(trace_file);
    std::string traced;
    for (char buffer[512]; std::fgets(buffer, sizeof buffer, trace_file);) traced += buffer;
    std::fclose(trace_file);
    for (const std::string& expected :
         {std::string(" -- COMabc: no device for this port number\n"),
          " -- COM1 = " + line->slave_path() + ": started\n",
          " -- COM1: " + line->slave_path() + ": the device went away",
          " -- COM1 = " + replacement.slave_path() + ": started\n"}) {
        QVERIFY2(traced.find(expected) != std::string::npos, traced.c_str());
    }
}

}  // namespace motor::panel

QTEST_MAIN(motor::panel::ProgramTest)
#include "program_test.moc"
