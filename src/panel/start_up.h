#pragma once
// The order of start-up and shutdown, the same on every front end. The front end first does
// what only it can (its application object, the command line), then hands over here.

#include <filesystem>
#include <functional>

#include "panel.h"
#include "trace_writer.h"
#include "window_system.h"

namespace motor::panel {

struct StartOptions {
    // The directory of the program's own file: the working directory from the first step on,
    // where the saved port file lies when it is writable.
    std::filesystem::path program_dir;
    TraceWriter* trace = nullptr;  // --trace: the link's traffic and the port's outcomes
    // Called once the window is shown, before the event loop runs (requests to end from
    // outside the window system hook in here: they call exit_program).
    std::function<void(Panel&)> running;
};

// The working directory, the global state and its release at the normal end, the window built
// and shown, the event loop, the end. Returns the exit code 0 when the event loop has ended.
// When the window cannot be built, tells the user and ends the process at once with -1.
int run_panel(WindowSystem& window, const StartOptions& options);

}  // namespace motor::panel
