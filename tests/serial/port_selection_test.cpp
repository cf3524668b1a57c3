/*
 * Tests PortSelection and the saved-port file helpers it relies on. Loading reads the file's first
 * line, parses a COM number from it, hands the number to a PortSwitch, starts the port, and writes
 * the raw text and the outcome to two window labels. The buttons stop, renumber and restart the
 * port with wrap-around, and saving writes only the number. ScriptedPort records every call in
 * order so the tests can compare whole sequences, and FakeWindow keeps the label texts. Those
 * texts are GBK bytes, converted with gbk_to_utf8 before comparison. The file helpers are also
 * tested on their own: line splitting, limits, planted non-regular files, failed writes, and where
 * the file lives.
 */
#include "port_selection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "fake_window.h"
#include "gbk_text.h"
#include "saved_port_file.h"
#include "temporary_directory.h"

namespace motor {
namespace {

namespace fs = std::filesystem;

// Records each PortSwitch call as a string, in call order. start_port reports 1 or 0 according to
// starts, which lets a test force a failed start.
class ScriptedPort final : public PortSwitch {
  public:
    void set_com_number(std::int32_t n) override { calls.push_back("set " + std::to_string(n)); }
    std::int32_t start_port() override {
        calls.push_back("start");
        return starts ? 1 : 0;
    }
    void stop_port() override { calls.push_back("stop"); }
    bool starts = true;
    std::vector<std::string> calls;
};

using testing::TemporaryDirectory;

// Reads the whole file in binary, so CR, NUL and Ctrl-Z bytes come back untouched.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, std::string_view content) {
    // Opening an ofstream truncates the file, so the content replaces whatever was there.
    std::ofstream(p, std::ios::binary) << content;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::string line;
};

class FirstLine : public ::testing::TestWithParam<LineCase> {};

// The true flag treats the bytes as the whole file, so a last line with no terminator still counts
// as a line.
TEST_P(FirstLine, EndsAtLineFeedNulOrCtrlZ) {
    EXPECT_EQ(first_line(GetParam().bytes, true), GetParam().line);
}

// One CR before the line end is dropped: "3\r\r\n" keeps "3\r", and a CR at the end of the file is
// dropped too. A byte the reader takes as a lead byte swallows the byte after it, so \x0a or \x0d
// there does not end the line. A NUL after a lead byte still ends the line and drops the lead, and
// so does the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Files, FirstLine,
    ::testing::Values(LineCase{"Digit", "5", "5"}, LineCase{"LeadingZeros", "007", "007"},
                      LineCase{"CrLf", "3\r\n9", "3"}, LineCase{"Blanks", "  4  ", "  4  "},
                      LineCase{"Fraction", "3.9", "3.9"},
                      LineCase{"FullWidth", utf8_to_gbk("１２"), utf8_to_gbk("１２")},
                      LineCase{"Empty", "", ""}, LineCase{"LeadingLineFeed", "\n5", ""},
                      LineCase{"Nul",
                               std::string("7\0"
                                           "9",
                                           3),
                               "7"},
                      LineCase{"CtrlZ",
                               "7\x1a"
                               "9",
                               "7"},
                      LineCase{"OnlyOneCrDropped", "3\r\r\n", "3\r"},
                      LineCase{"CrAtTheEndOfTheFile", "3\r", "3"},
                      LineCase{"SecondByteIsLineFeed",
                               "\xb6\x0a"
                               "5\n6",
                               "\xb6\x0a"
                               "5"},
                      LineCase{"SecondByteIsCarriageReturn", "\x81\x0d\n", "\x81\x0d"},
                      LineCase{"LeadByteThenNul",
                               std::string("5\x81\0"
                                           "9",
                                           4),
                               "5"},
                      LineCase{"LeadByteAtTheEnd", "5\x81", "5"}),
    [](const auto& info) { return std::string(info.param.name); });

// With false, more bytes may follow, so "12" and "1\x81" give nullopt and wait for more. A line
// with no end at all is still cut at saved_port_line_limit rather than waiting forever.
TEST(FirstLineLimits, AnUnfinishedLineWaitsForMoreAndAnEndlessOneIsCut) {
    EXPECT_EQ(first_line("12", false), std::nullopt);
    EXPECT_EQ(first_line("1\x81", false), std::nullopt);
    EXPECT_EQ(first_line(std::string(10000, '5'), false)->size(), saved_port_line_limit);
}

struct LoadCase {
    const char* name;
    std::string file;
    int port_number;
    int com_number;  // what the port object is given
    std::string label;
};

class LoadSavedPort : public ::testing::TestWithParam<LoadCase> {
  protected:
    TemporaryDirectory dir;
    test::FakeWindow window;
    ScriptedPort port;
};

// Loading issues only "set N" then "start", with no stop beforehand.
TEST_P(LoadSavedPort, SetsTheNumberAndTheLabels) {
    const auto& c = GetParam();
    const fs::path file = dir.path() / saved_port_file_name;
    write_file(file, c.file);
    PortSelection selection(window, port, file);
    selection.load_saved_port();
    EXPECT_EQ(selection.port_number, c.port_number);
    EXPECT_EQ(port.calls,
              (std::vector<std::string>{"set " + std::to_string(c.com_number), "start"}));
    // The COM label shows "COM" plus the raw line. The status label repeats the text after "COM",
    // e.g. "  4  " for the Blanks row.
    EXPECT_EQ(window.text(Control::标签_COM), c.label);
    EXPECT_EQ(gbk_to_utf8(window.text(Control::标签_端口选择)),
              "串口 " + gbk_to_utf8(c.label.substr(3)) + " 启动成功！");
    EXPECT_EQ(read_file(file), c.file);  // reading never changes the file
}

// Parsing skips blanks, stops at a fraction, accepts full-width digits and keeps the low eight
// bits: 300 − 256 = 44, 256 → 0, −1 → 255. An empty file or an empty first line gives 1 and the
// label "COM1". Text that is not a number gives 0, but the label keeps "COMabc".
INSTANTIATE_TEST_SUITE_P(Files, LoadSavedPort,
                         ::testing::Values(LoadCase{"Five", "5", 5, 5, "COM5"},
                                           LoadCase{"LeadingZeros", "007", 7, 7, "COM007"},
                                           LoadCase{"CrLf", "3\r\n", 3, 3, "COM3"},
                                           LoadCase{"Blanks", "  4  ", 4, 4, "COM  4  "},
                                           LoadCase{"Fraction", "3.9", 3, 3, "COM3.9"},
                                           LoadCase{"FullWidth", utf8_to_gbk("１２"), 12, 12,
                                                    "COM" + utf8_to_gbk("１２")},
                                           LoadCase{"Empty", "", 1, 1, "COM1"},
                                           LoadCase{"LeadingLineFeed", "\n7", 1, 1, "COM1"},
                                           LoadCase{"NotANumber", "abc", 0, 0, "COMabc"},
                                           LoadCase{"LowEightBits", "300", 44, 44, "COM300"},
                                           LoadCase{"TwoFiftySix", "256", 0, 0, "COM256"},
                                           LoadCase{"MinusOne", "-1", 255, 255, "COM-1"},
                                           LoadCase{"Nul",
                                                    std::string("9\0"
                                                                "1",
                                                                3),
                                                    9, 9, "COM9"},
                                           LoadCase{"CtrlZ",
                                                    "8\x1a"
                                                    "1",
                                                    8, 8, "COM8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// port.starts is false, so this also checks the failure text. A missing file is created empty, and
// the text shown becomes "1".
TEST(SavedPortFile, AMissingFileIsCreatedEmptyAndGivesComOne) {
    TemporaryDirectory dir;
    test::FakeWindow window;
    ScriptedPort port;
    port.starts = false;
    const fs::path file = dir.path() / saved_port_file_name;
    PortSelection selection(window, port, file);
    selection.load_saved_port();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(read_file(file), "");
    EXPECT_EQ(selection.port_text, "1");
    EXPECT_EQ(window.text(Control::标签_COM), "COM1");
    EXPECT_EQ(gbk_to_utf8(window.text(Control::标签_端口选择)), "串口 1 启动失败，请重新选择！");
}

// The parent directory does not exist, so the file cannot even be created; loading still falls
// back to 1.
TEST(SavedPortFile, AFileThatCannotBeOpenedGivesComOneWithoutAMessage) {
    TemporaryDirectory dir;
    test::FakeWindow window;
    ScriptedPort port;
    PortSelection unreachable(window, port, dir.path() / "no-such-dir" / saved_port_file_name);
    unreachable.load_saved_port();
    EXPECT_EQ(unreachable.port_number, 1);
    EXPECT_EQ(window.text(Control::标签_COM), "COM1");

    // Held by another program: the same.
    const fs::path file = dir.path() / saved_port_file_name;
    write_file(file, "9");
    const int holder = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    // While this descriptor holds an exclusive flock, loading yields 1 instead of the 9 in the
    // file, and it returns rather than waiting for the lock.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    PortSelection held(window, port, file);
    held.load_saved_port();
    EXPECT_EQ(held.port_number, 1);
    ::close(holder);
}

// Something other than a regular file planted under the file's name by whoever owns the
// folder: it is neither followed, nor created through, nor read, and reading never blocks.
struct PlantedCase {
    const char* name;
    // Puts the non-regular thing at file. Link cases point it at elsewhere, which lies in a second
    // temporary directory.
    std::function<void(const fs::path& file, const fs::path& elsewhere)> plant;
};

class PlantedSavedFile : public ::testing::TestWithParam<PlantedCase> {};

// The first line read in a child, so that a read that blocks fails the test instead of
// holding it: the text, or nullopt when the child did not end within the limit.
std::optional<std::string> read_in_child(const fs::path& file) {
    // The pipe carries the child's text back. Reaching end of file on it means the child has
    // ended.
    int answer[2];
    if (::pipe(answer) != 0) return std::nullopt;
    const pid_t child = ::fork();
    // The child reads and writes its answer, then leaves with _exit, so no test-framework teardown
    // runs in the forked copy.
    if (child == 0) {
        ::close(answer[0]);
        const std::string text = read_saved_port_line(file).text;
        _exit(::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size())
                  ? 0
                  : 1);
    }
    ::close(answer[1]);
    pollfd done{answer[0], POLLIN, 0};
    std::string text;
    char buffer[256];
    bool ended = false;
    // Each poll waits at most ten seconds. A read of zero or less means the child closed its end,
    // which ends the loop with ended set; a poll that times out leaves ended false.
    while (::poll(&done, 1, 10'000) == 1) {
        const ssize_t n = ::read(answer[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(answer[0]);
    // Only a child still blocked in its read is killed; waitpid then reaps it either way.
    if (!ended) ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return ended ? std::optional(text) : std::nullopt;
}

// The expected "" covers both faults: a followed link would give "9", and opening a FIFO for
// reading would block until a writer appears.
TEST_P(PlantedSavedFile, IsNeitherFollowedNorCreatedNorRead) {
    TemporaryDirectory dir;
    TemporaryDirectory other;
    const fs::path file = dir.path() / saved_port_file_name;
    const fs::path elsewhere = other.path() / "planted";
    GetParam().plant(file, elsewhere);
    // Recorded before anything runs, so a file that appears later can only have been made through
    // the link.
    const bool elsewhere_existed = fs::exists(elsewhere);

    EXPECT_EQ(read_in_child(file), std::optional<std::string>("")) << "blocked, or read";
    const auto elsewhere_untouched = [&] {
        EXPECT_EQ(fs::exists(elsewhere), elsewhere_existed) << "a file was made through the link";
        if (elsewhere_existed && fs::is_regular_file(elsewhere)) {
            EXPECT_EQ(read_file(elsewhere), "9");
        }
    };
    elsewhere_untouched();

    // Saving replaces the name itself and leaves what it led to alone.
    if (!fs::is_directory(file)) {
        // After the save the name is a regular file holding "3", while elsewhere stays absent or
        // keeps its "9".
        ASSERT_TRUE(write_saved_port(file, "3"));
        EXPECT_EQ(read_file(file), "3");
    }
    elsewhere_untouched();
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedSavedFile,
    ::testing::Values(
        PlantedCase{"LinkToAMissingFile",
                    [](const fs::path& file, const fs::path& elsewhere) {
                        // Dangling link: any creation that follows it would make elsewhere appear.
                        fs::create_symlink(elsewhere, file);
                    }},
        PlantedCase{"LinkToAFile",
                    [](const fs::path& file, const fs::path& elsewhere) {
                        write_file(elsewhere, "9");
                        fs::create_symlink(elsewhere, file);
                    }},
        PlantedCase{"Fifo", [](const fs::path& file,
                               const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
        PlantedCase{"LinkToAFifo",
                    [](const fs::path& file, const fs::path& elsewhere) {
                        ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0644), 0);
                        fs::create_symlink(elsewhere, file);
                    }},
        PlantedCase{"Directory",
                    [](const fs::path& file, const fs::path&) { fs::create_directory(file); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedPortFile, OnlyTheFirstLineOfAHugeFileIsRead) {
    TemporaryDirectory dir;
    const fs::path file = dir.path() / saved_port_file_name;
    write_file(file, "7\n");
    // The file is extended to 100 MB with zero bytes. bytes_read of at most 4096 shows reading
    // stops after the first line.
    fs::resize_file(file, 100u * 1024 * 1024);  // 100 MB after the line
    const SavedLine line = read_saved_port_line(file);
    EXPECT_EQ(line.text, "7");
    EXPECT_LE(line.bytes_read, 4096u);

    // The file is replaced by 1 MB of digits with no line end. The text is cut at the limit, and
    // reading stops within 4096 bytes of it.
    write_file(file, std::string(1024 * 1024, '5'));  // a first line that never ends
    const SavedLine endless = read_saved_port_line(file);
    EXPECT_EQ(endless.text.size(), saved_port_line_limit);
    EXPECT_LE(endless.bytes_read, saved_port_line_limit + 4096);
}

TEST(SavedPortFile, SaveWritesTheDigitsAloneAndReplacesTheOldContent) {
    TemporaryDirectory dir;
    const fs::path file = dir.path() / saved_port_file_name;
    write_file(file, "  123 with a long tail\r\n");
    test::FakeWindow window;
    ScriptedPort port;
    PortSelection selection(window, port, file);
    selection.port_number = 12;
    // Only the digits are written: "12" with no line end, and the old leading blanks and tail are
    // gone.
    selection.save_port();
    EXPECT_EQ(read_file(file), "12");
    selection.port_number = 0;
    selection.save_port();
    EXPECT_EQ(read_file(file), "0");
    // A single directory entry shows the save left no temporary or backup file beside the saved
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(SavedPortFile, AFailedSaveLeavesTheOldContent) {
    TemporaryDirectory dir;
    const fs::path file = dir.path() / saved_port_file_name;
    write_file(file, "42");
    // A child that may write no byte to any file, as on a full disk (this holds for root too).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With RLIMIT_FSIZE at 0, any write that grows a file fails with EFBIG. Ignoring SIGXFSZ
        // makes that write return an error instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        // The child exits 0 only when write_saved_port reported failure.
        _exit(write_saved_port(file, "7") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    // The old "42" survives, and the entry count shows no leftover temporary file.
    EXPECT_EQ(read_file(file), "42");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);

    // A save into a directory that does not exist reports false.
    EXPECT_FALSE(write_saved_port(dir.path() / "missing" / saved_port_file_name, "7"));
}

// Beside the program when its directory is writable; with the user when the program is one of
// the system's, even for root, who may write there.
TEST(SavedPortLocation, BesideAWritableProgramElseInTheUsersConfiguration) {
    TemporaryDirectory program_dir;
    TemporaryDirectory config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv below, because that call may invalidate the pointer getenv returned.
    const std::string kept = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const fs::path with_user = config.path() / "motor-panel" / saved_port_file_name;
    // A writable program directory gets the file directly beside the program.
    EXPECT_EQ(saved_port_file_path(program_dir.path()), program_dir.path() / saved_port_file_name);
    for (const char* system_dir : {"/usr/bin", "/usr/local/bin", "/bin", "/usr/bin/"}) {
        // System directories, with or without a trailing slash, send the file to
        // XDG_CONFIG_HOME/motor-panel.
        EXPECT_EQ(saved_port_file_path(system_dir), with_user) << system_dir;
    }
    // Choosing the user's location also creates the motor-panel directory.
    EXPECT_TRUE(fs::is_directory(config.path() / "motor-panel"));
    old ? ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

struct StepCase {
    int from;
    bool next;
    int to;
};

class PortButtons : public ::testing::TestWithParam<StepCase> {};

// Each button press stops, renumbers and starts the port, in that order. The numbers wrap: 255
// next gives 1, 1 previous gives 255. 0 (from a file saying "256") gives 1 going up and 255 going
// down.
TEST_P(PortButtons, StepWithWrapAroundAndRestartThePort) {
    test::FakeWindow window;
    ScriptedPort port;
    // The buttons never touch the file, so the path given here is never opened.
    PortSelection selection(window, port, "unused");
    selection.port_number = static_cast<std::uint8_t>(GetParam().from);
    GetParam().next ? selection.select_next_port() : selection.select_previous_port();
    const std::string to = std::to_string(GetParam().to);
    EXPECT_EQ(selection.port_number, GetParam().to);
    EXPECT_EQ(selection.port_text, to);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"stop", "set " + to, "start"}));
    EXPECT_EQ(window.text(Control::标签_COM), "COM" + to);
}

INSTANTIATE_TEST_SUITE_P(Wrap, PortButtons,
                         ::testing::Values(StepCase{255, true, 1}, StepCase{1, false, 255},
                                           StepCase{0, true, 1}, StepCase{0, false, 255},
                                           StepCase{5, true, 6}, StepCase{7, false, 6}));

TEST(PortButtonsOutcome, AFailedStartIsShownAndLossShowsTheFailureTextUntilThePortIsBack) {
    test::FakeWindow window;
    ScriptedPort port;
    PortSelection selection(window, port, "unused");
    selection.port_number = 1;
    port.starts = false;
    selection.select_previous_port();
    // A failed start names the new number in the failure text.
    EXPECT_EQ(gbk_to_utf8(window.text(Control::标签_端口选择)), "串口 255 启动失败，请重新选择！");
    port.starts = true;
    selection.select_next_port();
    EXPECT_EQ(gbk_to_utf8(window.text(Control::标签_端口选择)), "串口 1 启动成功！");
    // show_port_lost shows the failure text, and show_port_restarted(true) brings the success text
    // back, while the COM label keeps COM1.
    selection.show_port_lost();
    EXPECT_EQ(gbk_to_utf8(window.text(Control::标签_端口选择)), "串口 1 启动失败，请重新选择！");
    selection.show_port_restarted(true);
    EXPECT_EQ(gbk_to_utf8(window.text(Control::标签_端口选择)), "串口 1 启动成功！");
    EXPECT_EQ(window.text(Control::标签_COM), "COM1");
}

TEST(PortText, KeepsTheFileTextUntilAButtonIsPressed) {
    TemporaryDirectory dir;
    const fs::path file = dir.path() / saved_port_file_name;
    write_file(file, "007");
    test::FakeWindow window;
    ScriptedPort port;
    PortSelection selection(window, port, file);
    selection.load_saved_port();
    // The loaded text "007" is shown as it stands, not as 7.
    EXPECT_EQ(gbk_to_utf8(window.text(Control::标签_端口选择)), "串口 007 启动成功！");
    selection.select_next_port();
    // After a press, the label is built from the number: 7 + 1 gives COM8, and saving writes "8".
    EXPECT_EQ(window.text(Control::标签_COM), "COM8");
    selection.save_port();
    EXPECT_EQ(read_file(file), "8");
}

}  // namespace
}  // namespace motor
