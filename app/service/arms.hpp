// The arms of the dispatcher: what each exact name runs.
//
// `of` is the one place where names meet their arms. A name whose arm belongs
// to a subsystem not built yet has no arm there and answers "unknown_command";
// when that subsystem lands, its arm is written beside the others and entered
// in `of`. A service runs the arms of the table it was built with
// (`AppService::Base::arms`): `built_in`, every arm as `of` gives it, unless
// its builder runs without a subsystem and stands arms of its own in for that
// one's.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "app/model/view.hpp"
#include "app/service/dispatch.hpp"

namespace lumaro::service::arms {

using Sync = Answer (*)(AppService& service, std::string_view name, json::Value& args);
using Async = Task<Answer> (*)(AppService& service, std::string name, json::Value args);

struct Arm {
  Sync sync = nullptr;
  Async async = nullptr;
};

Arm of(const CommandName& entry);

// The names the reading arms are kept under, in their order: those of the
// table's reading commands, one each (a test ties the two lists).
std::vector<std::string_view> read_arm_names();

// The arm of every entry of command_table(), by the entry's place there.
class Table {
 public:
  // The arm of an entry of command_table().
  const Arm& at(const CommandName& entry) const;
  // This table with the exact name `name` run by `arm`; a name the exact rule
  // does not match has no place here (std::invalid_argument).
  Table with(std::string_view name, Arm arm) const;

 private:
  friend std::shared_ptr<const Table> built_in();
  std::vector<Arm> arms_;
};

// Every arm as `of` gives it.
std::shared_ptr<const Table> built_in();

// ---- reading (reads.cpp) ----
Answer list_notebooks(AppService& service, std::string_view name, json::Value& args);
Answer list_notebook_summaries(AppService& service, std::string_view name, json::Value& args);
Task<Answer> open_notebook(AppService& service, std::string name, json::Value args);
Task<Answer> inspect_math_revision(AppService& service, std::string name, json::Value args);
Answer list_draft_versions(AppService& service, std::string_view name, json::Value& args);
Answer export_notebook(AppService& service, std::string_view name, json::Value& args);
Answer open_guide(AppService& service, std::string_view name, json::Value& args);
// ---- guides (guides.cpp) ----
// The oldest pending tutor request anywhere, with its guide and whether its
// outcome waits to be saved; null when none is pending.
Answer global_tutor_activity(AppService& service, std::string_view name, json::Value& args);
// start_guide and retry_guide: the request stored, its task spawned.
Task<Answer> start_guide(AppService& service, std::string name, json::Value args);
// Turns one checked case of a saved guide into a notebook change.
Task<Answer> apply_guided_case(AppService& service, std::string name, json::Value args);
// Saves a guide outcome held in memory, then answers the stored guide.
Answer retry_guide_result_save(AppService& service, std::string_view name, json::Value& args);
Answer read_through(AppService& service, std::string_view name, json::Value& args);
// list_page_markings, whose count of pages is kept with the open account.
Answer list_page_markings(AppService& service, std::string_view name, json::Value& args);
Task<Answer> read_math_item(AppService& service, std::string name, json::Value args);
Task<Answer> read_geometry_construction(AppService& service, std::string name, json::Value args);
Answer provider_status(AppService& service, std::string_view name, json::Value& args);
// The connected-algebra definitions document, whatever the arguments.
Answer algebra_definitions(AppService& service, std::string_view name, json::Value& args);

// The limit of a page of notebook summaries: "limit" when it is a JSON integer
// of at least 0, else 100.
std::uint64_t summary_limit(const json::Value& args);
// The "invalid_data" refusal of a command or stored record.
model::AppError invalid_data();

// ---- reviews and previews of typed mathematics (reviews.cpp) ----
Task<Answer> review_expression(AppService& service, std::string name, json::Value args);
Task<Answer> review_counting(AppService& service, std::string name, json::Value args);
Task<Answer> review_probability(AppService& service, std::string name, json::Value args);
Task<Answer> prepare_probability_copy(AppService& service, std::string name, json::Value args);
Task<Answer> prepare_empirical_probability(AppService& service, std::string name, json::Value args);
Task<Answer> start_probability_trials(AppService& service, std::string name, json::Value args);
// The data topic (data.cpp): the review of a table, and a page of a data item's rows.
Task<Answer> review_data(AppService& service, std::string name, json::Value args);
Task<Answer> read_data_rows(AppService& service, std::string name, json::Value args);
Task<Answer> prepare_trial_data(AppService& service, std::string name, json::Value args);
// The "review_integer" answer.
Task<Answer> review_integer(AppService& service, std::string name, json::Value args);
// "review_function_specification" and "review_geometry_construction".
Task<Answer> review_geometry(AppService& service, std::string name, json::Value args);
// "preview_geometry_inputs", cancellable like the operations.
Task<Answer> preview_geometry_inputs(AppService& service, std::string name, json::Value args);
Task<Answer> review_sequence(AppService& service, std::string name, json::Value args);
Task<Answer> preview_math(AppService& service, std::string name, json::Value args);
// review_algebra_scope and review_algebra_system.
Task<Answer> review_connected(AppService& service, std::string name, json::Value args);
// validate_expression and evaluate_expression.
Task<Answer> evaluate_expression(AppService& service, std::string name, json::Value args);

// ---- outside-service requests (requests.cpp) ----
// ask_tutor, continue_tutor and recognize_source.
Task<Answer> start_request(AppService& service, std::string name, json::Value args);
Task<Answer> cancel_request(AppService& service, std::string name, json::Value args);
// Shared by the requests and the guides: the stored answer of a known
// commandId (nothing for a new command), a notebook's view, and the end of a
// running request's registration.
app::Result<std::optional<json::Value>> replayed(AppService& service, std::string_view name, const json::Value& args);
app::Result<model::NotebookView> view_of(AppService& service, std::string_view notebook_id);
void unregister(AppService& service, const std::string& request_id);

// ---- changing (changes.cpp) ----
Task<Answer> change_through_store(AppService& service, std::string name, json::Value args);
Answer forget_notebook(AppService& service, std::string_view name, json::Value& args);

// ---- the mathematical document (edits.cpp) ----
Task<Answer> change_document(AppService& service, std::string name, json::Value args);
Task<Answer> review_math_items(AppService& service, std::string name, json::Value args);

// ---- mathematical operations (computations.cpp) ----
Task<Answer> run_math_operation(AppService& service, std::string name, json::Value args);
Answer cancel_math_operation(AppService& service, std::string_view name, json::Value& args);
// ---- logic runs (logic.cpp) ----
// check_logic_proof, save_logic_model and the logic operations of
// run_math_operation (with the command's own name).
Task<Answer> run_logic(AppService& service, std::string name, json::Value args);
// The rule catalogue "logic-classical-v1", whatever the arguments.
Answer logic_definitions(AppService& service, std::string_view name, json::Value& args);
// ---- the online account (account.cpp) ----
// Every "account_" name without an arm of its own: the account client's
// answer, waited for on an outside worker, then the store follows the account.
Task<Answer> generic_account(AppService& service, std::string name, json::Value args);
// The account client deletes the account at the service; its folder on this
// device is then forgotten and its store closed.
Task<Answer> account_delete(AppService& service, std::string name, json::Value args);
// Another account known on this device is forgotten with its folder.
Task<Answer> account_forget(AppService& service, std::string name, json::Value args);
// The learner's answer whether this device's pages are carried up.
Answer account_carry_answer(AppService& service, std::string_view name, json::Value& args);
// One voice clip, fetched on an outside worker when it is not kept here.
Task<Answer> voice_clip(AppService& service, std::string name, json::Value args);

// ---- page imports (pages.cpp) ----
// begin, write chunk, stop, resume and discard: one store call each.
Answer stage_page_import(AppService& service, std::string_view name, json::Value& args);
// Replay, the staged bytes, the preparation on a worker under the image
// permit, then the store's application.
Task<Answer> finish_page_import(AppService& service, std::string name, json::Value args);

// ---- page extraction (page_extraction.cpp) ----
// Admits the job, registers it and starts its task; answers the admission.
Answer extract_pages(AppService& service, std::string_view name, json::Value& args);
Answer page_extraction_activity(AppService& service, std::string_view name, json::Value& args);
Answer cancel_page_extraction(AppService& service, std::string_view name, json::Value& args);
Answer retry_page_result_save(AppService& service, std::string_view name, json::Value& args);
Answer list_page_extractions(AppService& service, std::string_view name, json::Value& args);

}  // namespace lumaro::service::arms
