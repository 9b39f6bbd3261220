// The command runner's line protocol, shared by the lumaro-commands tool and the
// tests that drive the service through it.
//
// Input: one JSON object per line, {"command": NAME, "args": ARGS} ("args" may
// be left out for commands without arguments; blank lines are skipped).
// Output: one line per command, {"ok": ANSWER} or {"error": APPERROR}, and one
// {"event": EVENT} line per service event, all in the value form (keys in byte
// order, no whitespace). A line that is not such an object answers an
// "invalid_request" error and the run goes on; a line that is not JSON at all
// (or holds a repeated key, or is longer than json::kMaxCommandBytes) gets a
// message saying what is wrong with it, the length checked before any reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/service/service.hpp"

namespace lumaro::service {

struct CommandLine {
  std::string command;
  json::Value args;
};

// The command of one input line; nothing for a blank line.
std::optional<app::Result<CommandLine>> read_command_line(std::string_view line);

std::string answer_line(const Answer& answer);
std::string event_line(const json::Value& event);

// Runs one input line to completion on the service; the output line, or
// nothing for a blank line.
std::optional<std::string> run_line(AppService& service, std::string_view line);

}  // namespace lumaro::service
