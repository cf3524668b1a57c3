// Ports on Linux: the port inventory of the serial facility, and links in the port directory.

#include <filesystem>
#include <string>
#include <system_error>

#include "entry_link.h"
#include "port_inventory.h"
#include "port_paths.h"
#include "result_output.h"
#include "shown_text.h"
#include "system_ports.h"

namespace motor::ctl {
namespace {

using cli::write_line;

namespace fs = std::filesystem;

// Puts a comma before every name but the first; an empty list gives "[]".
std::string json_names(const std::vector<fs::path>& names) {
    std::string list = "[";
    for (const fs::path& name : names) {
        if (list.size() > 1) list += ',';
        list += json_string(name.string());
    }
    return list + "]";
}

// `com` goes in raw, so the caller passes either digits or the literal null; the device path is
// quoted.
std::string json_port(const std::string& com, const fs::path& device,
                      const std::vector<fs::path>& by_id, bool present) {
    return "{\"com\":" + com + ",\"device\":" + json_string(device.string()) +
           ",\"by_id\":" + json_names(by_id) + ",\"present\":" + (present ? "true" : "false") + "}";
}

// "COM3" padded to the width of "COM255", or "-" for a device no number opens.
std::string com_column(const std::string& com) {
    std::string text = com;
    // Pads with spaces to seven characters, one more than "COM255", so the device column lines up;
    // "COM3" becomes "COM3" plus three spaces.
    text.resize(7, ' ');
    return text;
}

}  // namespace

// Writes present devices first, one line per COM number mapped to each, then the mappings whose
// target is absent. It always returns ok, even when there are no lines.
ExitCode list_ports(const CtlOptions& options, const Output& output) {
    const PortEnvironment env = port_environment();
    const InventoryPlaces places = InventoryPlaces::of_system(env);
    const PortInventory inventory = take_port_inventory(places);
    for (const PresentDevice& d : inventory.present) {
        std::vector<std::string> coms;
        for (const std::int32_t n : d.com_numbers) coms.push_back(std::to_string(n));
        // A device that no number opens still gets one line, and the empty string marks it.
        if (coms.empty()) coms.push_back({});
        for (const std::string& n : coms) {
            if (options.json) {
                // The empty marker becomes JSON null for "com".
                write_line(output.out, json_port(n.empty() ? "null" : n, d.device, d.by_id, true));
                continue;
            }
            std::string line = com_column(n.empty() ? "-" : "COM" + n) + d.device.string();
            for (const fs::path& name : d.by_id) line += "  " + name.string();
            // The link hint appears only when the inventory has a port directory.
            if (n.empty() && places.port_dir) {
                line += "  (no port number: motorctl link N " + d.stable_name().string() + ")";
            }
            write_line(output.out, line);
        }
    }
    for (const AbsentMapping& m : inventory.absent) {
        const std::string n = std::to_string(m.com_number);
        // An absent mapping has no by-id names and "present" false; the plain line names the entry
        // that leads nowhere.
        write_line(output.out, options.json
                                   ? json_port(n, m.target, {}, false)
                                   : com_column("COM" + n) + m.target.string() +
                                         "  (absent: " + m.entry.string() + " leads nowhere)");
    }
    std::fflush(output.out);
    return ExitCode::ok;
}

ExitCode link_port(const CtlOptions& options, const Output& output) {
    const auto dir = port_directory(port_environment());
    if (!dir) {
        std::fprintf(output.err, "motorctl: no port directory: set MOTOR_PANEL_PORT_DIR or HOME\n");
        return ExitCode::failure;
    }
    // The entry is "com" plus the number, so `link 3 DEVICE` writes <dir>/com3.
    const fs::path entry = *dir / ("com" + std::to_string(options.link_com));
    std::error_code ec;
    // The link is read from the port directory: a relative device would be taken from there.
    const fs::path device = fs::absolute(options.link_device, ec);
    // One error code covers both steps: directories are created only if the path resolved, and
    // either error is reported the same way.
    if (!ec) fs::create_directories(*dir, ec);
    if (ec) {
        std::fprintf(output.err, "motorctl: cannot link %s: %s\n",
                     cli::shown(entry.string()).c_str(), ec.message().c_str());
        return ExitCode::failure;
    }
    // An earlier link is replaced; anything else there stays, even one that appears meanwhile.
    const auto placed = cli::place_link(entry, device, [](const fs::path& displaced) {
        std::error_code ignored;
        return fs::is_symlink(fs::symlink_status(displaced, ignored));
    });
    using Outcome = cli::LinkPlacement::Outcome;
    if (placed.outcome == Outcome::refused) {
        std::fprintf(output.err, "motorctl: %s exists and is not a link; not replacing it\n",
                     cli::shown(entry.string()).c_str());
        // A refusal may carry the underlying error as an extra note.
        if (!placed.error.empty()) {
            std::fprintf(output.err, "motorctl: note: %s\n", cli::shown(placed.error).c_str());
        }
        return ExitCode::failure;
    }
    if (placed.outcome == Outcome::failed) {
        std::fprintf(output.err, "motorctl: %s\n", cli::shown(placed.error).c_str());
        return ExitCode::failure;
    }
    std::fprintf(output.out, "COM%d = %s (%s)\n", options.link_com,
                 cli::shown(device.string()).c_str(), cli::shown(entry.string()).c_str());
    // The link is still made to a device that is not there; the note is only a warning and the
    // exit stays ok.
    if (!fs::exists(device, ec)) {
        std::fprintf(output.err, "motorctl: note: %s does not exist now\n",
                     cli::shown(device.string()).c_str());
    }
    return ExitCode::ok;
}

}  // namespace motor::ctl
