#pragma once
// The command of each command button, and the key map that ten buttons share: releasing a
// letter sends the command of its group as a click on that group's button would, and moves
// the focus there.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "control.h"
#include "frame.h"
#include "motor_link.h"
#include "window_ops.h"

namespace motor::panel {

struct ButtonCommand {
    Control button;
    CommandCode code;
};

// The fourteen command buttons; a click runs request_command with the button's code.
extern const std::array<ButtonCommand, 14> button_commands;
std::optional<CommandCode> command_of_button(Control button);

struct LetterGroup {
    std::array<std::string_view, 6> texts;  // compared in this order; empty entries unused
    CommandCode code;
    Control button;  // takes the focus after the command
};

// The letter table, groups in the order compared.
extern const std::array<LetterGroup, 8> letter_table;

// The code the key map compares for a virtual-key code as the window system reports it: the
// keypad's digits (96-105) as the main keyboard's (48-57), its minus, point and slash (109-111)
// as the main keyboard's (189-191). Every other code as it is.
std::int32_t key_map_code(std::int32_t virtual_key);

// The modifier bits of a key event (1 Ctrl, 2 Shift, 4 Alt) from the modifier keys held: a
// modifier key that is itself the key does not count.
std::int32_t modifier_bits(std::int32_t virtual_key, std::int32_t held);

// Key-release handler of the ten buttons with the key map. virtual_key is the code the window
// system reports (keypad codes as they are); modifiers (1 Ctrl, 2 Shift, 4 Alt) do not change
// what a key sends.
void on_command_key_released(MotorLink& link, WindowOps& window, std::int32_t virtual_key,
                             std::int32_t modifiers);

}  // namespace motor::panel
