#include "entry_racer.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

namespace motor::testing {
namespace {

namespace fs = std::filesystem;

const std::string file_content = "a file of someone else's\n";

// A pause of a few microseconds, of its own length each time, without a system call.
void spin(std::mt19937& random) {
    std::atomic<unsigned> n = random() % 20000;
    while (n.fetch_sub(1, std::memory_order_relaxed) > 0) {
    }
}

}  // namespace

EntryRacer::EntryRacer(fs::path entry, fs::path link_target)
    : entry_(std::move(entry)),
      link_target_(std::move(link_target)),
      staged_link_(entry_.parent_path() / ("racer-" + entry_.filename().string())),
      thread_([this] { race(); }) {}

EntryRacer::~EntryRacer() {
    stop();
    thread_.join();
    std::error_code ec;
    fs::remove(staged_link_, ec);
}

void EntryRacer::run_ended() {
    std::unique_lock lock(mutex_);
    ++runs_ended_;
    ended_.notify_all();
    // The next run waits for the look, so it cannot move the file away again meanwhile.
    checked_.wait(lock, [this] { return !looking_; });
}

void EntryRacer::stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    ended_.notify_all();
}

bool EntryRacer::file_in_place() const {
    if (!fs::is_regular_file(fs::symlink_status(entry_))) return false;
    std::ifstream in(entry_);
    return std::string(std::istreambuf_iterator<char>(in), {}) == file_content;
}

void EntryRacer::race() {
    std::mt19937 random(5);
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        // A link, put in place in one step over whatever is there.
        std::error_code ec;
        fs::remove(staged_link_, ec);
        fs::create_symlink(link_target_, staged_link_, ec);
        fs::rename(staged_link_, entry_, ec);
        spin(random);
        // Then the file where the link was, unless the tool took the place meanwhile.
        if (!fs::is_symlink(fs::symlink_status(entry_)) || !fs::remove(entry_, ec)) continue;
        const int fd = ::open(entry_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        const bool written = ::write(fd, file_content.data(), file_content.size()) ==
                             static_cast<ssize_t>(file_content.size());
        ::close(fd);
        if (!written) continue;
        ++files_made_;
        spin(random);
        if (file_in_place()) continue;
        std::unique_lock lock(mutex_);
        looking_ = true;
        const int seen = runs_ended_;
        ended_.wait(lock, [&] { return runs_ended_ > seen || stopping_; });
        if (!file_in_place()) ++files_lost_;
        looking_ = false;
        checked_.notify_all();
    }
}

}  // namespace motor::testing
