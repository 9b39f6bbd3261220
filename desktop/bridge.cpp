/*
 * Turns page messages into command calls and sends each call to the code that answers it.
 * read_page_call yields the name and payload that handle_command takes. handle_command tries the
 * built-in operations first, then looks the name up in one sorted table, built on first use and
 * unchanged afterwards. The kind found there picks the route: an answer before the call returns, a
 * shell function that takes over the reply callback, or a task that passes the command to the
 * service. The callback is move-only and is handed along each route, so exactly one place must end
 * up calling it.
 */
#include "desktop/bridge.hpp"

#include <algorithm>
#include <vector>

#include "app/runtime/runtime.hpp"
#include "app/service/dispatch.hpp"
#include "app/service/service.hpp"
#include "desktop/close.hpp"
#include "desktop/copies.hpp"
#include "desktop/export.hpp"
#include "desktop/links.hpp"
#include "desktop/permissions.hpp"
#include "desktop/runtime.hpp"
#include "desktop/state.hpp"
#include "desktop/updates.hpp"

namespace lumaro::desktop {

Reply resolved(json::Value value) { return Reply{true, std::move(value)}; }
Reply rejected(const model::AppError& error) { return Reply{false, model::rejection(error)}; }
Reply refused(std::string text) { return Reply{false, json::Value(std::move(text))}; }

namespace {

// Holds only a view of the name, so the text behind it must outlive the table, which lasts as long
// as the program.
struct Entry {
  std::string_view name;
  CommandKind kind;
};

// The shell's own commands, in byte order of the names: eight answered on the
// main thread and four run as tasks of the shell.
constexpr Entry kShellCommands[] = {
    {"cancel_export_notebook", CommandKind::Synchronous},
    {"copy_hand", CommandKind::Asynchronous},
    {"copy_opened", CommandKind::Synchronous},
    {"finish_close", CommandKind::Synchronous},
    {"open_external_link", CommandKind::Synchronous},
    {"retry_open_store", CommandKind::Asynchronous},
    {"save_export_notebook", CommandKind::Asynchronous},
    {"startup_status", CommandKind::Synchronous},
    {"update_apply", CommandKind::Synchronous},
    {"update_check", CommandKind::Asynchronous},
    {"update_fetch", CommandKind::Synchronous},
    {"update_status", CommandKind::Synchronous},
};

// The command table, in byte order of the names: the shell's own commands and,
// as generic commands, every name the service's dispatcher knows (its one
// table, service::command_table), so that the window offers exactly the
// commands the service answers.
const std::vector<Entry>& commands() {
  static const std::vector<Entry> table = [] {
    std::vector<Entry> all(std::begin(kShellCommands), std::end(kShellCommands));
    for (const service::CommandName& entry : service::command_table())
      all.push_back({entry.name, CommandKind::Generic});
    // command_kind searches by halves and depends on this order. Names must differ between the two
    // lists: the sort does not fix the order of equal names, so either kind could be found.
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return all;
  }();
  return table;
}

// The command's arguments: the payload's "args", which synchronous commands
// that take it require.
std::optional<json::Value> required_args(const json::Value& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto found = payload.find("args");
  if (found == payload.end()) return std::nullopt;
  // A null "args" counts as given and is returned as null, whereas generic_arguments turns it into
  // an empty object.
  return *found;
}

Reply missing_args(std::string_view name) {
  return refused("The command " + std::string(name) + " needs its argument args.");
}

// Commands without arguments are matched before the payload is looked at, so they work with any
// payload. The last return takes every name left over: a new synchronous entry in kShellCommands
// needs its own branch here, or it would run cancel_export_notebook.
Reply synchronous(AppState& state, std::string_view name, const json::Value& payload) {
  if (name == "startup_status") return startup_status(state);
  if (name == "finish_close") return finish_close(state);
  if (name == "copy_opened") return copy_opened(state);
  if (name == "update_status") return update_status(state);
  if (name == "update_fetch") return update_fetch(state);
  if (name == "update_apply") return update_apply(state);
  const std::optional<json::Value> args = required_args(payload);
  if (!args) return missing_args(name);
  if (name == "open_external_link") return open_external_link(state, *args);
  return cancel_export_notebook(state, *args);
}

// Missing arguments become an empty object here rather than a refusal. As in synchronous, the last
// return takes whatever name is left, here as save_export_notebook.
void asynchronous(AppState& state, std::string_view name, json::Value payload, Respond respond) {
  if (name == "retry_open_store") return retry_open_store(state, std::move(respond));
  if (name == "update_check") return update_check(state, std::move(respond));
  json::Value args = generic_arguments(payload);
  if (name == "copy_hand") return copy_hand(state, std::move(args), std::move(respond));
  return save_export_notebook(state, std::move(args), std::move(respond));
}

// Takes the name as an owned string because the posted task can run after the caller's text is
// gone. The state is captured by reference and must outlive the task.
void generic(AppState& state, std::string name, json::Value payload, Respond respond) {
  state.tasks.post([&state, name = std::move(name), args = generic_arguments(payload),
                    respond = std::move(respond)]() mutable {
    if (!state.runtime) return respond(refused("The store runtime is not registered."));
    // Starts as the error, so a lock that cannot be taken is answered with it. The lock is held
    // only within the next statement.
    app::Result<std::shared_ptr<service::AppService>> found = std::unexpected(runtime_unavailable());
    if (auto held = state.runtime->lock()) found = (*held)->service();
    // Answered with the lock released: the caller may end the runtime as soon
    // as it has its answer.
    if (!found) return respond(rejected(found.error()));
    std::shared_ptr<service::AppService> service = std::move(*found);
    // The task keeps its own reference to the service until it answers.
    service::start<service::Answer>(service->command(std::move(name), std::move(args)),
                                    [service, respond = std::move(respond)](service::Answer answer) mutable {
                                      Reply reply = answer ? resolved(std::move(*answer)) : rejected(answer.error());
                                      // The callback's reference goes before the reply does,
                                      // because the caller may end the runtime once answered.
                                      service.reset();
                                      respond(std::move(reply));
                                    });
  });
}

}  // namespace

std::optional<CommandKind> command_kind(std::string_view name) {
  const std::vector<Entry>& table = commands();
  const auto found = std::lower_bound(table.begin(), table.end(), name,
                                      [](const Entry& entry, std::string_view key) { return entry.name < key; });
  // The search stops at the first name not below the one asked for, which may be another:
  // "update_appl" can stop at "update_apply". Only an equal name counts.
  if (found == table.end() || found->name != name) return std::nullopt;
  return found->kind;
}

std::span<const std::string_view> command_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const Entry& entry : commands()) all.push_back(entry.name);
    return all;
  }();
  return names;
}

Reply unknown_command(std::string_view name) { return refused("The command " + std::string(name) + " is not known."); }

std::expected<PageCall, std::string> read_page_call(std::string_view text) {
  auto parsed = json::parse(text, json::kCommandText);
  if (!parsed) return std::unexpected(json::explain(parsed.error()));
  const std::string shape = "A call names its command and carries one payload object.";
  if (!parsed->is_object()) return std::unexpected(shape);
  json::Value& message = *parsed;
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string()) return std::unexpected(shape);
  // Any other member refuses the whole call: {"command": "copy_hand", "args": {}} fails because
  // "args" belongs inside "payload".
  for (const auto& [key, value] : message.items()) {
    if (key != "command" && key != "payload") return std::unexpected(shape);
  }
  PageCall call{command->get<std::string>(), json::Value::object()};
  // The payload may be any JSON value, even null; its shape is judged later, when the arguments
  // are taken from it.
  if (const auto payload = message.find("payload"); payload != message.end()) call.payload = std::move(*payload);
  return call;
}

json::Value generic_arguments(const json::Value& payload) {
  if (payload.is_object()) {
    const auto found = payload.find("args");
    if (found != payload.end() && !found->is_null()) return *found;
  }
  return json::Value::object();
}

// The result tells only whether the name was known; a known command that is rejected still gives
// true.
bool handle_command(AppState& state, std::string_view name, json::Value payload, Respond respond) {
  if (is_builtin_operation(name)) {
    respond(builtin_operation(state, name));
    return true;
  }
  const std::optional<CommandKind> kind = command_kind(name);
  if (!kind) {
    respond(unknown_command(name));
    return false;
  }
  switch (*kind) {
    case CommandKind::Synchronous:
      respond(synchronous(state, name, payload));
      break;
    case CommandKind::Asynchronous:
      asynchronous(state, name, std::move(payload), std::move(respond));
      break;
    case CommandKind::Generic:
      generic(state, std::string(name), std::move(payload), std::move(respond));
      break;
  }
  return true;
}

}  // namespace lumaro::desktop
