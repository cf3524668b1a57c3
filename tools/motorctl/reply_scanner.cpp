/*
 * Splits received bytes into checksum-valid frames and the bytes between them. A window and the
 * skipped bytes are carried across feed calls until finish hands back what remains.
 */
#include "reply_scanner.h"

#include <algorithm>

namespace motor::ctl {

Frame to_frame(std::span<const std::uint8_t> six_bytes) {
    Frame frame{};
    // The span must hold at least frame_size bytes; only the first frame_size are copied.
    std::copy_n(six_bytes.begin(), frame_size, frame.begin());
    return frame;
}

std::vector<ScanPiece> ReplyScanner::feed(std::span<const std::uint8_t> bytes) {
    std::vector<ScanPiece> pieces;
    for (const std::uint8_t b : bytes) {
        window_.push_back(b);
        // Runs at most once per byte: a match empties the window, and a miss leaves it one byte
        // short.
        while (window_.size() == frame_size) {
            if (checksum_holds(to_frame(window_))) {
                if (!skipped_.empty()) pieces.push_back({false, std::move(skipped_)});
                skipped_.clear();
                pieces.push_back({true, std::move(window_)});
                window_.clear();
            } else {
                // For a stray 0xFF before a valid reply, the window of FF plus five reply bytes
                // fails and FF is skipped. The next byte completes the reply, giving the pieces
                // {FF} and then the frame.
                skipped_.push_back(window_.front());
                window_.erase(window_.begin());
            }
        }
    }
    return pieces;
}

std::vector<ScanPiece> ReplyScanner::finish() {
    std::vector<std::uint8_t> rest = std::move(skipped_);
    rest.insert(rest.end(), window_.begin(), window_.end());
    skipped_.clear();
    window_.clear();
    if (rest.empty()) return {};
    return {{false, std::move(rest)}};
}

}  // namespace motor::ctl
