#pragma once
// How motorctl writes a command's result: plain lines a person reads ("010203 position 128"),
// or one JSON object per line for scripts.

#include <string>
#include <string_view>
#include <vector>

#include "exchange.h"
#include "shown_text.h"

namespace motor::ctl {

// What the JSON field "status" says for an exit code: "ok", "no-reply", ...
std::string_view status_name(ExitCode code);

// "010203 position 128" per reply; a failure gives "010203 error: no reply ..." when
// `with_failure` (batch mode, where every command has its line), else nothing.
std::vector<std::string> plain_lines(const ExchangeResult& result, bool with_failure);

// One object per reply, or one for the failure.
std::vector<std::string> json_lines(std::string_view command, const ExchangeResult& result);

// An object for a command that never reached the line: a port that did not open, a batch line
// that was wrong. `request` is null when there is no frame; an empty command or address is null.
std::string json_failure(std::string_view command, std::string_view address, const Frame* request,
                         ExitCode status, std::string_view error);

// The frame of --dry-run: "03 02 01 00 32 38", or its JSON object.
std::string frame_hex(const Frame& frame);
std::string json_dry_run(std::string_view command, const Frame& request);

using cli::json_string;

}  // namespace motor::ctl
