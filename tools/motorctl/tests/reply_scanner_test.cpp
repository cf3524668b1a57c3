/*
 * Table tests for ReplyScanner feed each case's bytes through the scan helper one byte, four bytes
 * and all at a time. Every time, the pieces it reports must match the table: frames, or skipped
 * bytes, with those returned by finish marked as the end's. A separate test checks that finish
 * empties the scanner so a new stream starts fresh.
 */
#include "reply_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace motor::ctl {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes reply = {0x03, 0x02, 0x01, 0x00, 0x2A, 0x30};  // from 010203, position 42
const Bytes other = {0x0C, 0x0B, 0x0A, 0x00, 0x05, 0x26};  // from 0A0B0C, position 5
// The same bytes as reply except the last, so the scanner must return them as skipped bytes, not
// as a frame.
const Bytes corrupt = {0x03, 0x02, 0x01, 0x00, 0x2A, 0x31};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string describe(const ScanPiece& p) {
    std::string text = p.is_frame ? "frame" : "skip";
    char hex[4];
    for (std::uint8_t b : p.bytes) {
        // Each byte adds three characters (a space and two uppercase hex digits), which with the
        // terminator fill hex exactly.
        std::snprintf(hex, sizeof hex, " %02X", b);
        text += hex;
    }
    return text;
}

// Every piece, the end's included, with the bytes fed `chunk` at a time.
std::vector<std::string> scan(const Bytes& bytes, std::size_t chunk) {
    ReplyScanner scanner;
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        // The last feed may be short: six bytes at four a time go in as feeds of 4 and then 2, so
        // a frame is split across calls.
        const std::size_t n = std::min(chunk, bytes.size() - at);
        for (const ScanPiece& p : scanner.feed(std::span(bytes).subspan(at, n)))
            seen.push_back(describe(p));
    }
    for (const ScanPiece& p : scanner.finish()) seen.push_back(describe(p) + " (end)");
    return seen;
}

struct ScanCase {
    const char* name;
    Bytes bytes;
    std::vector<std::string> pieces;
    friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }
};

class ReplyScannerTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ReplyScannerTable, FindsTheSamePiecesHoweverTheBytesArrive) {
    const ScanCase& c = GetParam();
    // A chunk of size+1 hands over all bytes in one feed and is never zero, even for the empty
    // case.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{4}, c.bytes.size() + 1}) {
        EXPECT_EQ(scan(c.bytes, chunk), c.pieces) << "fed " << chunk << " at a time";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ReplyScannerTable,
    ::testing::Values(
        ScanCase{"OneReply", reply, {"frame 03 02 01 00 2A 30"}},
        ScanCase{"TwoRepliesBackToBack",
                 join({reply, other}),
                 {"frame 03 02 01 00 2A 30", "frame 0C 0B 0A 00 05 26"}},
        ScanCase{"NoiseBeforeAReply",
                 join({{0x6A, 0xFF}, reply}),
                 {"skip 6A FF", "frame 03 02 01 00 2A 30"}},
        ScanCase{"BadChecksumAlone", corrupt, {"skip 03 02 01 00 2A 31 (end)"}},
        ScanCase{"BadChecksumThenAGoodReply",
                 join({corrupt, other}),
                 {"skip 03 02 01 00 2A 31", "frame 0C 0B 0A 00 05 26"}},
        ScanCase{"PartialReply", Bytes(reply.begin(), reply.begin() + 3), {"skip 03 02 01 (end)"}},
        ScanCase{"ReplyThenAPartialOne",
                 join({reply, {0x0C, 0x0B}}),
                 {"frame 03 02 01 00 2A 30", "skip 0C 0B (end)"}},
        // Six zero bytes hold their checksum: they are a frame like any other.
        ScanCase{"ZerosAreAFrame", Bytes(6, 0), {"frame 00 00 00 00 00 00"}},
        ScanCase{"Nothing", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two held bytes come out only at finish, and a second finish finds nothing left. A whole
// reply fed afterwards is then reported as a frame, so finish cleared what the scanner held.
TEST(ReplyScanner, StartsAfreshAfterFinish) {
    ReplyScanner scanner;
    scanner.feed(Bytes{0x01, 0x02});
    EXPECT_EQ(scanner.finish().size(), 1u);
    EXPECT_TRUE(scanner.finish().empty());
    const auto pieces = scanner.feed(reply);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0].is_frame);
}

}  // namespace
}  // namespace motor::ctl
