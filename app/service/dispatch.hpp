// The command table and the match of a command name.
//
// Names are matched exactly (same bytes, same length, case-sensitive, nothing
// trimmed or folded). After the exact names come two prefixes: a name
// beginning "copy_" goes to the copy operations and one beginning "account_"
// to the account client, each of which refuses a name it does not know. Every
// other name is "unknown_command".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/service/service.hpp"

namespace lumaro::service {

enum class Family : std::uint8_t { Account, Copy, Read, Change, Review, Preview, Operation };

// How a changing command reaches the store.
enum class Path : std::uint8_t {
  None,      // not a changing command
  Document,  // replay, preparation by the edit pipeline, application by the store
  Store,     // replay, the store's own preparation where it needs mathematics, application
  Delete,    // the store forgets the notebook
};

struct CommandName {
  std::string_view name;
  Family family;
  Path path;
};

// Every name the dispatcher knows, by family and then by name: the exact names
// and every name the copy operations and the account client answer. The
// window's command table offers these names as its generic commands.
std::span<const CommandName> command_table();

// The entry of a name matched by the exact rule: every table name except the
// copy names and the account names served by the generic account arm.
const CommandName* exact_name(std::string_view name);

// Names whose first five characters are "list_", "read_" or "open_".
bool reading_name(std::string_view name);

// A logic edit is prepared on a blocking worker without a computation permit.
// Only the command's own kind decides: the names ending in "logic_proof". No
// member of the page's payload can move an edit out of the permits.
bool logic_edit(std::string_view name);

// Matches the name and runs its arm; the arm's answer is the command's.
Task<Answer> dispatch(AppService& service, std::string name, json::Value args);

}  // namespace lumaro::service
