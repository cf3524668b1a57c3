#include "quit_signals.h"

// This system ends a program through its window system only: nothing to watch.

namespace motor::panel {

QuitSignals::QuitSignals(std::function<void()> on_quit) : on_quit_(std::move(on_quit)) {}

QuitSignals::~QuitSignals() = default;

void QuitSignals::on_signalled() {}

}  // namespace motor::panel
