/*
 * A scripted WindowSystem for the panel tests: each call updates public fields that a test reads
 * and appends to steps. Window events reach the PanelEvents handed to create_window synchronously,
 * inside the call that causes them. Callbacks need a successful create_window first, since only
 * that stores the events pointer.
 */
#include "fake_window_system.h"

#include <utility>

namespace motor::test {

bool FakeWindowSystem::create_window(panel::PanelEvents& events) {
    steps.push_back("create");
    // A failed build stores no events pointer and leaves exists false, so the later window calls
    // do nothing.
    if (cannot_build) return false;
    events_ = &events;
    exists = true;
    events.on_created();
    // Shown is still false here, so the logic sees its first size change before any show.
    events.on_size_change();  // once while hidden
    return true;
}

void FakeWindowSystem::destroy_window() {
    // Counted even when there is no window, so a test can see repeated or early destroy calls.
    ++destroy_calls;
    if (!exists) return;
    steps.push_back("destroy");
    shown = false;
    events_->on_destroying();
    exists = false;
    destroyed = true;
    tray_icon = false;  // the icon goes with its window
    events_->on_destroyed();
}

void FakeWindowSystem::run_event_loop() {
    // loop_ended is checked again after processing because an event run there may call
    // end_event_loop; otherwise the loop waits up to 5 s for the next post.
    while (!loop_ended) {
        process_pending_events();
        if (loop_ended) break;
        queue.wait_for_post(std::chrono::milliseconds(5000));
    }
}

void FakeWindowSystem::process_pending_events() {
    steps.push_back("pending");
    do {
        ops.process_pending_events();
    } while (queue.run_pending() > 0);
}

void FakeWindowSystem::set_visible(bool visible) {
    if (!exists) return;
    steps.push_back(visible ? "show" : "hide");
    shown = visible;
    active = visible && state != panel::MINIMISED;
}

void FakeWindowSystem::set_window_state(std::int32_t new_state) {
    new_state = panel::written_window_state(new_state);
    // The value is normalised before this check, but a hidden or absent window keeps its old state
    // and reports nothing.
    if (!exists || !shown) return;  // a hidden window shows no effect
    if (new_state == panel::CENTRED) new_state = panel::NORMAL;
    const bool changed = new_state != state;
    state = new_state;
    active = state != panel::MINIMISED;
    // Only a real change reports, so minimising twice gives one on_size_change.
    if (changed) events_->on_size_change();
}

void FakeWindowSystem::restore() {
    if (!exists) return;
    steps.push_back("restore");
    const bool changed = state != panel::NORMAL;
    shown = true;
    active = true;
    state = panel::NORMAL;
    if (changed) events_->on_size_change();
}

void FakeWindowSystem::minimise_box() {
    set_window_state(panel::MINIMISED);
}

void FakeWindowSystem::set_tray_icon(std::span<const std::uint8_t> ico, std::string_view tip) {
    steps.push_back("tray+");
    tray_icon = true;
    ++tray_icons_set;
    tray_image.assign(ico.begin(), ico.end());
    tray_tip = std::string(tip);
}

std::optional<std::string_view> FakeWindowSystem::show_tray_menu() {
    steps.push_back("popup");
    ++popups;
    // The choice answers a single popup; the next one returns nullopt unless a test sets
    // menu_choice again.
    return std::exchange(menu_choice, std::nullopt);
}

}  // namespace motor::test
