#pragma once
// What the error codes of opening and using a COM port mean for the operator. Windows does not
// say who holds a port: "access denied" on open is another handle holding it, and nothing more
// can be found out. Pure, so the codes can be checked from a table without a device.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port_failure.h"

namespace motor {

// CreateFile of \\.\COMn failed with `error`.
PortFailureKind open_error_kind(DWORD error);

// Setting up the line (time-outs, event mask, device control block) failed with `error`.
PortFailureKind line_error_kind(DWORD error);

// A read or write failed with `error` in a way that means the device is no longer there.
bool means_device_gone(DWORD error);

// Whether a read's outcome ends reception as a loss. A read error on a device that still answers
// is taken once for a hiccup (the inbox CDC driver has been seen ending a read with
// ERROR_OPERATION_ABORTED on a port that stays); the next read decides. An error while the
// system removes the device, or on a device whose driver no longer answers, is the loss at once.
class ReadErrors {
  public:
    // `error` ERROR_SUCCESS: the read went well. `still_answers` is asked only when it matters.
    template <typename StillAnswers>
    bool lost_after(DWORD error, bool removing, StillAnswers still_answers) {
        if (error == ERROR_SUCCESS) {
            retried_ = false;
            return false;
        }
        if (!removing && !retried_ && still_answers()) {
            retried_ = true;
            return false;
        }
        return true;
    }

  private:
    bool retried_ = false;
};

// The failure of opening `path` with `error`; `ports_with_device` fills in no_device.
PortFailure open_failure(DWORD error, const std::string& path,
                         const std::vector<std::int32_t>& ports_with_device);

// The failure of setting up the line of `path` with `error` (ERROR_SUCCESS: the settings use a
// code this system does not support).
PortFailure line_failure(DWORD error, const std::string& path);

}  // namespace motor
