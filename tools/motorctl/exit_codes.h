#pragma once
// The exit status of motorctl, fixed for scripts: the help text, the manual page and the README
// list the same values.

namespace motor::ctl {

enum class ExitCode : int {
    ok = 0,                // every command got its reply (read-address: at least one motor)
    failure = 1,           // something else went wrong: a link refused, a file system error
    usage = 2,             // wrong command line or batch line
    port_unavailable = 3,  // the port cannot be opened, or it went away
    no_reply = 4,          // no reply within the time-out, after every retry
    invalid_reply = 5,     // bytes came, but no reply whose checksum holds
};

constexpr int exit_status(ExitCode code) {
    return static_cast<int>(code);
}

}  // namespace motor::ctl
