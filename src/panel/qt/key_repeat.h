#pragma once
// A held key gives one release. X11 repeats a held key as release/press pairs, and Qt tells them
// from a real release only by looking ahead in what it has already read: on a busy machine the
// press is not there yet, and the repeated release counts as real. The keyboard extension's
// per-client "detectable auto-repeat" makes the server send repeated presses only.

namespace motor::panel {

// Asks the window system for one release per held key. True when it holds; false where the
// window system has no such setting (there the repeated releases are marked as such).
bool request_detectable_auto_repeat();

}  // namespace motor::panel
