#pragma once
// What the status and COM labels show beyond their captions: tooltips with the device COMn
// stands for (by its stable name when it has one) and, when the port is not open, why and how
// to put it right, with the link to make when an adapter is there that no port uses; the same
// reason as one line of the trace. The texts are composed in the serial layer; this only puts
// them up.

#include <string>

#include "main_window.h"
#include "trace_writer.h"

namespace motor::panel {

// After every start, loss and return of the port. `port_text` is the GBK text the labels show
// after "COM"; `trace` may be null (no --trace).
void show_port_details(MainWindow& window, const std::string& port_text, TraceWriter* trace);

}  // namespace motor::panel
