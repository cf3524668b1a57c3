// Figures for opening a port while many other processes run: every open looks through /proc
// for other holders of the device, so its time grows with the processes the look can read.
// Prints figures; judges nothing.
//
//   open-bench [other processes, default 2000] [opens, default 100]
//
// The other processes are children that hold a few descriptors each (as a shell's sleep does)
// and wait for the end of a pipe; they end with this program.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "event_queue.h"
#include "port_directory.h"
#include "pty_pair.h"
#include "serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace testing = motor::testing;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "open-bench: %s\n", what.c_str());
    std::exit(1);
}

// Children blocked in read() on a pipe whose write end only this process holds; closing that
// end lets every one of them finish.
class Crowd {
  public:
    explicit Crowd(int size) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
        for (int i = 0; i < size; ++i) {
            const pid_t pid = fork();
            if (pid < 0) fail("fork: only " + std::to_string(i) + " other processes");
            if (pid == 0) {
                close(ends[1]);
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                char ignored;
                [[maybe_unused]] const ssize_t n = read(ends[0], &ignored, 1);
                _exit(0);
            }
            children_.push_back(pid);
        }
        close(ends[0]);
        release_ = ends[1];
    }
    ~Crowd() {
        close(release_);
        for (const pid_t pid : children_) waitpid(pid, nullptr, 0);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

  private:
    std::vector<pid_t> children_;
    int release_ = -1;
};

struct Spread {
    double median_ms;
    double p90_ms;
    double max_ms;
};

Spread spread(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back()};
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The time from start_port to started, and the processor time this thread spent on it (the
// look through /proc runs here): the second depends far less on how busy the machine is.
struct Opens {
    Spread wall;
    Spread cpu;
};

Opens opens(motor::SerialPort& port, int count) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        const double cpu_start = thread_cpu_ms();
        if (port.start_port() != 1) fail("start failed: " + port.last_error());
        cpu.push_back(thread_cpu_ms() - cpu_start);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        port.stop_port();
    }
    return {spread(wall), spread(cpu)};
}

void print(const char* what, const Opens& o) {
    std::printf("  %s: median %.3f ms, p90 %.3f ms, max %.3f ms; processor time median %.3f ms\n",
                what, o.wall.median_ms, o.wall.p90_ms, o.wall.max_ms, o.cpu.median_ms);
}

}  // namespace

int main(int argc, char** argv) {
    const int others = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;

    testing::PortDirectory ports;
    testing::PtyPair line;
    testing::EventQueue events;
    motor::SerialPort port(events.poster());
    ports.link(1, line.slave_path());
    port.set_com_number(1);

    const Opens alone = opens(port, count);
    std::printf("open-bench: %d opens of %s, start_port to started\n", count,
                line.slave_path().c_str());
    print("without other processes", alone);
    {
        const Crowd crowd(others);
        const Opens crowded = opens(port, count);
        print(("with " + std::to_string(others) + " other processes").c_str(), crowded);
    }
    return 0;
}
