// Stop signals on Windows: the console's control events, on the thread Windows runs the
// handler on; an event object stands for the POSIX signal pipe.

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "stop_signals.h"

namespace motor::cli {
namespace {

std::atomic<int> first_signal{0};
HANDLE stopped = nullptr;  // manual reset: stays set once a stop came

BOOL WINAPI on_console_event(DWORD event) {
    int signal = 0;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            signal = SIGINT;
            break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            signal = SIGTERM;
            break;
        default:
            return FALSE;
    }
    int none = 0;
    first_signal.compare_exchange_strong(none, signal);
    SetEvent(stopped);
    return TRUE;
}

}  // namespace

bool install_stop_signals(std::string& error) {
    if (stopped) return true;
    stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stopped || !SetConsoleCtrlHandler(on_console_event, TRUE)) {
        error = "cannot handle Ctrl-C: error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

int stop_signal_received() {
    return first_signal;
}

struct StopWatch::State {
    HANDLE quit = nullptr;
    std::thread thread;
};

StopWatch::StopWatch(std::function<void()> stop) : state_(std::make_unique<State>()) {
    state_->quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!state_->quit || !stopped) {
        std::fprintf(stderr, "cannot watch for Ctrl-C: error %lu\n", GetLastError());
        return;
    }
    state_->thread = std::thread([quit = state_->quit, stop = std::move(stop)] {
        const HANDLE events[] = {stopped, quit};
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) stop();
    });
}

StopWatch::~StopWatch() {
    if (state_->thread.joinable()) {
        SetEvent(state_->quit);
        state_->thread.join();
    }
    if (state_->quit) CloseHandle(state_->quit);
}

std::istream& standard_input_until_stopped() {
    // A console read ends by itself at Ctrl-C.
    return std::cin;
}

void end_by_signal(int) {
    std::fflush(nullptr);
    // What a program stopped by Ctrl-C ends with on Windows.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace motor::cli
