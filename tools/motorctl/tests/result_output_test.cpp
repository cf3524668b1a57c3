// The result lines: plain ones as a person reads them, JSON ones read back with a JSON parser.

#include "result_output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace motor::ctl {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Two replies over two attempts, with no outcome or error set; the JSON test reads its status as
// ok. In the expectations the address is the reply's first three bytes reversed, so 0C 0B 0A gives
// 0A0B0C, and 0x80 prints as position 128.
ExchangeResult answered() {
    ExchangeResult r;
    r.request = {0x00, 0x00, 0x00, 0x20, 0x32, 0x52};
    r.replies = {{0x03, 0x02, 0x01, 0x20, 0x80, 0xA6}, {0x0C, 0x0B, 0x0A, 0x20, 0x05, 0x46}};
    r.attempts = 2;
    r.elapsed = 321ms;
    return r;
}

// There are no replies, so the address in its output can come only from the request, whose first
// bytes 03 02 01 print as 010203.
ExchangeResult failed() {
    ExchangeResult r;
    r.request = {0x03, 0x02, 0x01, 0x00, 0x32, 0x38};
    r.attempts = 3;
    r.elapsed = 900ms;
    r.outcome = ExitCode::no_reply;
    r.error = "no reply from 010203 within 300 ms (3 attempts)";
    return r;
}

TEST(PlainLines, OneLinePerReplyAndAFailureOnlyWhenAsked) {
    EXPECT_EQ(plain_lines(answered(), false),
              (std::vector<std::string>{"010203 position 128", "0A0B0C position 5"}));
    // A failure prints nothing unless the second argument asks for it, and then prints one line:
    // the address, then "error:" and the text.
    EXPECT_TRUE(plain_lines(failed(), false).empty());
    EXPECT_EQ(plain_lines(failed(), true),
              (std::vector<std::string>{
                  "010203 error: no reply from 010203 within 300 ms (3 attempts)"}));
}

// There is one object per reply, each repeating the request, attempts and elapsed time; only the
// second object is compared whole.
TEST(JsonLines, OneObjectPerReplyWithEveryField) {
    const auto lines = json_lines("read-address", answered());
    ASSERT_EQ(lines.size(), 2u);
    const json second = json::parse(lines[1]);
    EXPECT_EQ(second, json::parse(R"({"command":"read-address","address":"0A0B0C","position":5,
        "request":"00 00 00 20 32 52","reply":"0C 0B 0A 20 05 46","attempts":2,
        "elapsed_ms":321,"status":"ok","error":null})"));
}

TEST(JsonLines, AFailureIsOneObjectWithItsError) {
    const auto lines = json_lines("read-position", failed());
    ASSERT_EQ(lines.size(), 1u);
    const json object = json::parse(lines[0]);
    EXPECT_EQ(object["address"], "010203");
    EXPECT_TRUE(object["position"].is_null());
    EXPECT_TRUE(object["reply"].is_null());
    EXPECT_EQ(object["attempts"], 3);
    // The status is the outcome written in lower case with a hyphen, so no_reply becomes no-reply.
    EXPECT_EQ(object["status"], "no-reply");
    EXPECT_EQ(object["error"], "no reply from 010203 within 300 ms (3 attempts)");
}

TEST(JsonLines, TextsSurviveQuotesBackslashesAndControlCharacters) {
    // Backslashes, quotes, a tab, a newline, a control byte and non-ASCII text must all come back
    // from the parser unchanged, so json_failure has to escape each of them.
    const std::string awkward = "\\\\.\\COM3: \"busy\"\tline\n\x01 端口";
    const json object =
        json::parse(json_failure("open", "010203", nullptr, ExitCode::port_unavailable, awkward));
    EXPECT_EQ(object["error"], awkward);
    EXPECT_TRUE(object["request"].is_null());
    EXPECT_EQ(object["status"], "port-unavailable");

    // A batch line that named no command has no command and no address.
    const json wrong = json::parse(json_failure("", "", nullptr, ExitCode::usage, "line 4: ..."));
    // An empty command and address come out as null, not as empty strings.
    EXPECT_TRUE(wrong["command"].is_null());
    EXPECT_TRUE(wrong["address"].is_null());
    EXPECT_EQ(wrong["status"], "usage");
}

TEST(DryRun, ShowsTheFrame) {
    const Frame frame{0x03, 0x02, 0x01, 0x01, 0x32, 0x39};
    // Each byte is written as two uppercase hex digits, separated by single spaces.
    EXPECT_EQ(frame_hex(frame), "03 02 01 01 32 39");
    const json object = json::parse(json_dry_run("open", frame));
    EXPECT_EQ(object["request"], "03 02 01 01 32 39");
    EXPECT_EQ(object["status"], "dry-run");
}

}  // namespace
}  // namespace motor::ctl
