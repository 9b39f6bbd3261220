#include "desktop/bridge.hpp"

#include <algorithm>
#include <array>

#include "app/runtime/runtime.hpp"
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

struct Entry {
  std::string_view name;
  CommandKind kind;
};

// The command table, in byte order of the names: eight synchronous and four
// asynchronous shell commands, and the generic commands of the service.
constexpr Entry kCommands[] = {
    {"accept_algebra_scope", CommandKind::Generic},
    {"accept_algebra_system", CommandKind::Generic},
    {"accept_counting", CommandKind::Generic},
    {"accept_data", CommandKind::Generic},
    {"accept_expression", CommandKind::Generic},
    {"accept_function_specification", CommandKind::Generic},
    {"accept_geometry_construction", CommandKind::Generic},
    {"accept_integer", CommandKind::Generic},
    {"accept_math_items", CommandKind::Generic},
    {"accept_probability", CommandKind::Generic},
    {"accept_sequence", CommandKind::Generic},
    {"account_carry_answer", CommandKind::Generic},
    {"account_delete", CommandKind::Generic},
    {"account_email", CommandKind::Generic},
    {"account_email_confirm", CommandKind::Generic},
    {"account_forget", CommandKind::Generic},
    {"account_heard", CommandKind::Generic},
    {"account_help_count", CommandKind::Generic},
    {"account_help_message", CommandKind::Generic},
    {"account_lesson_ask", CommandKind::Generic},
    {"account_let_go", CommandKind::Generic},
    {"account_link_readings", CommandKind::Generic},
    {"account_list", CommandKind::Generic},
    {"account_live_begin", CommandKind::Generic},
    {"account_live_desk", CommandKind::Generic},
    {"account_live_desk_keep", CommandKind::Generic},
    {"account_live_end", CommandKind::Generic},
    {"account_live_forget", CommandKind::Generic},
    {"account_live_heard", CommandKind::Generic},
    {"account_live_list", CommandKind::Generic},
    {"account_live_listen_close", CommandKind::Generic},
    {"account_live_listen_open", CommandKind::Generic},
    {"account_live_listen_send", CommandKind::Generic},
    {"account_live_read", CommandKind::Generic},
    {"account_live_turn", CommandKind::Generic},
    {"account_live_voice", CommandKind::Generic},
    {"account_local", CommandKind::Generic},
    {"account_local_set", CommandKind::Generic},
    {"account_locale", CommandKind::Generic},
    {"account_scene_ask", CommandKind::Generic},
    {"account_scene_say", CommandKind::Generic},
    {"account_send_code", CommandKind::Generic},
    {"account_sign_in", CommandKind::Generic},
    {"account_sign_out", CommandKind::Generic},
    {"account_status", CommandKind::Generic},
    {"account_view", CommandKind::Generic},
    {"adopt_page_extraction", CommandKind::Generic},
    {"algebra_definitions", CommandKind::Generic},
    {"amend_page_marking", CommandKind::Generic},
    {"append_data_import", CommandKind::Generic},
    {"append_working_step", CommandKind::Generic},
    {"apply_guided_case", CommandKind::Generic},
    {"apply_ink_edit", CommandKind::Generic},
    {"ask_tutor", CommandKind::Generic},
    {"begin_data_import", CommandKind::Generic},
    {"begin_page_import", CommandKind::Generic},
    {"book_work", CommandKind::Generic},
    {"branch_algebra_scope", CommandKind::Generic},
    {"branch_counting", CommandKind::Generic},
    {"branch_data", CommandKind::Generic},
    {"branch_geometry_construction", CommandKind::Generic},
    {"branch_integer", CommandKind::Generic},
    {"branch_probability", CommandKind::Generic},
    {"branch_sequence", CommandKind::Generic},
    {"cancel_export_notebook", CommandKind::Synchronous},
    {"cancel_math_operation", CommandKind::Generic},
    {"cancel_page_extraction", CommandKind::Generic},
    {"cancel_request", CommandKind::Generic},
    {"check_logic_proof", CommandKind::Generic},
    {"choose_lines", CommandKind::Generic},
    {"clear_thought", CommandKind::Generic},
    {"continue_tutor", CommandKind::Generic},
    {"copy_cancel", CommandKind::Generic},
    {"copy_hand", CommandKind::Asynchronous},
    {"copy_kept", CommandKind::Generic},
    {"copy_make", CommandKind::Generic},
    {"copy_opened", CommandKind::Synchronous},
    {"copy_read", CommandKind::Generic},
    {"copy_receive", CommandKind::Generic},
    {"copy_restore", CommandKind::Generic},
    {"copy_sizes", CommandKind::Generic},
    {"create_logic_proof", CommandKind::Generic},
    {"create_notebook", CommandKind::Generic},
    {"delete_page", CommandKind::Generic},
    {"discard_data_import", CommandKind::Generic},
    {"discard_page_import", CommandKind::Generic},
    {"edit_data_rows", CommandKind::Generic},
    {"edit_logic_proof", CommandKind::Generic},
    {"evaluate_expression", CommandKind::Generic},
    {"export_notebook", CommandKind::Generic},
    {"extract_pages", CommandKind::Generic},
    {"finish_close", CommandKind::Synchronous},
    {"finish_data_import", CommandKind::Generic},
    {"finish_page_import", CommandKind::Generic},
    {"global_tutor_activity", CommandKind::Generic},
    {"inspect_math_revision", CommandKind::Generic},
    {"list_draft_versions", CommandKind::Generic},
    {"list_logic_models", CommandKind::Generic},
    {"list_math_items", CommandKind::Generic},
    {"list_notebook_summaries", CommandKind::Generic},
    {"list_notebooks", CommandKind::Generic},
    {"list_page_extractions", CommandKind::Generic},
    {"list_page_imports", CommandKind::Generic},
    {"list_page_markings", CommandKind::Generic},
    {"list_page_versions", CommandKind::Generic},
    {"list_probability_runs", CommandKind::Generic},
    {"list_working_steps", CommandKind::Generic},
    {"logic_definitions", CommandKind::Generic},
    {"mark_lines", CommandKind::Generic},
    {"mark_page", CommandKind::Generic},
    {"open_external_link", CommandKind::Synchronous},
    {"open_guide", CommandKind::Generic},
    {"open_notebook", CommandKind::Generic},
    {"page_extraction_activity", CommandKind::Generic},
    {"prepare_empirical_probability", CommandKind::Generic},
    {"prepare_math_items", CommandKind::Generic},
    {"prepare_page_draft", CommandKind::Generic},
    {"prepare_probability_copy", CommandKind::Generic},
    {"prepare_trial_data", CommandKind::Generic},
    {"preview_geometry_inputs", CommandKind::Generic},
    {"preview_math", CommandKind::Generic},
    {"provider_status", CommandKind::Generic},
    {"read_algebra_scope", CommandKind::Generic},
    {"read_algebra_system", CommandKind::Generic},
    {"read_counting_view", CommandKind::Generic},
    {"read_data_cell_origin", CommandKind::Generic},
    {"read_data_import", CommandKind::Generic},
    {"read_data_original", CommandKind::Generic},
    {"read_data_rows", CommandKind::Generic},
    {"read_data_view", CommandKind::Generic},
    {"read_geometry_construction", CommandKind::Generic},
    {"read_hand", CommandKind::Generic},
    {"read_integer_view", CommandKind::Generic},
    {"read_logic_model", CommandKind::Generic},
    {"read_logic_proof", CommandKind::Generic},
    {"read_math_item", CommandKind::Generic},
    {"read_page_asset", CommandKind::Generic},
    {"read_page_marking", CommandKind::Generic},
    {"read_page_reading", CommandKind::Generic},
    {"read_probability_run", CommandKind::Generic},
    {"read_probability_view", CommandKind::Generic},
    {"read_sequence_view", CommandKind::Generic},
    {"read_working_step", CommandKind::Generic},
    {"recognize_source", CommandKind::Generic},
    {"recover_draft", CommandKind::Generic},
    {"redo_edit", CommandKind::Generic},
    {"remove_algebra_system", CommandKind::Generic},
    {"remove_geometry_object", CommandKind::Generic},
    {"remove_logic_proof", CommandKind::Generic},
    {"remove_math_item", CommandKind::Generic},
    {"remove_page", CommandKind::Generic},
    {"remove_working_step", CommandKind::Generic},
    {"rename_notebook", CommandKind::Generic},
    {"reorder_math_items", CommandKind::Generic},
    {"reorder_pages", CommandKind::Generic},
    {"restore_revision", CommandKind::Generic},
    {"resume_page_import", CommandKind::Generic},
    {"retry_guide", CommandKind::Generic},
    {"retry_guide_result_save", CommandKind::Generic},
    {"retry_open_store", CommandKind::Asynchronous},
    {"retry_page_result_save", CommandKind::Generic},
    {"review_algebra_scope", CommandKind::Generic},
    {"review_algebra_system", CommandKind::Generic},
    {"review_counting", CommandKind::Generic},
    {"review_data", CommandKind::Generic},
    {"review_expression", CommandKind::Generic},
    {"review_function_specification", CommandKind::Generic},
    {"review_geometry_construction", CommandKind::Generic},
    {"review_integer", CommandKind::Generic},
    {"review_math_items", CommandKind::Generic},
    {"review_probability", CommandKind::Generic},
    {"review_sequence", CommandKind::Generic},
    {"rotate_page", CommandKind::Generic},
    {"run_math_operation", CommandKind::Generic},
    {"save_export_notebook", CommandKind::Asynchronous},
    {"save_expression_draft", CommandKind::Generic},
    {"save_logic_model", CommandKind::Generic},
    {"save_page_reading", CommandKind::Generic},
    {"save_page_review_state", CommandKind::Generic},
    {"save_question_draft", CommandKind::Generic},
    {"set_algebra_context", CommandKind::Generic},
    {"set_algebra_view", CommandKind::Generic},
    {"set_counting_parameters", CommandKind::Generic},
    {"set_counting_view", CommandKind::Generic},
    {"set_data_view", CommandKind::Generic},
    {"set_domain", CommandKind::Generic},
    {"set_evaluation_argument", CommandKind::Generic},
    {"set_geometry_inputs", CommandKind::Generic},
    {"set_geometry_view", CommandKind::Generic},
    {"set_guide_view", CommandKind::Generic},
    {"set_integer_values", CommandKind::Generic},
    {"set_integer_view", CommandKind::Generic},
    {"set_logic_view", CommandKind::Generic},
    {"set_math_context", CommandKind::Generic},
    {"set_math_view", CommandKind::Generic},
    {"set_parameter", CommandKind::Generic},
    {"set_probability_inputs", CommandKind::Generic},
    {"set_probability_view", CommandKind::Generic},
    {"set_sequence_parameters", CommandKind::Generic},
    {"set_sequence_view", CommandKind::Generic},
    {"start_guide", CommandKind::Generic},
    {"start_probability_trials", CommandKind::Generic},
    {"startup_status", CommandKind::Synchronous},
    {"stop_page_import", CommandKind::Generic},
    {"undo_edit", CommandKind::Generic},
    {"update_apply", CommandKind::Synchronous},
    {"update_check", CommandKind::Asynchronous},
    {"update_fetch", CommandKind::Synchronous},
    {"update_status", CommandKind::Synchronous},
    {"validate_expression", CommandKind::Generic},
    {"voice_clip", CommandKind::Generic},
    {"write_data_import_chunk", CommandKind::Generic},
    {"write_page", CommandKind::Generic},
    {"write_page_import_chunk", CommandKind::Generic},
};
static_assert(std::size(kCommands) == 214);

constexpr std::array<std::string_view, std::size(kCommands)> kNames = [] {
  std::array<std::string_view, std::size(kCommands)> names{};
  for (std::size_t i = 0; i < std::size(kCommands); ++i) names[i] = kCommands[i].name;
  return names;
}();

// The command's arguments: the payload's "args", which synchronous commands
// that take it require.
std::optional<json::Value> required_args(const json::Value& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto found = payload.find("args");
  if (found == payload.end()) return std::nullopt;
  return *found;
}

Reply missing_args(std::string_view name) {
  return refused("The command " + std::string(name) + " needs its argument args.");
}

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

void asynchronous(AppState& state, std::string_view name, json::Value payload, Respond respond) {
  if (name == "retry_open_store") return retry_open_store(state, std::move(respond));
  if (name == "update_check") return update_check(state, std::move(respond));
  json::Value args = generic_arguments(payload);
  if (name == "copy_hand") return copy_hand(state, std::move(args), std::move(respond));
  return save_export_notebook(state, std::move(args), std::move(respond));
}

void generic(AppState& state, std::string name, json::Value payload, Respond respond) {
  state.tasks.post([&state, name = std::move(name), args = generic_arguments(payload),
                    respond = std::move(respond)]() mutable {
    if (!state.runtime) return respond(refused("The store runtime is not registered."));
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
                                      service.reset();
                                      respond(std::move(reply));
                                    });
  });
}

}  // namespace

std::optional<CommandKind> command_kind(std::string_view name) {
  const auto found = std::lower_bound(std::begin(kCommands), std::end(kCommands), name,
                                      [](const Entry& entry, std::string_view key) { return entry.name < key; });
  if (found == std::end(kCommands) || found->name != name) return std::nullopt;
  return found->kind;
}

std::span<const std::string_view> command_names() { return kNames; }

std::expected<PageCall, std::string> read_page_call(std::string_view text) {
  auto parsed = json::parse(text, json::kCommandText);
  if (!parsed) return std::unexpected(json::explain(parsed.error()));
  const std::string shape = "A call names its command and carries one payload object.";
  if (!parsed->is_object()) return std::unexpected(shape);
  json::Value& message = *parsed;
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string()) return std::unexpected(shape);
  for (const auto& [key, value] : message.items()) {
    if (key != "command" && key != "payload") return std::unexpected(shape);
  }
  PageCall call{command->get<std::string>(), json::Value::object()};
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

bool handle_command(AppState& state, std::string_view name, json::Value payload, Respond respond) {
  if (is_builtin_operation(name)) {
    respond(builtin_operation(state, name));
    return true;
  }
  const std::optional<CommandKind> kind = command_kind(name);
  if (!kind) {
    respond(refused("The command " + std::string(name) + " is not known."));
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
