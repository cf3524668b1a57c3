#include "program.h"

#include <QApplication>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>

#include "command_line.h"
#include "key_repeat.h"
#include "platform_choice.h"
#include "port_paths.h"
#include "qt_window_system.h"
#include "quit_signals.h"
#include "start_up.h"
#include "trace_file.h"

namespace motor::panel {
namespace {

// The window system cannot be reached (no display, for one): say so and end with -1.
void fatal_start_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        std::cerr << message.toStdString() << '\n';
        return;
    }
    std::cerr << "motor-panel: cannot open the window: " << message.toStdString() << '\n';
    std::_Exit(-1);
}

QtMessageHandler qt_default_handler = nullptr;

// The Wayland platform's notice that the GL buffer integration is off is expected: it was
// turned off on purpose.
void quiet_buffer_integration_handler(QtMsgType type, const QMessageLogContext& context,
                                      const QString& message) {
    if (is_buffer_integration_notice(context.category ? context.category : "",
                                     message.toStdString())) {
        return;
    }
    if (qt_default_handler) qt_default_handler(type, context, message);
}

}  // namespace

int run_program(int argc, char** argv) {
#ifdef SIGPIPE
    // The trace's reader going away (motor-panel --trace | head) must not end the program: the
    // port would not be saved. A failed write is the trace's own business.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const CommandLine line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help) {
        std::cout << help_text();
        return 0;
    }
    if (line.version) {
        std::cout << version_text();
        return 0;
    }
    if (!line.unknown.empty()) {
        std::cerr << "motor-panel: unknown option " << line.unknown.front()
                  << "\nTry 'motor-panel --help'.\n";
        return 2;
    }
    // Before the working directory changes: a relative port directory means where it was
    // started, as in motorctl and motor-sim.
    anchor_port_environment();
    // Opened before the working directory changes, so a relative FILE is where the user meant.
    std::unique_ptr<TraceFile> trace;
    if (line.trace) {
        std::string error;
        trace = TraceFile::open(*line.trace, error);
        if (!trace) {
            std::cerr << "motor-panel: " << error << '\n';
            return 2;
        }
    }

    apply_platform_choice(std::span(argv, static_cast<std::size_t>(argc)));
    const QtMessageHandler previous = qInstallMessageHandler(fatal_start_handler);
    QApplication app(argc, argv);
    qt_default_handler = previous;
    qInstallMessageHandler(quiet_buffer_integration_handler);
    QApplication::setQuitOnLastWindowClosed(false);  // the tray keeps a hidden window alive
    // The desktop matches the window to its desktop entry by the application id: as the
    // window's class on X11 (the entry's StartupWMClass) and as its app id on Wayland.
    QApplication::setApplicationName(QStringLiteral(MOTOR_PANEL_APP_ID));
    QApplication::setDesktopFileName(QStringLiteral(MOTOR_PANEL_APP_ID));
    request_detectable_auto_repeat();

    QtWindowSystem window_system;
    window_system.set_tray_theme_icon_name(QStringLiteral(MOTOR_PANEL_TRAY_ICON_NAME));
    std::unique_ptr<QuitSignals> quit_signals;
    StartOptions options;
    options.program_dir = QCoreApplication::applicationDirPath().toStdString();
    options.trace = trace ? &trace->writer() : nullptr;
    options.running = [&quit_signals](Panel& panel) {
        quit_signals = std::make_unique<QuitSignals>([&panel] { panel.exit_program(); });
    };
    return run_panel(window_system, options);
}

}  // namespace motor::panel
