#pragma once
// A hostile neighbour in a port directory for race tests: a thread that keeps turning one entry
// into a link (which a tool may replace or remove) and then into a regular file of its own
// (which no tool may ever replace or remove), and counts the files that went missing.
//
// A tool may move the file away for a moment (a swap it undoes), so a missing file is looked
// for again once the tool's run has ended; the test reports each end with run_ended().

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace motor::testing {

class EntryRacer {
  public:
    // Starts racing on `entry`; the links it makes lead to `link_target`.
    EntryRacer(std::filesystem::path entry, std::filesystem::path link_target);
    // Stops and joins the thread.
    ~EntryRacer();
    EntryRacer(const EntryRacer&) = delete;
    EntryRacer& operator=(const EntryRacer&) = delete;

    // The tool's run (one process, or one object made and destroyed) has ended; returns once
    // the racer has looked for a file that was away during it.
    void run_ended();
    void stop();

    int files_made() const { return files_made_; }
    int files_lost() const { return files_lost_; }

  private:
    void race();
    bool file_in_place() const;

    const std::filesystem::path entry_;
    const std::filesystem::path link_target_;
    const std::filesystem::path staged_link_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::condition_variable checked_;
    int runs_ended_ = 0;
    bool looking_ = false;  // for a file that was not in its place
    bool stopping_ = false;
    std::atomic<int> files_made_{0};
    std::atomic<int> files_lost_{0};
    std::thread thread_;  // last: starts once the rest is there
};

}  // namespace motor::testing
