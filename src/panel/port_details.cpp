#include "port_details.h"

#include <QString>
#include <QWidget>

#include "gbk_text.h"
#include "port_failure.h"

namespace motor::panel {

void show_port_details(MainWindow& window, const std::string& port_text, TraceWriter* trace) {
    const SerialPort& port = window.serial_port();
    const std::string com = gbk_to_utf8(port_text);
    const std::string device = port.device_path();
    if (QWidget* status = window.controls().widget(Control::标签_端口选择)) {
        status->setToolTip(QString::fromUtf8(port_status_tip(com, device, port.failure())));
    }
    if (QWidget* label = window.controls().widget(Control::标签_COM)) {
        label->setToolTip(QString::fromUtf8(com_label_tip(com, device)));
    }
    if (trace) trace->note(port_trace_text(com, device, port.failure()));
}

}  // namespace motor::panel
