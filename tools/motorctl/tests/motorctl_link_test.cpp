// `motorctl link` against awkward port directories and against someone changing the entry
// while it works: it replaces a link, never anything else, and fails with a message.

#include <gtest/gtest.h>

#include <fstream>

#include "ctl_run.h"
#include "entry_racer.h"
#include "port_directory.h"

namespace motor::ctl {
namespace {

namespace fs = std::filesystem;
using test::run_motorctl;

TEST(MotorctlLinkRefusals, WrongArgumentsAndPortDirectoriesEndWithAMessage) {
    motor::testing::PortDirectory dir;
    const auto empty = run_motorctl(dir.path(), {"link", "7", ""});
    EXPECT_EQ(empty.status, 2) << empty.err;
    EXPECT_NE(empty.err.find("link expects the path of a device"), std::string::npos) << empty.err;
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // The port directory is a regular file, or lies below one.
    const fs::path file = dir.path() / "not-a-directory";
    std::ofstream(file) << "text\n";
    for (const fs::path& ports : {file, file / "ports"}) {
        SCOPED_TRACE(ports);
        const auto refused = run_motorctl(ports, {"link", "7", "/dev/null"});
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_NE(refused.err.find("motorctl: cannot link " + (ports / "com7").string()),
                  std::string::npos)
            << refused.err;
    }
    std::string text;
    std::getline(std::ifstream(file), text);
    EXPECT_EQ(text, "text");
}

// A neighbour keeps turning com5 into a link and then into a regular file of its own while
// motorctl links com5 again and again: the files all stay.
TEST(MotorctlLinkRace, NeverReplacesAFileMadeWhileItWorks) {
    motor::testing::PortDirectory dir;
    motor::testing::EntryRacer racer(dir.path() / "com5", "/dev/zero");
    for (int run = 0; run < 300 && racer.files_lost() == 0; ++run) {
        const auto linked = run_motorctl(dir.path(), {"link", "5", "/dev/null"});
        EXPECT_TRUE(linked.status == 0 || linked.status == 1) << linked.err;
        racer.run_ended();
    }
    racer.stop();
    EXPECT_GT(racer.files_made(), 0);
    EXPECT_EQ(racer.files_lost(), 0) << "of " << racer.files_made() << " files made";
    // No staged link of motorctl's left behind. (A file the neighbour made while its place
    // was taken by one swapped out may have to stay under the staged name, and is named.)
    for (const auto& e : fs::directory_iterator(dir.path())) {
        if (e.path().filename().string().find(".new") == std::string::npos) continue;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path()))) << e.path();
    }
}

}  // namespace
}  // namespace motor::ctl
