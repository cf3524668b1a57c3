// Figures for motorctl against motor-sim on a pseudo-terminal: commands per second in batch
// mode, and process start to exit for one read-position. Prints figures; judges nothing.
//
//   motorctl-bench [batch commands, default 5000] [single runs, default 50]
//
// The simulator answers at once (--reply-delay=0), so the figures are motorctl's own and the
// line's, not a motor's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ctl_run.h"
#include "port_directory.h"
#include "sim_process.h"

namespace {

using namespace std::chrono_literals;
using motor::ctl::test::run_motorctl;

double ms(std::chrono::microseconds d) {
    return static_cast<double>(d.count()) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int batch = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int singles = argc > 2 ? std::atoi(argv[2]) : 50;
    motor::testing::PortDirectory dir;
    motor::sim::test::SimProcess sim(dir.path(), {"--port=3", "--quiet", "--reply-delay=0"});
    if (!sim.wait_ready()) {
        std::fprintf(stderr, "motorctl-bench: motor-sim did not start: %s\n", sim.errors().c_str());
        return 1;
    }

    std::string input;
    for (int i = 0; i < batch; ++i) input += "read-position\n";
    const auto run = run_motorctl(dir.path(), {"--port", "3", "-"}, input, 600s);
    const auto lines = run.lines();
    const auto answered = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(" position ") != std::string::npos;
    });
    std::printf("batch: %d commands, %zu replies, exit %d, %.0f ms: %.0f commands/s\n", batch,
                static_cast<std::size_t>(answered), run.status.value_or(-1),
                static_cast<double>(run.elapsed.count()),
                batch * 1000.0 / static_cast<double>(std::max<long long>(run.elapsed.count(), 1)));

    std::vector<std::chrono::microseconds> took;
    int failed = 0;
    for (int i = 0; i < singles; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto one = run_motorctl(dir.path(), {"--port", "3", "read-position"});
        took.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start));
        if (one.status != 0) ++failed;
    }
    std::sort(took.begin(), took.end());
    std::printf(
        "single read-position, start to exit: median %.1f ms, p90 %.1f ms, max %.1f ms "
        "over %d runs (%d failed)\n",
        ms(took[took.size() / 2]), ms(took[took.size() * 9 / 10]), ms(took.back()), singles,
        failed);
    return 0;
}
