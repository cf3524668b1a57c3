#include "start_up.h"

#include <cstdlib>
#include <memory>
#include <system_error>

#include "saved_port_file.h"

namespace motor::panel {
namespace {

std::unique_ptr<PanelState> globals;

void release_globals() {
    globals.reset();
}

}  // namespace

int run_panel(WindowSystem& window, const StartOptions& options) {
    // The saved port file is named relative to the program's own directory.
    std::error_code ignored;
    std::filesystem::current_path(options.program_dir, ignored);
    globals = init_globals();
    std::atexit(release_globals);

    Panel panel(*globals, window, saved_port_file_path(options.program_dir));
    if (options.trace) {
        panel.set_link_observer(options.trace);
        panel.set_port_trace(options.trace);
    }
    if (!panel.start()) {
        window.show_start_error("The window cannot be built.");
        std::_Exit(-1);  // at once: no event loop, nothing released
    }
    if (options.running) options.running(panel);
    window.run_event_loop();
    return 0;
}

}  // namespace motor::panel
