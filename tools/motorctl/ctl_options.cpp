/*
 * Turns motorctl's arguments into CtlOptions. parse_command_line applies the "--" options from one
 * shared table, reads the remaining words as the action (command, batch "-", ports, link), then
 * checks the port choice. Each step runs only if the previous one left no error. parse_batch_line
 * starts from the command-line options, splits the line on whitespace and admits only the
 * per-command options before reading COMMAND [VALUE]. help_text builds the usage text from the
 * same option table and command list.
 */
#include "ctl_options.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "command_words.h"
#include "option_table.h"
#include "shown_text.h"
#include "wrapped_text.h"

namespace motor::ctl {
namespace {

// Only ASCII hex digits, either case.
bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One to six hex digits, padded with leading zeros as the panel pads its address box.
std::optional<AddressBytes> parse_address(std::string_view text) {
    // Rejects empty text, more than six characters, or any non-hex character. Otherwise it pads to
    // six digits: "1" becomes "000001" and "10203" becomes "010203".
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), is_hex_digit))
        return std::nullopt;
    const std::string padded = std::string(6 - text.size(), '0') + std::string(text);
    return address_bytes_from_text(padded);
}

using OptionRow = cli::OptionRow<CtlOptions>;
using cli::flag_setter;
using cli::parse_integer;
using cli::quoted;
using cli::wrapped;

// Fixes the option type to CtlOptions so the table rows below stay short.
cli::Setter<CtlOptions> integer_setter(long low, long high,
                                       std::function<void(CtlOptions&, long)> store) {
    return cli::integer_setter<CtlOptions>(low, high, std::move(store));
}

// The options a batch line may carry: those of one command.
constexpr std::string_view per_command_options[] = {"address", "timeout", "retries"};

// Built once on the first call. The same rows drive both parsing and options_help.
const std::vector<OptionRow>& option_table() {
    static const std::vector<OptionRow> table = {
        {"port", "N",
         "the port COMn (1 to 255), as motor-panel maps it: on Linux the entry comN of the port "
         "directory, on Windows \\\\.\\COMn",
         integer_setter(
             1, 255,
             [](CtlOptions& o, long v) { o.line.com_number = static_cast<std::int32_t>(v); })},
        {"device", "PATH", "the serial device itself, instead of --port",
         [](CtlOptions& o, std::string_view text) -> std::string {
             // An empty --device= is rejected here, which lets check_line_choice treat an empty
             // device as "not given".
             if (text.empty()) return "expects the path of a device";
             o.line.device = std::string(text);
             return {};
         }},
        {"address", "HEX",
         "the motor's address: one to six hex digits, padded with leading zeros (default "
         "010203); read-address always goes to 000000",
         [](CtlOptions& o, std::string_view text) -> std::string {
             // Stored for every command, but command_frame ignores it for read-address.
             const auto address = parse_address(text);
             if (!address) return "expects one to six hex digits, as in 010203";
             o.request.address = *address;
             return {};
         }},
        {"timeout", "MS",
         "how long to wait for a reply, in milliseconds (1 to 600000; default 300)",
         integer_setter(
             1, 600000,
             [](CtlOptions& o, long v) { o.exchange.timeout = std::chrono::milliseconds(v); })},
        {"retries", "N",
         "send the frame again up to N times (0 to 100; default 0) while no valid reply came; "
         "never after a valid reply",
         integer_setter(0, 100,
                        [](CtlOptions& o, long v) { o.exchange.retries = static_cast<int>(v); })},
        {"json", "", "write each result as one JSON object per line",
         flag_setter<CtlOptions>([](CtlOptions& o) { o.json = true; })},
        {"trace", "",
         "write every frame sent and received to standard error, as motor-panel "
         "--trace does",
         flag_setter<CtlOptions>([](CtlOptions& o) { o.trace = true; })},
        {"dry-run", "", "print the frame and send nothing (no port needed)",
         flag_setter<CtlOptions>([](CtlOptions& o) { o.dry_run = true; })},
        {"help", "", "show this help and exit",
         flag_setter<CtlOptions>([](CtlOptions& o) { o.action = CtlOptions::Action::help; })},
        {"version", "", "show the version and exit",
         flag_setter<CtlOptions>([](CtlOptions& o) { o.action = CtlOptions::Action::version; })},
    };
    return table;
}

// Applies the options among `args` and returns the other words in order; `error` is set when
// something is wrong.
std::vector<std::string> apply_options(const std::vector<std::string>& args, bool batch_line,
                                       CtlOptions& options, std::string& error) {
    // Outside a batch line, admit stays empty. On a batch line, any option outside
    // per_command_options is refused, e.g. "--json belongs on the command line, not on a batch
    // line".
    cli::AdmitOption admit;
    if (batch_line) {
        admit = [](std::string_view name) -> std::string {
            if (std::find(std::begin(per_command_options), std::end(per_command_options), name) !=
                std::end(per_command_options))
                return {};
            return "--" + std::string(name) + " belongs on the command line, not on a batch line";
        };
    }
    return cli::apply_options<CtlOptions>(args, option_table(), options, error, admit);
}

// COMMAND [VALUE] into the request; an error text when they are wrong.
std::string take_command(const std::vector<std::string>& words, CtlOptions& options) {
    // Callers ensure words is not empty: take_words and parse_batch_line both check before
    // calling.
    const auto code = command_from_word(words[0]);
    if (!code) return "unknown command " + quoted(words[0]) + " (see motorctl --help)";
    options.request.code = *code;
    // Only COMMAND and one VALUE are allowed, so a third word is an error.
    if (words.size() > 2) return cli::unexpected_argument(words[2]) + " after the value";
    // Without a value, the value already in the request stays: 50 by default, or whatever the
    // batch defaults carry.
    if (words.size() == 2) {
        // "256", "-1" and "0x10" all fail this range check.
        const auto value = parse_integer(words[1], 0, 255);
        if (!value)
            return "the value must be a whole number from 0 to 255, not " + quoted(words[1]);
        options.request.value = static_cast<std::uint8_t>(*value);
    }
    return {};
}

std::string take_words(const std::vector<std::string>& words, CtlOptions& options) {
    using Action = CtlOptions::Action;
    // --help or --version ignores the remaining words, so "motorctl --help foo" is not an error.
    // check_line_choice then asks for no port, since neither action sends.
    if (options.action == Action::help || options.action == Action::version) return {};
    if (words.empty()) return "no command given";
    const std::string& first = words[0];
    // Neither "-" nor "ports" takes further words.
    if (first == "-" || first == "ports") {
        if (words.size() > 1) return cli::unexpected_argument(words[1]);
        options.action = first == "-" ? Action::batch : Action::ports;
        return {};
    }
    if (first == "link") {
        // link needs exactly N and DEVICE after it. An empty DEVICE (a "" argument) is refused
        // below.
        if (words.size() != 3) return "link expects a port number and a device: link N DEVICE";
        const auto n = parse_integer(words[1], 1, 255);
        if (!n) return "link expects a port number from 1 to 255, not " + quoted(words[1]);
        if (words[2].empty()) return "link expects the path of a device, not ''";
        options.action = Action::link;
        options.link_com = static_cast<std::int32_t>(*n);
        options.link_device = words[2];
        return {};
    }
    // Any other first word is taken as a command word.
    options.action = Action::command;
    return take_command(words, options);
}

std::string check_line_choice(const CtlOptions& options) {
    using Action = CtlOptions::Action;
    // Only command and batch send frames; ports and link do not need a port.
    const bool sends = options.action == Action::command || options.action == Action::batch;
    // Giving both is an error even with --dry-run.
    if (options.line.com_number && !options.line.device.empty())
        return "--port and --device exclude each other";
    // A dry run builds its frame without a port, so only a real send needs one.
    if (sends && !options.dry_run && !options.line.com_number && options.line.device.empty())
        return "which port? give --port N or --device PATH";
    return {};
}

}  // namespace

ParsedCtl parse_command_line(const std::vector<std::string>& args) {
    ParsedCtl parsed;
    const std::vector<std::string> words = apply_options(args, false, parsed.options, parsed.error);
    if (parsed.error.empty()) parsed.error = take_words(words, parsed.options);
    if (parsed.error.empty()) parsed.error = check_line_choice(parsed.options);
    return parsed;
}

ParsedCtl parse_batch_line(std::string_view line, const CtlOptions& defaults) {
    // Starts from a copy of the defaults, so --json, --trace, the port choice and the dry-run flag
    // carry over to every line.
    ParsedCtl parsed{defaults, {}};
    std::vector<std::string> args;
    std::istringstream in{std::string(line)};
    // Splits on whitespace only: there is no quoting, so a word cannot contain a space.
    for (std::string word; in >> word;) args.push_back(word);
    const std::vector<std::string> words = apply_options(args, true, parsed.options, parsed.error);
    if (!parsed.error.empty()) return parsed;
    // A line holding only options has no command, e.g. "--timeout 500".
    if (words.empty()) {
        parsed.error = "no command given";
        return parsed;
    }
    // take_command is used directly, so "-", "ports" or "link" on a batch line fail as unknown
    // commands.
    parsed.error = take_command(words, parsed.options);
    return parsed;
}

std::string help_text() {
    std::string text =
        "Usage: motorctl [OPTION]... COMMAND [VALUE]\n"
        "       motorctl [OPTION]... -            (batch: one command per line from stdin)\n"
        "       motorctl ports\n"
        "       motorctl link N DEVICE\n\n";
    text += wrapped(
        "Sends one command frame to a motor controller on a serial line, waits for its reply "
        "and prints it: \"010203 position 128\". VALUE is the frame's value byte, 0 to 255 "
        "(default 50, the panel's starting target position).",
        0);
    text += "\nCommands (code in hex):\n";
    for (const CommandWord& w : command_words()) {
        char code[8];
        // The code is printed as two upper-case hex digits, and the 8-byte buffer holds that with
        // room to spare.
        std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(w.code));
        std::string line = "  " + std::string(w.word);
        // resize pads the indented word to 30 characters so the codes line up; a longer word would
        // be cut off. The longest, restore-factory-direction, takes 27 with its indent.
        line.resize(30, ' ');
        text += line + code + "\n";
    }
    text += "\n" +
            wrapped(
                "read-address goes to the broadcast address 000000, collects every reply until the "
                "time-out and prints each motor; every other command ends at the first valid reply "
                "from "
                "the addressed motor. Replies are found even after stray bytes on the line.",
                2);
    text += "\nOptions (--name VALUE or --name=VALUE):\n";
    text += cli::options_help<CtlOptions>(option_table(), ' ');
    text += "\nBatch mode (COMMAND is -):\n";
    text += wrapped(
        "Reads one command per line from standard input, \"[--address HEX] [--timeout MS] "
        "[--retries N] COMMAND [VALUE]\", keeps the port open between them and writes one result "
        "line per command in order (read-address: one per motor; a failed command: its error). "
        "Empty lines and lines starting with # are skipped.",
        2);
    text += "\nOther commands:\n";
    text += wrapped(
        "ports: the port numbers and the devices they map to, and the serial devices present. "
        "link N DEVICE: makes comN in the port directory a link to DEVICE, replacing an earlier "
        "link but nothing else (Linux).",
        2);
    text += "\nOutput:\n";
    text += wrapped(
        "Results on standard output: one line per reply, \"ADDRESS position N\"; with --json one "
        "object per line with address, position, command, request, reply, attempts, elapsed_ms, "
        "status and error. Messages on standard error.",
        2);
    // These numbers are the ExitCode values.
    text +=
        "\nExit status:\n"
        "  0  a reply came (read-address: from at least one motor)\n"
        "  1  another failure (a link refused, a file system error)\n"
        "  2  usage error\n"
        "  3  port unavailable (missing, no permission, busy), or it went away\n"
        "  4  no reply within the time-out\n"
        "  5  only invalid replies (bytes came, none a reply whose checksum holds)\n";
    text +=
        "In batch mode: 0 when every command got its reply, else the status of the first\n"
        "command that failed.\n";
    text += wrapped(
        "A stop signal (Ctrl-C, SIGTERM, SIGHUP) closes the port as a normal end does; motorctl "
        "then ends by that signal.",
        0);
    return text;
}

}  // namespace motor::ctl
