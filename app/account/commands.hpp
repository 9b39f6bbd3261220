// The names of the account client's commands (Account::command).
#pragma once

#include <span>
#include <string_view>

namespace lumaro::account {

// Every "account_" name Account::command answers, in byte order; it refuses
// any other with "unknown_command".
std::span<const std::string_view> command_names();

}  // namespace lumaro::account
