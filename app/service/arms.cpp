/*
 * Pairs each command name with the function that runs it. `of` chooses by the entry's family:
 * reads are searched in a sorted table, changes go by their path, and the other families compare
 * names one by one. `built_in` runs `of` once over command_table() and keeps the results in the
 * same order, so that `Table::at` later finds an arm by position without comparing names.
 * `Table::with` derives a changed copy. A name without an arm is not an error here: it yields an
 * Arm whose two pointers are both null.
 */
#include "app/service/arms.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>


namespace lumaro::service::arms {
namespace {

// Reading names and their arms.
constexpr std::pair<std::string_view, Arm> kReads[] = {
    {"algebra_definitions", {.sync = algebra_definitions}},
    {"export_notebook", {.sync = export_notebook}},
    {"global_tutor_activity", {.sync = global_tutor_activity}},
    {"inspect_math_revision", {.async = inspect_math_revision}},
    {"list_draft_versions", {.sync = list_draft_versions}},
    {"list_logic_models", {.sync = read_through}},
    {"list_math_items", {.sync = read_through}},
    {"list_notebook_summaries", {.sync = list_notebook_summaries}},
    {"list_notebooks", {.sync = list_notebooks}},
    {"list_page_extractions", {.sync = list_page_extractions}},
    {"list_page_imports", {.sync = read_through}},
    {"list_page_markings", {.sync = list_page_markings}},
    {"list_page_versions", {.sync = read_through}},
    {"list_probability_runs", {.sync = read_through}},
    {"list_working_steps", {.sync = read_through}},
    {"logic_definitions", {.sync = logic_definitions}},
    {"open_guide", {.sync = open_guide}},
    {"open_notebook", {.async = open_notebook}},
    {"page_extraction_activity", {.sync = page_extraction_activity}},
    {"provider_status", {.sync = provider_status}},
    {"read_algebra_scope", {.sync = read_through}},
    {"read_algebra_system", {.sync = read_through}},
    {"read_counting_view", {.sync = read_through}},
    {"read_data_cell_origin", {.sync = read_through}},
    {"read_data_import", {.sync = read_through}},
    {"read_data_original", {.sync = read_through}},
    {"read_data_rows", {.async = read_data_rows}},
    {"read_data_view", {.sync = read_through}},
    {"read_geometry_construction", {.async = read_geometry_construction}},
    {"read_integer_view", {.sync = read_through}},
    {"read_logic_model", {.sync = read_through}},
    {"read_logic_proof", {.sync = read_through}},
    {"read_math_item", {.async = read_math_item}},
    {"read_page_asset", {.sync = read_through}},
    {"read_page_marking", {.sync = read_through}},
    {"read_page_reading", {.sync = read_through}},
    {"read_probability_run", {.sync = read_through}},
    {"read_probability_view", {.sync = read_through}},
    {"read_sequence_view", {.sync = read_through}},
    {"read_working_step", {.sync = read_through}},
};

// read_arm finds a name by halving, which only works on a table in strictly
// ascending name order: a line out of place (or twice) must not compile.
constexpr bool in_name_order() {
  for (std::size_t i = 1; i < std::size(kReads); ++i)
    if (!(kReads[i - 1].first < kReads[i].first)) return false;
  return true;
}
static_assert(in_name_order(), "kReads must stay in strictly ascending name order");

Arm read_arm(std::string_view name) {
  const auto it = std::lower_bound(std::begin(kReads), std::end(kReads), name,
                                   [](const auto& entry, std::string_view n) { return entry.first < n; });
  // For a name not in the table the search stops at the next greater entry ("list_notebook" lands
  // on "list_notebook_summaries"), so the name found is compared again. The end is tested first,
  // since a name greater than the last entry leaves nothing to read.
  if (it == std::end(kReads) || it->first != name) return {};
  return it->second;
}

}  // namespace

// The views point at the string literals of kReads, so they stay valid after the vector is gone.
std::vector<std::string_view> read_arm_names() {
  std::vector<std::string_view> names;
  for (const auto& [name, arm] : kReads) names.push_back(name);
  return names;
}

// An answer sets `sync` or `async`, not both. The family is looked at before the name, so a name
// is matched only inside its own family: "review_data" in an entry of another family would not
// reach review_data.
Arm of(const CommandName& entry) {
  switch (entry.family) {
    case Family::Read: return read_arm(entry.name);
    // Changes are told apart by path alone, so a new change command on an existing path needs no
    // line here; its arm receives the name as an argument.
    case Family::Change:
      switch (entry.path) {
        case Path::Store: return {.async = change_through_store};
        case Path::Delete: return {.sync = forget_notebook};
        // The logic edits prepare without a permit (see edits.cpp).
        case Path::Document: return {.async = change_document};
        case Path::None: return {};
      }
      // Reached only by a path value that none of the cases names; without this return, control
      // would run on into the reviews.
      return {};
    // The reviews and previews of typed mathematics; the topic reviews and
    // previews wait for their topic foundations.
    case Family::Review:
      if (entry.name == "review_expression") return {.async = review_expression};
      if (entry.name == "review_math_items") return {.async = review_math_items};
      if (entry.name == "review_counting") return {.async = review_counting};
      if (entry.name == "review_probability") return {.async = review_probability};
      if (entry.name == "review_data") return {.async = review_data};
      if (entry.name == "review_sequence") return {.async = review_sequence};
      // Names that share an arm lead to one function, which is handed the exact name and can tell
      // them apart by it.
      if (entry.name == "review_algebra_scope" || entry.name == "review_algebra_system")
        return {.async = review_connected};
      if (entry.name == "review_integer") return {.async = review_integer};
      if (entry.name == "review_function_specification" || entry.name == "review_geometry_construction")
        return {.async = review_geometry};
      return {};
    case Family::Preview:
      if (entry.name == "preview_math") return {.async = preview_math};
      if (entry.name == "preview_geometry_inputs") return {.async = preview_geometry_inputs};
      if (entry.name == "validate_expression" || entry.name == "evaluate_expression")
        return {.async = evaluate_expression};
      return {};
    // The operations of the engine, the outside services and pages; the topic
    // foundations' and guides' wait for theirs. The marker's commands
    // ("mark_lines", "book_work") compute through this service's own commands,
    // so the marker stands above it and gives its arms to the table
    // (marker::commands).
    case Family::Operation:
      // This chain is walked while a table is being filled; a lookup through `Table::at` does not
      // come back here, so its length costs a command nothing.
      if (entry.name == "run_math_operation") return {.async = run_math_operation};
      if (entry.name == "prepare_probability_copy") return {.async = prepare_probability_copy};
      if (entry.name == "prepare_trial_data") return {.async = prepare_trial_data};
      if (entry.name == "prepare_empirical_probability") return {.async = prepare_empirical_probability};
      if (entry.name == "start_probability_trials") return {.async = start_probability_trials};
      if (entry.name == "cancel_math_operation") return {.sync = cancel_math_operation};
      if (entry.name == "check_logic_proof" || entry.name == "save_logic_model") return {.async = run_logic};
      if (entry.name == "ask_tutor" || entry.name == "continue_tutor" || entry.name == "recognize_source")
        return {.async = start_request};
      if (entry.name == "cancel_request") return {.async = cancel_request};
      if (entry.name == "start_guide" || entry.name == "retry_guide") return {.async = start_guide};
      if (entry.name == "retry_guide_result_save") return {.sync = retry_guide_result_save};
      if (entry.name == "apply_guided_case") return {.async = apply_guided_case};
      if (entry.name == "begin_page_import" || entry.name == "write_page_import_chunk" ||
          entry.name == "stop_page_import" || entry.name == "resume_page_import" ||
          entry.name == "discard_page_import")
        return {.sync = stage_page_import};
      if (entry.name == "finish_page_import") return {.async = finish_page_import};
      if (entry.name == "extract_pages") return {.sync = extract_pages};
      if (entry.name == "cancel_page_extraction") return {.sync = cancel_page_extraction};
      if (entry.name == "retry_page_result_save") return {.sync = retry_page_result_save};
      return {};
    // The account arms (account_carry_answer, account_delete, account_forget,
    // voice_clip) wait for the account client's requests.
    case Family::Account:
      if (entry.name == "account_delete") return {.async = account_delete};
      if (entry.name == "account_forget") return {.async = account_forget};
      if (entry.name == "account_carry_answer") return {.sync = account_carry_answer};
      if (entry.name == "voice_clip") return {.async = voice_clip};
      // An account name besides these four gets an empty arm; generic_account is not given out by
      // this function.
      return {};
    case Family::Copy: return {};
  }
  return {};
}

const Arm& Table::at(const CommandName& entry) const {
  // The index is the entry's distance from the start of command_table(): the fourth entry gives 3.
  // So `entry` must refer to an element of that table itself, since a copy has an unrelated
  // address, and the index is not checked. The Table must be filled too, as those from `built_in`
  // and `with` are; one made by default holds no arms.
  return arms_[static_cast<std::size_t>(&entry - command_table().data())];
}

// Works on a copy, so this table and everyone sharing it keep their arms. Calls can be chained,
// the last arm given for a name winning, and an empty Arm takes the name's arm away.
Table Table::with(std::string_view name, Arm arm) const {
  const CommandName* entry = exact_name(name);
  if (entry == nullptr) throw std::invalid_argument("not an exact command name: " + std::string(name));
  Table changed = *this;
  // The same index as in `at`, which holds because the entry found lies in command_table(); the
  // null test above has to come before this subtraction.
  changed.arms_[static_cast<std::size_t>(entry - command_table().data())] = arm;
  return changed;
}

std::shared_ptr<const Table> built_in() {
  // Built on the first call and shared by later ones; the language lets one thread initialise a
  // local static while others arriving meanwhile wait for it.
  static const std::shared_ptr<const Table> table = [] {
    auto built = std::make_shared<Table>();
    // Appending in table order puts the arm of entry i at place i, which `at` and `with` rely on.
    // Entries without an arm are appended as well: skipping one would shift every arm after it.
    for (const CommandName& entry : command_table()) built->arms_.push_back(of(entry));
    // From here on the table is const, so threads can read it together without a lock.
    return std::shared_ptr<const Table>(std::move(built));
  }();
  return table;
}

}  // namespace lumaro::service::arms
