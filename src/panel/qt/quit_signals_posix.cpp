#include "quit_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace motor::panel {
namespace {

constexpr std::array quit_signals = {SIGTERM, SIGHUP, SIGINT};

// The two ends of the socket pair: the handler writes to the first, the event loop reads the
// second. One set per process, as signal handlers are.
int wake_write_end = -1;
int wake_read_end = -1;

// Only async-signal-safe calls here: write, and errno put back as it was.
void on_signal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_write_end, &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> on_quit) : on_quit_(std::move(on_quit)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        std::cerr << "motor-panel: SIGTERM, SIGHUP and SIGINT will end the program without "
                     "saving the port: "
                  << std::strerror(errno) << '\n';
        return;
    }
    wake_write_end = ends[0];
    wake_read_end = ends[1];
    notifier_ = new QSocketNotifier(wake_read_end, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::on_signalled);

    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the event loop's own calls go on undisturbed
    for (const int sig : quit_signals) ::sigaction(sig, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    // The program is ending: a further request to end has nothing left to do, and must not
    // end it by the signal instead of its own exit status.
    for (const int sig : quit_signals) std::signal(sig, SIG_IGN);
    delete notifier_;
    ::close(wake_write_end);
    ::close(wake_read_end);
    wake_write_end = wake_read_end = -1;
}

void QuitSignals::on_signalled() {
    char bytes[16];
    while (::read(wake_read_end, bytes, sizeof bytes) > 0) {
    }
    if (quit_requested_) return;
    quit_requested_ = true;
    if (on_quit_) on_quit_();
}

}  // namespace motor::panel
