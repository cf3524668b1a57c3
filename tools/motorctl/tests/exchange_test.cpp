// One command's exchange against a scripted line: retries, the addressed motor, the broadcast,
// and how a failure is told apart.

#include "exchange.h"

#include "scripted_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace motor::ctl {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::ScriptedLine;

// Replies laid out as a frame: three address bytes, a code, a value and a checksum that is their
// sum modulo 256, so 03+02+01+00+2A = 0x30 for position 42.
const Bytes from_010203 = {0x03, 0x02, 0x01, 0x00, 0x2A, 0x30};  // position 42
const Bytes from_0A0B0C = {0x0C, 0x0B, 0x0A, 0x00, 0x05, 0x26};  // position 5
// The reply from 010203 with its checksum one off, 0x31 instead of 0x30, so no byte of it can be
// taken as a valid frame.
const Bytes corrupt = {0x03, 0x02, 0x01, 0x00, 0x2A, 0x31};

// A 20 ms reply time-out; the second field counts extra attempts, so 2 gives three sends in all,
// as TellsInvalidRepliesFromSilence expects.
const ExchangeSettings quick{20ms, 0};
const ExchangeSettings quick_with_retries{20ms, 2};

CommandRequest to_010203(CommandCode code, std::uint8_t value = 50) {
    // The address bytes go on the line in this order but are printed as 010203, as the error texts
    // below show.
    return {code, value, {0x03, 0x02, 0x01}};
}

TEST(CommandFrame, CarriesAddressCodeValueAndChecksum) {
    EXPECT_EQ(command_frame(to_010203(CommandCode::OPEN)),
              (Frame{0x03, 0x02, 0x01, 0x01, 0x32, 0x39}));
    // The checksum wraps: FF+FF+FF+B1+FF = 1197, and 1197 mod 256 = 0xAD.
    EXPECT_EQ(command_frame({CommandCode::CHANGE_DIRECTION, 255, {0xFF, 0xFF, 0xFF}}),
              (Frame{0xFF, 0xFF, 0xFF, 0xB1, 0xFF, 0xAD}));
    // The broadcast goes to 000000 whatever address was given.
    EXPECT_EQ(command_frame(to_010203(CommandCode::BROADCAST_READ_ADDRESS)),
              (Frame{0x00, 0x00, 0x00, 0x20, 0x32, 0x52}));
}

TEST(Exchange, EndsAtTheFirstValidReplyAndNeverRepeatsTheFrameAfterIt) {
    // Each inner list is what the line gives back after one send; here the first send gets the
    // same reply twice.
    ScriptedLine line({{from_010203, from_010203}});
    const auto result =
        run_exchange(line, to_010203(CommandCode::READ_POSITION), quick_with_retries);
    EXPECT_EQ(result.outcome, ExitCode::ok);
    ASSERT_EQ(result.replies.size(), 1u);
    EXPECT_EQ(result.replies[0][4], 42);
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(line.sent.size(), 1u);
}

TEST(Exchange, RetriesOnlyWhileNoValidReplyCame) {
    // The first send meets silence and only the second gets the reply.
    ScriptedLine line({{}, {from_010203}});
    const auto result =
        run_exchange(line, to_010203(CommandCode::CHANGE_DIRECTION), quick_with_retries);
    EXPECT_EQ(result.outcome, ExitCode::ok);
    EXPECT_EQ(result.attempts, 2);
    ASSERT_EQ(line.sent.size(), 2u);
    // A retry sends exactly the same frame again.
    EXPECT_EQ(line.sent[0], line.sent[1]);
}

TEST(Exchange, FindsTheReplyBehindNoiseAndInPieces) {
    // A stray 0x6A comes before the reply, and the reply itself arrives split over three reads.
    ScriptedLine line({{{0x6A, 0x03, 0x02}, {0x01, 0x00}, {0x2A, 0x30}}});
    const auto result = run_exchange(line, to_010203(CommandCode::READ_POSITION), quick);
    EXPECT_EQ(result.outcome, ExitCode::ok);
    ASSERT_EQ(result.replies.size(), 1u);
}

TEST(Exchange, AReplyFromAnotherMotorIsNotTheAnswer) {
    // The checksum is valid but the address is not the one asked, so the frame counts as silence
    // rather than as an invalid reply.
    ScriptedLine line({{from_0A0B0C}});
    const auto result = run_exchange(line, to_010203(CommandCode::READ_POSITION), quick);
    EXPECT_EQ(result.outcome, ExitCode::no_reply);
    EXPECT_TRUE(result.replies.empty());
    EXPECT_EQ(result.error, "no reply from 010203 within 20 ms");
}

TEST(Exchange, TheBroadcastCollectsEveryReplyUntilTheTimeout) {
    ScriptedLine line({{from_010203, from_0A0B0C}});
    const auto result =
        run_exchange(line, to_010203(CommandCode::BROADCAST_READ_ADDRESS), quick_with_retries);
    EXPECT_EQ(result.outcome, ExitCode::ok);
    ASSERT_EQ(result.replies.size(), 2u);
    EXPECT_EQ(result.replies[1][0], 0x0C);
    EXPECT_EQ(result.attempts, 1);
    // The broadcast never stops at a reply: it waits out the whole time-out even with two replies
    // in hand.
    EXPECT_GE(result.elapsed, 20ms);
}

TEST(Exchange, TellsInvalidRepliesFromSilence) {
    {
        // Only the first of three attempts gets bytes at all, yet one invalid frame is enough for
        // invalid_reply rather than no_reply.
        ScriptedLine line({{corrupt}, {}, {}});
        const auto result =
            run_exchange(line, to_010203(CommandCode::READ_POSITION), quick_with_retries);
        EXPECT_EQ(result.outcome, ExitCode::invalid_reply);
        EXPECT_EQ(result.attempts, 3);
        EXPECT_EQ(result.error,
                  "no valid reply from 010203 within 20 ms (3 attempts), only bytes that are none");
    }
    {
        // Silence to the broadcast names no address in its message.
        ScriptedLine line({});
        const auto result =
            run_exchange(line, to_010203(CommandCode::BROADCAST_READ_ADDRESS), quick);
        EXPECT_EQ(result.outcome, ExitCode::no_reply);
        EXPECT_EQ(result.error, "no reply from any motor within 20 ms");
    }
}

TEST(Exchange, ALostLineEndsTheCommandAtOnce) {
    ScriptedLine failing_write({});
    // A failed send ends the command after that one send, with no retries even though retries are
    // set.
    failing_write.fail_send = true;
    auto result = run_exchange(failing_write, to_010203(CommandCode::OPEN), quick_with_retries);
    EXPECT_EQ(result.outcome, ExitCode::port_unavailable);
    EXPECT_EQ(result.error, "/dev/pts/9: the device hung up");
    EXPECT_EQ(failing_write.sent.size(), 1u);

    ScriptedLine hung_up({});
    // The line is lost after the first send, so no second attempt follows.
    hung_up.lose_after_send = true;
    result = run_exchange(hung_up, to_010203(CommandCode::OPEN), quick_with_retries);
    EXPECT_EQ(result.outcome, ExitCode::port_unavailable);
    EXPECT_EQ(result.attempts, 1);
}

}  // namespace
}  // namespace motor::ctl
