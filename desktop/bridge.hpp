// The command bridge: the one door through which the page reaches the native
// side.
//
// The page calls a command by name with a payload object whose key "args"
// holds the command's arguments, and receives a promise. The handler matches
// the name exactly against a fixed table: eight synchronous shell commands are
// answered on the main thread, four asynchronous shell commands and every
// generic command run as tasks on the service runtime, and the generic ones are
// handed to `AppService::command` unchanged. Names of the shell's built-in
// operations ("group|operation") go through the page's permission grant
// instead.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::desktop {

struct AppState;

// One answer to the page: resolved with `value`, or rejected with it (an
// AppError object, or the shell's own text for a call it could not make).
struct Reply {
  bool ok = true;
  json::Value value;
};
// Delivers a reply to the page's promise; callable from any thread, once.
using Respond = std::move_only_function<void(Reply)>;

Reply resolved(json::Value value);
Reply rejected(const model::AppError& error);
Reply refused(std::string text);

enum class CommandKind { Synchronous, Asynchronous, Generic };

// The kind of a command name, or none for a name the table does not hold.
std::optional<CommandKind> command_kind(std::string_view name);
// Every name of the table, in byte order.
std::span<const std::string_view> command_names();
// The refusal of a name the table does not hold.
Reply unknown_command(std::string_view name);

// Handles one invocation; `respond` is called exactly once, now or later.
// Answers false for a name the shell does not know: the page's promise is then
// rejected with the shell's text and nothing else happens.
bool handle_command(AppState& state, std::string_view name, json::Value payload, Respond respond);

// One call as the page object sends it: {"command": NAME, "payload": PAYLOAD}.
struct PageCall {
  std::string name;
  json::Value payload;  // an empty object when the message has none
};

// Reads one message of the page with the reader of every command entry: at
// most json::kMaxCommandBytes (checked before any reading), strict JSON with
// no repeated key at any depth, an object whose members are the text
// "command" and, optionally, "payload". A refusal is the shell's text saying
// what is wrong. It does real work on large texts: never call it on the main
// thread.
std::expected<PageCall, std::string> read_page_call(std::string_view text);

// The arguments a generic command hands to the service: the payload's "args",
// or an empty object when it is absent or null.
json::Value generic_arguments(const json::Value& payload);

}  // namespace lumaro::desktop
