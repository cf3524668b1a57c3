#pragma once
// What screen readers and UI automation are told about the parts whose own text does not say
// what they are: each edit box is named after the label beside it, and the two port labels
// say what they show. Nothing visible changes.

#include <optional>
#include <span>
#include <string_view>

#include "control.h"

namespace motor::panel {

class WindowControls;

struct AccessibleText {
    Control control;
    std::optional<Control> named_after;  // the label whose caption is its name
    std::string_view description;        // UTF-8; empty: none
};

std::span<const AccessibleText> accessible_texts();

// The accessible name of one entry: the caption of its label, else empty.
std::string_view accessible_name(const AccessibleText& text);

// Gives the built window's parts their accessible names and descriptions.
void apply_accessible_texts(const WindowControls& controls);

}  // namespace motor::panel
