#pragma once
// The requests to end that come from outside the window system: SIGTERM (the system shutting
// down), SIGHUP (the terminal that started the program closing) and SIGINT (Ctrl+C there).
// Each is turned into one call of the handler on the event thread; the signal handler itself
// only writes a byte to a socket that the event loop watches.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace motor::panel {

class QuitSignals final : public QObject {
  public:
    // Installs the signal handlers; the first of the signals calls on_quit, later ones nothing.
    // When they cannot be installed, says so on standard error.
    explicit QuitSignals(std::function<void()> on_quit);
    // Ignores the signals from then on: the program is ending.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    void on_signalled();

    std::function<void()> on_quit_;
    QSocketNotifier* notifier_ = nullptr;
    bool quit_requested_ = false;
};

}  // namespace motor::panel
