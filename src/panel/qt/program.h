#pragma once
// The program on Qt: the command line, the application object, then the start-up and the event
// loop that every front end shares.

namespace motor::panel {

// The whole program: start-up, the event loop, the end. Returns the process's exit code.
int run_program(int argc, char** argv);

}  // namespace motor::panel
