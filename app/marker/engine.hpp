// Engine: the marker's driver of one scratch notebook.
//
// The marker computes nothing itself. It puts the learner's lines into a
// throw-away notebook of the run's scratch service and lets the application's
// own commands read, check and relate them, exactly as the page would for the
// learner's notebook. An Engine serves the marking of one exercise: it makes
// the notebook, keeps its copy of the notebook as last opened (`view`), sends
// notebook-changing commands inside the revision envelope and brings the view
// to the state each left (so the next command carries the revision the store
// now holds): from the change's receipt when it tells the parts the Engine
// reads, else by re-opening the notebook; turns written lines into accepted items, asks the engine's questions
// about them and records judged lines as working steps.
//
// Answers are read with defaults: a missing or ill-typed key is null, empty
// text, an empty list or absent. A question the notebook cannot answer never
// stops a run; only a failed notebook change or reading back, a failed `give`
// or a disagreement between asking and recording ("marking_inconsistent") is
// a failure.
//
// Concurrency: an Engine is used by one task at a time, and every method
// awaits each command before it sends the next, so the scratch notebook never
// sees two commands at once. Methods are coroutines: their parameters are
// taken by value and the Engine must outlive each awaited call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/marker/answers.hpp"
#include "app/marker/records.hpp"
#include "app/model/error.hpp"
#include "app/service/service.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

// Where an Engine's commands go: the scratch service's command entry.
using Send = std::function<Task<Answer>(std::string name, json::Value args)>;
Send send_to(std::shared_ptr<AppService> service);

// The answer of a check of a line ("check_identity").
struct Reply {
  std::string outcome;  // "established", "refuted", "unavailable" ...; empty when none or failed
  std::string code;     // the diagnostic code, else the outcome; the failure's code on failure
  json::Value body;     // the whole answer; null on failure
};

// A notebook change that went through: done, or refused by the notebook with
// its own error. (A change that could not be followed at all is a failure.)
struct Exchange {
  std::optional<model::AppError> refused;
};

// What became of a written line given to the notebook: the accepted item's
// reference {"itemId", "versionId"}, or the code saying why it was not taken.
struct Given {
  std::optional<json::Value> item;
  std::string code;
};

// A working step appended and read back, or the notebook's refusal of it.
struct Followed {
  std::optional<model::AppError> refused;
  json::Value step;  // the answer of "read_working_step" when not refused
};

class Engine {
 public:
  // Makes the scratch notebook ("create_notebook", then `reopen`) and the
  // Engine over it.
  static Task<app::Result<Engine>> open(Send send, const notation::Notation* row);

  Engine(Send send, const notation::Notation* row, json::Value view)
      : send(std::move(send)), notation(row), view(std::move(view)) {}

  // ---- the notebook -------------------------------------------------------
  // The notebook reference every command carries: view."notebook"."id".
  json::Value notebook() const;
  // Re-reads the notebook ("open_notebook"); on failure `view` stays.
  Task<app::Status> reopen();
  // For every key, the latest value known at line `at`.
  std::map<put_in::Key, Known> known_at(std::size_t at) const;
  // Sends one notebook-changing command in the revision envelope, then brings
  // the view to the state it left: from its receipt when it went through and
  // the receipt tells the view's "notebook", "mathDocument", "draft" and
  // "mathReviewBatchId" as a re-opening would read them (the only parts of
  // the view the marker reads), else by re-opening the notebook whatever the
  // outcome. A failed re-opening is the failure (a refusal held before it is
  // dropped), and so is a refusal of the store itself ("storage_..."): only
  // the notebook's own refusals are held.
  Task<app::Result<Exchange>> change(std::string name, json::Value payload);
  // Turns a text into an accepted item of the notebook's document.
  Task<app::Result<Given>> give(std::string text);

  // ---- questions ----------------------------------------------------------
  // One operation of "run_math_operation" on an item; null when it failed.
  Task<json::Value> run(json::Value item, std::string operation, json::Value arguments);
  // Whether the conclusion is equivalent to the item ("check_identity").
  Task<Reply> ask(json::Value item, std::string conclusion);
  // The same under a relation ("equivalent", "implies", "graph", "through").
  // Counts one question, sent or failed.
  Task<Reply> ask_as(json::Value item, std::string conclusion, std::string relation);
  // Both sides and the residual of the item's relation at a value.
  Task<json::Value> sides(json::Value item, json::Value value);
  // The item's solution set (solve) or its expanded form, summarised.
  Task<std::optional<json::Value>> worth(json::Value item, bool solve);
  // The Witness of a refuted check, asking for the sides the check did not carry.
  Task<Witness> witness(json::Value premise, json::Value conclusion, json::Value found);

  // ---- slips, small steps and working steps -------------------------------
  // The named slip that turns the item into the learner's line; its corrected
  // line kept only when the notebook confirms it.
  Task<std::optional<json::Value>> slip_as(json::Value item, std::string conclusion, std::string relation,
                                           bool formula);
  Task<std::optional<json::Value>> slip(json::Value item, std::string conclusion, bool formula);
  // The small-step chain from the item to the conclusion, when every line of
  // it checks.
  Task<std::optional<json::Value>> steps(json::Value item, std::string conclusion,
                                         std::optional<std::string> student = std::nullopt);
  Task<std::optional<json::Value>> trusted(json::Value item, json::Value chain);
  // Appends a working step and reads it back.
  Task<app::Result<Followed>> follow_as(json::Value item, std::string conclusion, std::string relation);

  // ---- lines ----------------------------------------------------------------
  // The reading of a written line in the Engine's notation. A reading depends
  // on the text and the notation alone, and the judges ask for the readings
  // of the lines after or before each line they judge, so each text is read
  // once per Engine and kept.
  const std::string& reading_of(std::string_view text) const;

  Send send;
  const notation::Notation* notation;
  json::Value view;
  std::vector<Known> known;
  std::optional<std::string> interval;
  std::uint64_t questions = 0;
  bool answer = false;
  bool positive_only = false;

 private:
  json::Value operation(const json::Value& item, std::string_view id, json::Value arguments) const;

  // The readings kept, and the notation they were read in.
  mutable std::map<std::string, std::string, std::less<>> readings_;
  mutable const notation::Notation* readings_in_ = nullptr;
};

// Records one judged line as a working step and checks that the notebook's
// own check of it reaches `asked`; the reference of the item the step
// concluded, or the failure ("marking_inconsistent" on disagreement).
Task<app::Result<json::Value>> record(Engine& engine, json::Value item, std::string conclusion,
                                      std::string relation, std::string asked, std::size_t line,
                                      std::string text);

// A line weighed against a formula the marker wrote: the formula's item, the
// notebook's settled answer ("established" or "refuted") and the item the
// recorded step concluded.
struct Weighed {
  json::Value premise;
  Reply reply;
  json::Value concluded;
};

// Gives `formula` to the notebook, asks whether line `line` (read as
// `reading`) is equivalent to it and records the step. None when the notebook
// takes no item for the formula or settles nothing; fails only as `give` and
// `record` do.
Task<app::Result<std::optional<Weighed>>> against_formula(Engine& engine, std::string formula, std::string reading,
                                                          std::size_t line, std::string text);

// A refuted line explained in `mark`: the verdict "wrong", the witness of the
// refutation `answer` (the premise against the recorded conclusion) and the
// slip named between the premise and the learner's `line` under `relation`
// (null when none is named). Never fails; a status for the callers' chains.
Task<app::Status> explain_wrong(Engine& engine, Mark& mark, json::Value premise, json::Value concluded,
                                json::Value answer, std::string line, std::string relation, bool formula);

// "marking_inconsistent": line `line` (from 0) was `asked` when asked and
// `found` when recorded.
model::AppError inconsistent(std::size_t line, std::string_view text, std::string_view asked, std::string_view found);

}  // namespace lumaro::service::marker
