// Ports on Windows: every COM number the system knows, with the device's name, whether it is
// plugged in and whether it is a Bluetooth link.

#include <cstdio>
#include <string>

#include "com_port_list.h"
#include "result_output.h"
#include "system_ports.h"

namespace motor::ctl {

ExitCode list_ports(const CtlOptions& options, const Output& output) {
    for (const ComPortDevice& port : list_com_ports()) {
        const std::string device = "\\\\.\\COM" + std::to_string(port.com_number);
        if (options.json) {
            std::fprintf(output.out,
                         "{\"com\":%d,\"device\":%s,\"name\":%s,\"bluetooth\":%s,\"by_id\":[],"
                         "\"present\":%s}\n",
                         static_cast<int>(port.com_number), json_string(device).c_str(),
                         json_string(port.name).c_str(), port.bluetooth ? "true" : "false",
                         port.present ? "true" : "false");
        } else {
            std::fprintf(output.out, "%s\n", port_list_line(port).c_str());
        }
    }
    std::fflush(output.out);
    return ExitCode::ok;
}

ExitCode link_port(const CtlOptions&, const Output& output) {
    std::fprintf(output.err, "motorctl: link is for Linux; Windows names its COM ports itself\n");
    return ExitCode::usage;
}

}  // namespace motor::ctl
