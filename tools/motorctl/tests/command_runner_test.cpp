// The batch loop on a scripted line: a result line per command in order, the first failure's
// status, and an early stop when the port goes away.

#include "command_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "scripted_line.h"

namespace motor::ctl {
namespace {

using test::Bytes;
using test::ScriptedLine;

const Bytes from_010203 = {0x03, 0x02, 0x01, 0x00, 0x2A, 0x30};  // position 42

// What a run wrote to its standard output and error, read back from temporary files.
class CapturedOutput {
  public:
    CapturedOutput() : out_(std::tmpfile()), err_(std::tmpfile()) {}
    ~CapturedOutput() {
        std::fclose(out_);
        std::fclose(err_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    Output output() const { return {out_, err_, nullptr}; }
    std::string out() const { return text(out_); }
    std::string err() const { return text(err_); }

  private:
    static std::string text(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string all;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) all.append(buffer, n);
        return all;
    }
    std::FILE* out_;
    std::FILE* err_;
};

CtlOptions batch_defaults() {
    ParsedCtl parsed = parse_command_line({"--port", "3", "--timeout", "20", "-"});
    EXPECT_EQ(parsed.error, "");
    return parsed.options;
}

TEST(Batch, WritesOneLinePerCommandInOrderAndEndsWithTheFirstFailure) {
    ScriptedLine line({{from_010203}, {}, {from_010203}});
    CapturedOutput captured;
    std::istringstream in("read-position\n\n  # skipped\nopen 7\nturn\nclose\n");
    EXPECT_EQ(run_batch(&line, batch_defaults(), in, captured.output()), ExitCode::no_reply);
    EXPECT_EQ(captured.out(),
              "010203 position 42\n"
              "010203 error: no reply from 010203 within 20 ms\n"
              "error: line 5: unknown command 'turn' (see motorctl --help)\n"
              "010203 position 42\n");
    ASSERT_EQ(line.sent.size(), 3u);
    EXPECT_EQ(line.sent[1][4], 7);  // the value of its own line
}

TEST(Batch, StopsWhenThePortGoesAway) {
    ScriptedLine line({{from_010203}});
    line.lose_at_frame = 2;
    CapturedOutput captured;
    std::istringstream in("read-position\nread-position\nread-position\n");
    EXPECT_EQ(run_batch(&line, batch_defaults(), in, captured.output()),
              ExitCode::port_unavailable);
    EXPECT_EQ(captured.out(),
              "010203 position 42\n"
              "010203 error: /dev/pts/9: the device hung up\n");
    EXPECT_EQ(line.sent.size(), 2u);
    EXPECT_NE(captured.err().find("line 2: /dev/pts/9: the device hung up; stopping"),
              std::string::npos)
        << captured.err();
}

}  // namespace
}  // namespace motor::ctl
