/*
 * Turns fault settings from text into counts or rates, then decides per reply which faults strike,
 * drawing from one engine seeded once so a seed repeats the same run. apply_faults then turns a
 * reply frame and its faults into bytes, split in two when a pause is wanted.
 */
#include "fault_injector.h"

#include <charconv>

#include "option_table.h"

namespace motor::sim {

// "25%" gives a rate of 0.25 and "3" the first three replies; "0" and "0%" give a default
// FaultSetting, while "%", a sign or a count beyond 32 bits give nullopt.
std::optional<FaultSetting> parse_fault_setting(std::string_view text) {
    const bool percent = !text.empty() && text.back() == '%';
    if (percent) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (percent) {
        const auto value = cli::parse_decimal(text, 0, 100);
        if (!value) return std::nullopt;
        if (*value == 0) return FaultSetting{};
        return FaultSetting{FaultSetting::Kind::rate, 0, *value / 100.0};
    }
    std::uint32_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (count == 0) return FaultSetting{};
    return FaultSetting{FaultSetting::Kind::first, count, 0.0};
}

FaultInjector::FaultInjector(const FaultPlan& plan, std::uint32_t seed)
    : silent_{plan.silent},
      noise_{plan.noise},
      drop_byte_{plan.drop_byte},
      corrupt_checksum_{plan.corrupt_checksum},
      pause_reply_{plan.pause_reply},
      random_(seed) {}

// For a count, struck remembers the hits so far; a rate draws anew on every call.
bool FaultInjector::strikes(Rule& rule) {
    switch (rule.setting.kind) {
        case FaultSetting::Kind::never:
            return false;
        case FaultSetting::Kind::first:
            if (rule.struck >= rule.setting.count) return false;
            ++rule.struck;
            return true;
        case FaultSetting::Kind::rate:
            return std::bernoulli_distribution(rule.setting.rate)(random_);
    }
    return false;
}

ReplyFaults FaultInjector::next_reply() {
    ReplyFaults faults;
    // A silent reply ends the choice here, so the other rules draw nothing and count nothing for
    // it.
    if (strikes(silent_)) {
        faults.silent = true;
        return faults;
    }
    if (strikes(noise_)) {
        faults.noise =
            static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random_));
    }
    if (strikes(drop_byte_)) {
        faults.drop_index = std::uniform_int_distribution<std::size_t>(0, frame_size - 1)(random_);
    }
    faults.corrupt_checksum = strikes(corrupt_checksum_);
    faults.pause = strikes(pause_reply_);
    return faults;
}

ReplyBytes apply_faults(const Frame& reply, const ReplyFaults& faults) {
    if (faults.silent) return {};
    Frame frame = reply;
    // The byte at index 5 is changed before any byte is dropped, so with both faults the dropped
    // byte may be that one.
    if (faults.corrupt_checksum) ++frame[5];
    std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
    if (faults.drop_index)
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(*faults.drop_index));
    if (!faults.pause) return {bytes, {}};
    // Needs pause_after_bytes to be at most the bytes left after a drop; the second part is sent
    // after the pause.
    const auto split = bytes.begin() + static_cast<std::ptrdiff_t>(pause_after_bytes);
    return {std::vector<std::uint8_t>(bytes.begin(), split),
            std::vector<std::uint8_t>(split, bytes.end())};
}

}  // namespace motor::sim
