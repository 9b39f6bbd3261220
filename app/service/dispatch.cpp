/*
 * Routes a command to the code that answers it, going by its name alone. A constant table gives
 * each name a family and a path, and on first use a sorted index of pointers is built over the
 * entries that are matched exactly. dispatch searches that index first and runs the arm the
 * service holds for the entry, then falls back to the two prefixes, and otherwise answers
 * unknown_command. The order matters, because a few account names have arms of their own that the
 * account prefix would otherwise take. The index is never changed once built, so lookups need no
 * lock.
 */
#include "app/service/dispatch.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "app/service/arms.hpp"

namespace lumaro::service {
namespace {

// The family affects matching as well as grouping: exact_names leaves out the Copy entries and the
// generic Account ones, so moving an entry to another family can change the way it is reached. A
// path other than None stands on Change entries alone, and each Change entry has one. delete_page
// is the single Path::Delete entry, while remove_page goes by Path::Store. List a name once:
// std::sort does not keep equal names in order, so the search could return either entry.
constexpr CommandName kTable[] = {
    {"account_carry_answer", Family::Account, Path::None},
    {"account_delete", Family::Account, Path::None},
    {"account_email", Family::Account, Path::None},
    {"account_email_confirm", Family::Account, Path::None},
    {"account_forget", Family::Account, Path::None},
    {"account_heard", Family::Account, Path::None},
    {"account_help_count", Family::Account, Path::None},
    {"account_help_message", Family::Account, Path::None},
    {"account_lesson_ask", Family::Account, Path::None},
    {"account_let_go", Family::Account, Path::None},
    {"account_link_readings", Family::Account, Path::None},
    {"account_list", Family::Account, Path::None},
    {"account_live_begin", Family::Account, Path::None},
    {"account_live_desk", Family::Account, Path::None},
    {"account_live_desk_keep", Family::Account, Path::None},
    {"account_live_end", Family::Account, Path::None},
    {"account_live_forget", Family::Account, Path::None},
    {"account_live_heard", Family::Account, Path::None},
    {"account_live_list", Family::Account, Path::None},
    {"account_live_listen_close", Family::Account, Path::None},
    {"account_live_listen_open", Family::Account, Path::None},
    {"account_live_listen_send", Family::Account, Path::None},
    {"account_live_read", Family::Account, Path::None},
    {"account_live_turn", Family::Account, Path::None},
    {"account_live_voice", Family::Account, Path::None},
    {"account_local", Family::Account, Path::None},
    {"account_local_set", Family::Account, Path::None},
    {"account_locale", Family::Account, Path::None},
    {"account_scene_ask", Family::Account, Path::None},
    {"account_scene_say", Family::Account, Path::None},
    {"account_send_code", Family::Account, Path::None},
    {"account_sign_in", Family::Account, Path::None},
    {"account_sign_out", Family::Account, Path::None},
    {"account_status", Family::Account, Path::None},
    {"account_view", Family::Account, Path::None},
    {"voice_clip", Family::Account, Path::None},
    {"copy_cancel", Family::Copy, Path::None},
    {"copy_kept", Family::Copy, Path::None},
    {"copy_make", Family::Copy, Path::None},
    {"copy_read", Family::Copy, Path::None},
    {"copy_receive", Family::Copy, Path::None},
    {"copy_restore", Family::Copy, Path::None},
    {"copy_sizes", Family::Copy, Path::None},
    {"algebra_definitions", Family::Read, Path::None},
    {"export_notebook", Family::Read, Path::None},
    {"global_tutor_activity", Family::Read, Path::None},
    {"inspect_math_revision", Family::Read, Path::None},
    {"list_draft_versions", Family::Read, Path::None},
    {"list_logic_models", Family::Read, Path::None},
    {"list_math_items", Family::Read, Path::None},
    {"list_notebook_summaries", Family::Read, Path::None},
    {"list_notebooks", Family::Read, Path::None},
    {"list_page_extractions", Family::Read, Path::None},
    {"list_page_imports", Family::Read, Path::None},
    {"list_page_markings", Family::Read, Path::None},
    {"list_page_versions", Family::Read, Path::None},
    {"list_probability_runs", Family::Read, Path::None},
    {"list_working_steps", Family::Read, Path::None},
    {"logic_definitions", Family::Read, Path::None},
    {"open_guide", Family::Read, Path::None},
    {"open_notebook", Family::Read, Path::None},
    {"page_extraction_activity", Family::Read, Path::None},
    {"provider_status", Family::Read, Path::None},
    {"read_algebra_scope", Family::Read, Path::None},
    {"read_algebra_system", Family::Read, Path::None},
    {"read_counting_view", Family::Read, Path::None},
    {"read_data_cell_origin", Family::Read, Path::None},
    {"read_data_import", Family::Read, Path::None},
    {"read_data_original", Family::Read, Path::None},
    {"read_data_rows", Family::Read, Path::None},
    {"read_data_view", Family::Read, Path::None},
    {"read_geometry_construction", Family::Read, Path::None},
    {"read_integer_view", Family::Read, Path::None},
    {"read_logic_model", Family::Read, Path::None},
    {"read_logic_proof", Family::Read, Path::None},
    {"read_math_item", Family::Read, Path::None},
    {"read_page_asset", Family::Read, Path::None},
    {"read_page_marking", Family::Read, Path::None},
    {"read_page_reading", Family::Read, Path::None},
    {"read_probability_run", Family::Read, Path::None},
    {"read_probability_view", Family::Read, Path::None},
    {"read_sequence_view", Family::Read, Path::None},
    {"read_working_step", Family::Read, Path::None},
    {"accept_algebra_scope", Family::Change, Path::Document},
    {"accept_algebra_system", Family::Change, Path::Document},
    {"accept_counting", Family::Change, Path::Document},
    {"accept_data", Family::Change, Path::Document},
    {"accept_expression", Family::Change, Path::Store},
    {"accept_function_specification", Family::Change, Path::Document},
    {"accept_geometry_construction", Family::Change, Path::Document},
    {"accept_integer", Family::Change, Path::Document},
    {"accept_math_items", Family::Change, Path::Document},
    {"accept_probability", Family::Change, Path::Document},
    {"accept_sequence", Family::Change, Path::Document},
    {"adopt_page_extraction", Family::Change, Path::Store},
    {"append_data_import", Family::Change, Path::Document},
    {"append_working_step", Family::Change, Path::Document},
    {"apply_ink_edit", Family::Change, Path::Store},
    {"begin_data_import", Family::Change, Path::Store},
    {"branch_algebra_scope", Family::Change, Path::Document},
    {"branch_counting", Family::Change, Path::Document},
    {"branch_data", Family::Change, Path::Document},
    {"branch_geometry_construction", Family::Change, Path::Document},
    {"branch_integer", Family::Change, Path::Document},
    {"branch_probability", Family::Change, Path::Document},
    {"branch_sequence", Family::Change, Path::Document},
    {"clear_thought", Family::Change, Path::Store},
    {"create_logic_proof", Family::Change, Path::Document},
    {"create_notebook", Family::Change, Path::Store},
    {"delete_page", Family::Change, Path::Delete},
    {"discard_data_import", Family::Change, Path::Store},
    {"edit_data_rows", Family::Change, Path::Document},
    {"edit_logic_proof", Family::Change, Path::Document},
    {"finish_data_import", Family::Change, Path::Store},
    {"prepare_math_items", Family::Change, Path::Document},
    {"prepare_page_draft", Family::Change, Path::Store},
    {"recover_draft", Family::Change, Path::Store},
    {"redo_edit", Family::Change, Path::Store},
    {"remove_algebra_system", Family::Change, Path::Document},
    {"remove_geometry_object", Family::Change, Path::Document},
    {"remove_logic_proof", Family::Change, Path::Document},
    {"remove_math_item", Family::Change, Path::Document},
    {"remove_page", Family::Change, Path::Store},
    {"remove_working_step", Family::Change, Path::Document},
    {"rename_notebook", Family::Change, Path::Store},
    {"reorder_math_items", Family::Change, Path::Document},
    {"reorder_pages", Family::Change, Path::Store},
    {"restore_revision", Family::Change, Path::Store},
    {"rotate_page", Family::Change, Path::Store},
    {"save_expression_draft", Family::Change, Path::Store},
    {"save_page_reading", Family::Change, Path::Store},
    {"save_page_review_state", Family::Change, Path::Store},
    {"save_question_draft", Family::Change, Path::Store},
    {"set_algebra_context", Family::Change, Path::Document},
    {"set_algebra_view", Family::Change, Path::Store},
    {"set_counting_parameters", Family::Change, Path::Document},
    {"set_counting_view", Family::Change, Path::Store},
    {"set_data_view", Family::Change, Path::Store},
    {"set_domain", Family::Change, Path::Store},
    {"set_evaluation_argument", Family::Change, Path::Store},
    {"set_geometry_inputs", Family::Change, Path::Document},
    {"set_geometry_view", Family::Change, Path::Store},
    {"set_guide_view", Family::Change, Path::Store},
    {"set_integer_values", Family::Change, Path::Document},
    {"set_integer_view", Family::Change, Path::Store},
    {"set_logic_view", Family::Change, Path::Store},
    {"set_math_context", Family::Change, Path::Document},
    {"set_math_view", Family::Change, Path::Store},
    {"set_parameter", Family::Change, Path::Store},
    {"set_probability_inputs", Family::Change, Path::Document},
    {"set_probability_view", Family::Change, Path::Store},
    {"set_sequence_parameters", Family::Change, Path::Document},
    {"set_sequence_view", Family::Change, Path::Store},
    {"undo_edit", Family::Change, Path::Store},
    {"write_data_import_chunk", Family::Change, Path::Store},
    {"review_algebra_scope", Family::Review, Path::None},
    {"review_algebra_system", Family::Review, Path::None},
    {"review_counting", Family::Review, Path::None},
    {"review_data", Family::Review, Path::None},
    {"review_expression", Family::Review, Path::None},
    {"review_function_specification", Family::Review, Path::None},
    {"review_geometry_construction", Family::Review, Path::None},
    {"review_integer", Family::Review, Path::None},
    {"review_math_items", Family::Review, Path::None},
    {"review_probability", Family::Review, Path::None},
    {"review_sequence", Family::Review, Path::None},
    {"evaluate_expression", Family::Preview, Path::None},
    {"preview_geometry_inputs", Family::Preview, Path::None},
    {"preview_math", Family::Preview, Path::None},
    {"validate_expression", Family::Preview, Path::None},
    {"amend_page_marking", Family::Operation, Path::None},
    {"apply_guided_case", Family::Operation, Path::None},
    {"ask_tutor", Family::Operation, Path::None},
    {"begin_page_import", Family::Operation, Path::None},
    {"book_work", Family::Operation, Path::None},
    {"cancel_math_operation", Family::Operation, Path::None},
    {"cancel_page_extraction", Family::Operation, Path::None},
    {"cancel_request", Family::Operation, Path::None},
    {"check_logic_proof", Family::Operation, Path::None},
    {"choose_lines", Family::Operation, Path::None},
    {"continue_tutor", Family::Operation, Path::None},
    {"discard_page_import", Family::Operation, Path::None},
    {"extract_pages", Family::Operation, Path::None},
    {"finish_page_import", Family::Operation, Path::None},
    {"mark_lines", Family::Operation, Path::None},
    {"mark_page", Family::Operation, Path::None},
    {"prepare_empirical_probability", Family::Operation, Path::None},
    {"prepare_probability_copy", Family::Operation, Path::None},
    {"prepare_trial_data", Family::Operation, Path::None},
    {"read_hand", Family::Operation, Path::None},
    {"recognize_source", Family::Operation, Path::None},
    {"resume_page_import", Family::Operation, Path::None},
    {"retry_guide", Family::Operation, Path::None},
    {"retry_guide_result_save", Family::Operation, Path::None},
    {"retry_page_result_save", Family::Operation, Path::None},
    {"run_math_operation", Family::Operation, Path::None},
    {"save_logic_model", Family::Operation, Path::None},
    {"start_guide", Family::Operation, Path::None},
    {"start_probability_trials", Family::Operation, Path::None},
    {"stop_page_import", Family::Operation, Path::None},
    {"write_page", Family::Operation, Path::None},
    {"write_page_import_chunk", Family::Operation, Path::None},
};

// Decides whether an account name is left to the prefix rule. Three names are held back although
// they carry the prefix, and voice_clip fails the prefix test, so four Account entries stay in the
// exact index. For example account_list gives true and account_delete gives false. A new
// "account_" name in this family counts as generic until it is added to the exceptions here.
bool generic_account_name(const CommandName& entry) {
  return entry.family == Family::Account && entry.name.starts_with("account_") && entry.name != "account_carry_answer" &&
         entry.name != "account_delete" && entry.name != "account_forget";
}

// The exact names, sorted by their bytes for a binary search.
const std::vector<const CommandName*>& exact_names() {
  // The lambda runs once, at the first call, and the language makes concurrent first calls wait
  // for it. The stored pointers lead into kTable, which has static storage, so they stay valid for
  // the whole run.
  static const std::vector<const CommandName*> names = [] {
    std::vector<const CommandName*> sorted;
    for (const CommandName& entry : kTable) {
      // A name skipped here is not refused: exact_name returns nullptr for it and dispatch then
      // reaches it by its prefix. copy_make is such a name, and it takes the same way as a "copy_"
      // name that the table does not list at all.
      if (entry.family == Family::Copy || generic_account_name(entry)) continue;
      sorted.push_back(&entry);
    }
    // The search in exact_name compares with the same less-than on string_view. Both orders must
    // stay the same, or the binary search would miss names that are present.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return sorted;
  }();
  return names;
}

}  // namespace

// The span covers the whole table and stays valid for the whole run. It holds more names than
// exact_name can find: account_list is in it, yet exact_name("account_list") is nullptr, so a null
// result there does not mean that a name is missing from the table.
std::span<const CommandName> command_table() { return kTable; }

// Finds the entry by binary search in the sorted index. The result points into the constant table,
// so the caller neither owns it nor has to keep `name` alive for it.
const CommandName* exact_name(std::string_view name) {
  const auto& names = exact_names();
  const auto it = std::lower_bound(names.begin(), names.end(), name,
                                   [](const CommandName* entry, std::string_view n) { return entry->name < n; });
  // lower_bound gives the first entry that is not less than the name, which may be a different
  // one. "open_note" lands on open_notebook, and the comparison turns that into nullptr. The end
  // test must come first, since a name after the last entry leaves nothing to dereference.
  if (it == names.end() || (*it)->name != name) return nullptr;
  return *it;
}

// Looks at the prefix only and does not consult the table, so it does not coincide with
// Family::Read. read_hand is an Operation and passes, while export_notebook and provider_status
// are Read entries and do not.
bool reading_name(std::string_view name) {
  return name.starts_with("list_") || name.starts_with("read_") || name.starts_with("open_");
}

// change_document uses this to choose between a plain offload and a computation under a permit.
// The suffix also fits read_logic_proof and check_logic_proof, so a true result means an edit only
// when the name is already known to be a changing command.
bool logic_edit(std::string_view name) { return name.ends_with("logic_proof"); }

// The name and the arguments are taken by value because the coroutine frame has to own them across
// its awaits. The service is held by reference only, so it must outlive the returned task.
Task<Answer> dispatch(AppService& service, std::string name, json::Value args) {
  if (const CommandName* entry = exact_name(name)) {
    // An arm offers a synchronous or an asynchronous function, and the synchronous one is taken if
    // it is set. It is handed the local name and args directly, which works because it finishes
    // before this coroutine does.
    const arms::Arm arm = service.arms().at(*entry);
    if (arm.sync != nullptr) co_return arm.sync(service, name, args);
    if (arm.async != nullptr) {
      // The name and the arguments are moved into the arm's task, so nothing below may read them
      // again. `entry` is not affected by the move, since it points into the table and not into
      // `name`.
      Task<Answer> run = arm.async(service, std::move(name), std::move(args));
      Answer answer = co_await run;
      co_return answer;
    }
    // A table name without an arm gets the same answer as a name nobody knows, so the caller
    // cannot tell the two cases apart.
    co_return std::unexpected(unknown_command());
  }
  // The copy operations answer their own table, refusing the names they lack alike.
  if (name.starts_with("copy_")) {
    // Reached only when the exact search found nothing. The name is passed on whole, with its
    // prefix, so the copy operations look up "copy_make" and not "make".
    Task<Answer> run = service.copy_command(std::move(name), std::move(args));
    Answer answer = co_await run;
    co_return answer;
  }
  // The account client answers its own table, refusing the names it lacks alike.
  if (name.starts_with("account_")) {
    // The names with an arm of their own, such as account_delete, were answered above and do not
    // arrive here. What does arrive is each generic account name and also any unlisted name with
    // the prefix, still in its full form.
    Task<Answer> run = arms::generic_account(service, std::move(name), std::move(args));
    Answer answer = co_await run;
    co_return answer;
  }
  // Names that fit neither the index nor a prefix end here: "voice_clips" is one letter longer
  // than a table name and starts with neither prefix, so it is unknown.
  co_return std::unexpected(unknown_command());
}

}  // namespace lumaro::service
