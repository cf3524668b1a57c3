/*
 * Parses motor-sim's command-line options into SimOptions and writes its help text from the same
 * table of rows. Each row holds a name, a value hint, a description and a setter. parse_options
 * hands the table to cli::apply_options, which calls a row's setter with the shared ParseState,
 * and help_text lists the same rows through cli::options_help. Every setter returns an empty
 * string on success, or a message saying what the value expects. The caller gets the options only
 * when no setter failed and no stray word is left over.
 */
#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string_view>

#include "option_table.h"
#include "wrapped_text.h"

namespace motor::sim {
namespace {

using cli::parse_integer;
using cli::wrapped;

// Takes exactly six hex digits and stores them reversed pair by pair: "010203" gives address[0] =
// 0x03 (from substr(4, 2)), address[1] = 0x02 and address[2] = 0x01, the same bytes as
// MotorSetting's default. A pair that from_chars cannot read in full, such as "1g" (it stops after
// "1"), makes the whole address nullopt.
std::optional<AddressBytes> parse_address(std::string_view text) {
    if (text.size() != 6) return std::nullopt;
    AddressBytes address{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Most significant first in the text, least significant first in the bytes.
        const std::string_view pair = text.substr(4 - 2 * i, 2);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(pair.data(), pair.data() + 2, value, 16);
        if (error != std::errc{} || end != pair.data() + 2) return std::nullopt;
        address[i] = static_cast<std::uint8_t>(value);
    }
    return address;
}

// The options so far, and whether a --motor came yet (the first one replaces the default motor).
struct ParseState {
    SimOptions options;
    bool motor_given = false;
};

using Setter = cli::Setter<ParseState>;
using OptionRow = cli::OptionRow<ParseState>;

// Adapts a setter that stores into SimOptions so that cli::integer_setter can run it on the
// ParseState. The low and high bounds are passed on unchanged, so each row states its own range
// here.
Setter integer_setter(long low, long high, std::function<void(SimOptions&, long)> store) {
    return cli::integer_setter<ParseState>(
        low, high, [store](ParseState& state, long value) { store(state.options, value); });
}

Setter flag_setter(void (*set)(SimOptions&)) {
    return cli::flag_setter<ParseState>([set](ParseState& state) { set(state.options); });
}

// --port=saved only sets port_from_panel and leaves port as it was. A number clears
// port_from_panel, so the last --port on the command line decides which way main picks the port.
Setter port_setter() {
    const Setter number = integer_setter(1, 255, [](SimOptions& o, long v) {
        o.port = static_cast<int>(v);
        o.port_from_panel = false;
    });
    return [number](ParseState& state, std::string_view text) -> std::string {
        if (text != "saved") return number(state, text);
        state.options.port_from_panel = true;
        return {};
    };
}

// The pointer to member picks which of FaultPlan's settings this row writes. That lets all five
// fault options share one parser and one error message, and each option overwrites only its own
// setting.
Setter fault_setter(FaultSetting FaultPlan::*member) {
    return [=](ParseState& state, std::string_view text) -> std::string {
        const auto setting = parse_fault_setting(text);
        if (!setting) return "expects N (the first N replies) or P% (each reply with P percent)";
        state.options.settings.faults.*member = *setting;
        return {};
    };
}

// The text before the first colon is the address. Without a colon, substr(0, npos) takes the whole
// text and the position stays 0. For example, "0A0B0C:200" gives address bytes {0x0C, 0x0B, 0x0A}
// at position 200, and 000000 is refused before any motor is added.
std::string add_motor(ParseState& state, std::string_view text) {
    const std::size_t colon = text.find(':');
    const auto address = parse_address(text.substr(0, colon));
    if (!address) return "expects an address of six hex digits, as in 010203";
    if ((*address)[0] == 0 && (*address)[1] == 0 && (*address)[2] == 0)
        return "000000 is the broadcast address, no motor's own";
    MotorSetting motor{*address, 0};
    if (colon != std::string_view::npos) {
        const auto position = parse_integer(text.substr(colon + 1), 0, 255);
        if (!position) return "expects a position from 0 to 255 after the colon";
        motor.position = static_cast<std::uint8_t>(*position);
    }
    auto& motors = state.options.settings.motors;
    // The clear comes before the duplicate check, so giving the default address 010203 as the
    // first --motor is not counted as a duplicate of the default motor.
    if (!state.motor_given) motors.clear();  // the first --motor replaces the default one
    state.motor_given = true;
    if (std::any_of(motors.begin(), motors.end(),
                    [&](const MotorSetting& m) { return m.address == motor.address; }))
        return "gives the same address twice";
    motors.push_back(motor);
    return {};
}

// A function-local static, so the table is built on the first call and then shared by
// parse_options and help_text.
const std::vector<OptionRow>& option_table() {
    static const std::vector<OptionRow> table = {
        {"port", "N|saved",
         "link the line as comN (1 to 255; default 1); 'saved': as the port motor-panel opens, "
         "the one in its saved port file beside this program (COM1 when there is none)",
         port_setter()},
        {"motor", "ADDRESS[:POSITION]",
         "a motor with this address (six hex digits, not 000000), starting at POSITION (0 to "
         "255; default 0). Give it once per motor; without it there is one motor, 010203 at 0",
         add_motor},
        {"speed", "N",
         "positions a motor moves per second (1 to 10000; default 64: end to end in about 4 s)",
         integer_setter(
             1, 10000,
             [](SimOptions& o, long v) { o.settings.steps_per_second = static_cast<int>(v); })},
        {"reply-delay", "MS",
         "time from the last byte of a command to its reply (0 to 10000; default 20)",
         integer_setter(0, 10000,
                        [](SimOptions& o, long v) { o.settings.reply_delay = SimTime(v); })},
        {"silent", "SETTING", "fault: leave replies out altogether",
         fault_setter(&FaultPlan::silent)},
        {"noise", "SETTING", "fault: send one random byte before a reply",
         fault_setter(&FaultPlan::noise)},
        {"drop-byte", "SETTING", "fault: leave one random byte of a reply out",
         fault_setter(&FaultPlan::drop_byte)},
        {"corrupt-checksum", "SETTING", "fault: send a reply's checksum one too high",
         fault_setter(&FaultPlan::corrupt_checksum)},
        {"pause-reply", "SETTING",
         "fault: stop after the third byte of a reply for --pause-ms, then send the rest",
         fault_setter(&FaultPlan::pause_reply)},
        {"pause-ms", "MS",
         "length of that pause (1 to 60000; default 2000, longer than the panel waits for the "
         "rest of a frame)",
         integer_setter(1, 60000, [](SimOptions& o, long v) { o.settings.pause = SimTime(v); })},
        {"seed", "N", "seed of the random faults (default 1: the same faults on every run)",
         integer_setter(
             0, 4294967295L,
             [](SimOptions& o, long v) { o.settings.seed = static_cast<std::uint32_t>(v); })},
        {"quiet", "", "print no trace lines", flag_setter([](SimOptions& o) { o.quiet = true; })},
        {"help", "", "show this help and exit",
         flag_setter([](SimOptions& o) { o.action = SimOptions::Action::help; })},
        {"version", "", "show the version and exit",
         flag_setter([](SimOptions& o) { o.action = SimOptions::Action::version; })},
    };
    return table;
}

}  // namespace

// On any error the returned options stay default-constructed, and only the first leftover word is
// reported. main turns a non-empty error into exit status 2.
ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    ParseState state;
    const std::vector<std::string> words =
        cli::apply_options<ParseState>(args, option_table(), state, parsed.error);
    if (parsed.error.empty() && !words.empty()) parsed.error = cli::unexpected_argument(words[0]);
    if (parsed.error.empty()) parsed.options = std::move(state.options);
    return parsed;
}

// The text is wrapped to 79 columns, and each call returns a fresh string.
std::string help_text() {
    constexpr std::size_t width = 79;
    const auto paragraph = [&](std::string_view text) { return wrapped(text, 0, width) + "\n"; };
    // Wraps the text with an indent of 4, then overwrites the third character of the first line
    // with a dash to mark the bullet. This assumes the wrapped text has at least three characters.
    const auto bullet = [&](std::string_view text) {
        std::string lines = wrapped(text, 4, width);
        lines[2] = '-';
        return lines;
    };
    std::string text = "Usage: motor-sim [OPTION]...\n";
    text += paragraph(
        "A simulated motor controller on a pseudo-terminal, to try motor-panel without "
        "hardware.");
    text += paragraph(
        "It links the line as comN in the port directory: $MOTOR_PANEL_PORT_DIR when set, else "
        "$XDG_CONFIG_HOME/motor-panel/ports (~/.config/motor-panel/ports), the directory where "
        "motor-panel looks for COMn. It removes the link when it ends (Ctrl-C, SIGTERM, SIGHUP). "
        "It never replaces a link that another running simulator owns, nor one that leads "
        "elsewhere than a pseudo-terminal; a link left behind by a simulator that died is taken "
        "over.");
    text += "Options (--name=VALUE or --name VALUE):\n";
    text += cli::options_help<ParseState>(option_table(), '=', width);
    text += "\n";
    text += paragraph(
        "SETTING: N strikes the first N replies, P% each reply with a chance of P percent (0 to "
        "100); 0 never. Faults can be combined; a silent reply takes no other fault.");
    text += "The simulation (a plausible behaviour, not the definition of any device):\n";
    text += bullet(
        "Bytes are assembled into six-byte frames as the panel does: counted, no markers; a "
        "partial frame is dropped after 1000 to 1500 ms of silence.");
    text += bullet("A frame with a bad checksum, or for an address no motor has, is not answered.");
    text += bullet(
        "OPEN moves the motor toward 255, CLOSE toward 0, PROPORTIONAL_CONTROL toward the value "
        "byte, STOP halts it; READ_POSITION only answers; every other code is acknowledged and "
        "changes nothing.");
    text += bullet(
        "A frame to the broadcast address 000000 (BROADCAST_READ_ADDRESS always is one) is acted "
        "on and answered by every motor, each with its own address, one reply delay apart in the "
        "order the motors were given; the panel shows the last reply.");
    text += bullet(
        "A reply carries the motor's address, the command echoed in byte 3, the position at the "
        "moment of the reply in byte 4, and a valid checksum.");
    text += bullet(
        "At most 64 replies wait to go out; a frame that arrives while 64 wait is neither acted "
        "on nor answered. When the program on the line closes it, the replies it was still owed "
        "are dropped, so the next program gets none of them.");
    text += "\n";
    text += wrapped(
        "Output: one line per frame in (RX) and out (TX) on standard output, as motor-panel "
        "--trace writes them:",
        0, width);
    text +=
        "  2025-03-14 09:26:53.589 RX 03 02 01 01 32 39  OPEN value 50 to 010203\n"
        "  2025-03-14 09:26:53.611 TX 03 02 01 01 01 08  reply from 010203 position 1\n";
    text += paragraph(
        "Messages go to standard error, among them one starting \"motor-sim: ready\" once the "
        "link is in place.");
    // These statuses match main and run: 2 from the parse error path, 1 from fail, and 0 after the
    // event loop ends normally.
    text += wrapped(
        "Exit status: 0 after a stop signal, 1 when the line cannot be set up, 2 for wrong "
        "options.",
        0, width);
    return text;
}

}  // namespace motor::sim
