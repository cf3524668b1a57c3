/*
 * Sets the tooltips of a MainWindow's status and COM labels and adds one trace line, from texts
 * that port_failure composes. port_hints surveys the devices now present for the stable name of
 * the port's device and a link command. The window's SerialPort and the caller's GBK port text
 * feed all three outputs.
 */
#include "port_details.h"

#include <QString>
#include <QWidget>

#include "gbk_text.h"
#include "port_failure.h"
#include "port_inventory.h"

namespace motor::panel {

namespace {

// From the machine's present devices: the stable name of `device`, and for a port without a
// device the command that links an adapter nobody uses yet.
struct PortHints {
    std::string stable_name;
    std::string link_command;
};

PortHints port_hints(const SerialPort& port, const std::string& device) {
    const PortEnvironment env = port_environment();
    const PortInventory inventory = take_port_inventory(InventoryPlaces::of_system(env));
    PortHints hints;
    if (const PresentDevice* present = find_device(inventory, device)) {
        hints.stable_name = present->stable_name().string();
    }
    const auto dir = port_directory(env);
    const PresentDevice* adapter = unmapped_adapter(inventory);
    // The link command is filled in only when the port failed for want of a device and both a port
    // directory and an unmapped adapter were found; otherwise it stays empty.
    if (port.failure().kind == PortFailureKind::no_device && dir && adapter) {
        hints.link_command = motor::link_command(*adapter, port.com_number(), *dir);
    }
    return hints;
}

}  // namespace

void show_port_details(MainWindow& window, const std::string& port_text, TraceWriter* trace) {
    const SerialPort& port = window.serial_port();
    const std::string com = gbk_to_utf8(port_text);
    const std::string device = port.device_path();
    const PortHints hints = port_hints(port, device);
    // A label the window has no widget for is skipped, so its tooltip is not set.
    if (QWidget* status = window.controls().widget(Control::标签_端口选择)) {
        status->setToolTip(
            QString::fromUtf8(port_status_tip(com, device, port.failure(), hints.link_command)));
    }
    if (QWidget* label = window.controls().widget(Control::标签_COM)) {
        label->setToolTip(QString::fromUtf8(com_label_tip(com, device, hints.stable_name)));
    }
    // The trace is optional: a null writer means no trace line.
    if (trace) trace->note(port_trace_text(com, device, port.failure()));
}

}  // namespace motor::panel
