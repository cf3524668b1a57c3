#pragma once
// Another process that holds a device open until destroyed: with an flock, as a careful serial
// program does, or with a plain open(), as cat or a terminal program does. It names itself
// "line-holder" so that a test can tell it from the test program.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace motor::testing {

inline constexpr const char* holder_name = "line-holder";

class HoldingChild {
  public:
    enum class Hold { with_flock, plain_open };

    // Fork it before any port starts its worker, so that the child is single-threaded.
    HoldingChild(const std::string& path, Hold hold) {
        int ready[2];
        int release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2");
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);  // else the child would wait for itself to let go
            prctl(PR_SET_NAME, holder_name);
            const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const bool holding =
                fd >= 0 && (hold == Hold::plain_open || flock(fd, LOCK_EX | LOCK_NB) == 0);
            const char answer = holding ? 1 : 0;
            if (write(ready[1], &answer, 1) != 1) _exit(1);
            char ignored;
            const ssize_t ended = read(release[0], &ignored, 1);  // 0 once the parent lets go
            _exit(ended == 0 ? 0 : 1);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        pollfd answer{ready[0], POLLIN, 0};
        char holding = 0;
        const bool answered = poll(&answer, 1, 10'000) == 1 && read(ready[0], &holding, 1) == 1;
        close(ready[0]);
        if (!answered || holding != 1) throw std::runtime_error("the child could not hold it");
    }
    ~HoldingChild() {
        close(release_);
        waitpid(pid_, nullptr, 0);
    }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

}  // namespace motor::testing
