#pragma once
// The simulator's end of the line: the master of a pseudo-terminal in raw mode, whose slave
// the panel opens as its serial device.
//
// The simulator holds no descriptor of the slave, so the line looks like a device nobody else
// has open (the panel refuses a line another process holds). While no program has the slave
// open, the master reports a hang-up and reads fail with EIO: that means "nobody on the line
// yet", not an error. Bytes written meanwhile wait in the terminal for the next opener, which
// purges them. An inotify watch on the slave tells when a program opens or closes it.
//
// A program that sets the exclusive flag (TIOCEXCL) and dies without clearing it leaves the
// flag on the terminal, and only root can open it then; the panel clears it when it closes.

#include <optional>
#include <string>

#include "unique_fd.h"

namespace motor::sim {

class PseudoTerminal {
  public:
    static std::optional<PseudoTerminal> open(std::string& error);

    // Non-blocking; read commands from it, write replies to it.
    int master() const { return master_.get(); }
    // Readable when a program opened or closed the slave; then call someone_holds_it().
    int watch() const { return watch_.get(); }
    // Takes the watch's news; whether a program has the slave open now.
    bool someone_holds_it();
    // Takes the watch's news; whether a program closed the slave since the last call, even
    // when another one has it open by now.
    bool someone_closed_it();
    // "/dev/pts/3".
    const std::string& slave_path() const { return slave_path_; }

  private:
    PseudoTerminal() = default;
    void take_news();

    UniqueFd master_;
    UniqueFd watch_;
    std::string slave_path_;
    bool closed_ = false;
};

}  // namespace motor::sim
