#pragma once
// Finds reply frames in a stream of received bytes. Unlike the panel, which counts six bytes
// and drops them when the checksum fails, this reader resynchronises: when six bytes in a row
// do not hold their checksum it lets go of the first one and looks again, so a stray byte
// before a reply does not cost the reply.

#include <cstdint>
#include <span>
#include <vector>

#include "frame.h"

namespace motor::ctl {

// A piece of the stream: a reply frame whose checksum holds, or bytes that begin none.
struct ScanPiece {
    bool is_frame = false;
    std::vector<std::uint8_t> bytes;  // six for a frame
};

class ReplyScanner {
  public:
    // The pieces completed by these bytes, in stream order. Skipped bytes are reported as one
    // piece just before the frame that follows them.
    std::vector<ScanPiece> feed(std::span<const std::uint8_t> bytes);
    // What is left at the end: the skipped and the unfinished bytes, as one piece (none when
    // nothing is left). The scanner starts afresh afterwards.
    std::vector<ScanPiece> finish();

  private:
    std::vector<std::uint8_t> window_;   // bytes that may still begin a frame
    std::vector<std::uint8_t> skipped_;  // bytes let go of, not reported yet
};

Frame to_frame(std::span<const std::uint8_t> six_bytes);

}  // namespace motor::ctl
