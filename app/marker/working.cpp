// The Engine's slips, small steps and working steps.
//
// What the scratch notebook suggests reaches a mark only when the notebook
// confirms it: a slip keeps its corrected line only when that line stands in
// the same relation to the item, and a small-step chain is kept only when
// every line it writes is equivalent to the item. A judged line is recorded as
// a working step and read back, and the notebook's own check of the step must
// reach the outcome the judge asked; a disagreement ends the run
// ("marking_inconsistent") rather than showing the learner a mark the
// notebook would not stand by.
#include "app/marker/engine.hpp"

#include "core/reading/reading.hpp"

namespace lumaro::service::marker {

// Asks for a slip and then checks the corrected line it proposes, if there is one. The item is
// copied into the first request because the check needs it again. A result that is not an object
// means no slip was found.
Task<std::optional<json::Value>> Engine::slip_as(json::Value item, std::string conclusion, std::string relation,
                                                 bool formula) {
  json::Value arguments = json::Value::object();
  arguments["conclusion"] = std::move(conclusion);
  arguments["formula"] = formula;
  Task<json::Value> asked = run(item, "find_slip", std::move(arguments));
  const json::Value found = co_await asked;
  json::Value slip = at(found, {"result"});
  if (!slip.is_object()) co_return std::nullopt;
  const json::Value& right = at_ref(slip, {"right"});
  // Without a corrected line there is nothing to confirm, so the slip is handed on as it came.
  if (!right.is_string()) co_return slip;
  std::string reading = marking::reading::reading_in(right.get_ref<const std::string&>(), *notation);
  Task<Reply> checking = ask_as(std::move(item), std::move(reading), std::move(relation));
  const Reply checked = co_await checking;
  // Only the corrected line is dropped when the check does not establish it; the rest of the slip
  // still names the mistake. `right` refers to this same member, so its text has to be read before
  // this point.
  if (checked.outcome != "established") slip["right"] = nullptr;
  co_return slip;
}

// The case of slip_as where the line should be equivalent to the item, which is also the relation
// the corrected line is checked against.
Task<std::optional<json::Value>> Engine::slip(json::Value item, std::string conclusion, bool formula) {
  Task<std::optional<json::Value>> asked = slip_as(std::move(item), std::move(conclusion), "equivalent", formula);
  std::optional<json::Value> found = co_await asked;
  co_return found;
}

Task<std::optional<json::Value>> Engine::steps(json::Value item, std::string conclusion,
                                               std::optional<std::string> student) {
  json::Value arguments = json::Value::object();
  arguments["conclusion"] = std::move(conclusion);
  // The member is left out altogether when there is no student text, rather than sent as null.
  if (student) arguments["student"] = std::move(*student);
  Task<json::Value> asked = run(item, "small_steps", std::move(arguments));
  const json::Value found = co_await asked;
  Task<std::optional<json::Value>> checking = trusted(std::move(item), at(found, {"result"}));
  std::optional<json::Value> chain = co_await checking;
  co_return chain;
}

// Keeps a chain whole or not at all: one line that is not established drops all of it, since the
// links after a gap would have nothing to rest on. No links, or links that are not an array, also
// give none.
Task<std::optional<json::Value>> Engine::trusted(json::Value item, json::Value chain) {
  const json::Value& links = at_ref(chain, {"links"});
  if (!links.is_array() || links.empty()) co_return std::nullopt;
  for (const json::Value& link : links) {
    const json::Value& line = at_ref(link, {"line"});
    // A link that writes no line makes no claim to check, so it is passed over and does not cost
    // the chain its place.
    if (!line.is_string()) continue;
    Task<Reply> asked = ask(item, marking::reading::reading_in(line.get_ref<const std::string&>(), *notation));
    const Reply reply = co_await asked;
    if (reply.outcome != "established") co_return std::nullopt;
  }
  co_return chain;
}

// Appends the step and reads it back as the notebook now holds it. A refusal is not an error here:
// it comes back inside Followed with a null step, and the caller decides what it means. Only a
// failed exchange returns an error.
Task<app::Result<Followed>> Engine::follow_as(json::Value item, std::string conclusion, std::string relation) {
  json::Value payload = json::Value::object();
  payload["item"] = std::move(item);
  // The document id is taken from the view as it stands before the change, so the step is based on
  // the document the engine last saw.
  payload["baseDocumentId"] = at(view, {"mathDocument", "document", "id"});
  payload["conclusion"] = std::move(conclusion);
  payload["relation"] = std::move(relation);
  payload["rule"] = nullptr;
  payload["answer"] = answer;
  payload["interval"] = interval ? json::Value(*interval) : json::Value();
  Task<app::Result<Exchange>> appending = change("append_working_step", std::move(payload));
  app::Result<Exchange> appended = co_await appending;
  if (!appended) co_return std::unexpected(std::move(appended.error()));
  if (appended->refused) co_return Followed{std::move(appended->refused), json::Value()};

  // Looked up after the append, because the new step is taken to be the last id in the view. Read
  // earlier, the list would end with the step before it, or be empty.
  const json::Value& ids = at_ref(view, {"mathDocument", "document", "workingStepIds"});
  json::Value args = json::Value::object();
  args["notebookId"] = notebook();
  args["stepId"] = ids.is_array() && !ids.empty() ? ids.back() : json::Value();
  Task<Answer> reading = send("read_working_step", std::move(args));
  Answer read = co_await reading;
  if (!read) co_return std::unexpected(std::move(read.error()));
  co_return Followed{std::nullopt, std::move(*read)};
}

// Records a judged line and returns a reference to its conclusion, which needs two agreements: the
// notebook must accept the step, and the first piece of evidence on it must have the outcome in
// `asked`. Asked "established" and recorded "refuted" is an error, not a mark.
Task<app::Result<json::Value>> record(Engine& engine, json::Value item, std::string conclusion,
                                      std::string relation, std::string asked, std::size_t line,
                                      std::string text) {
  Task<app::Result<Followed>> following = engine.follow_as(std::move(item), std::move(conclusion), std::move(relation));
  app::Result<Followed> followed = co_await following;
  if (!followed) co_return std::unexpected(std::move(followed.error()));
  if (followed->refused) co_return std::unexpected(inconsistent(line, text, asked, followed->refused->code));
  const json::Value& evidence = at_ref(followed->step, {"evidence"});
  // Missing evidence reads as an empty outcome, which differs from the outcome asked and so ends
  // in the same error as a contradiction.
  const std::string found =
      evidence.is_array() && !evidence.empty() ? text_at(evidence.front(), {"outcome"}) : std::string();
  if (found != asked) co_return std::unexpected(inconsistent(line, text, asked, found));
  const json::Value& concluded = at_ref(followed->step, {"conclusion"});
  co_return reference(at(concluded, {"itemId"}), at(concluded, {"id"}));
}

// Weighs a line against a formula used as its premise. None means the formula gave no item or the
// question was not decided; in both cases no step has been recorded, because recording comes last.
Task<app::Result<std::optional<Weighed>>> against_formula(Engine& engine, std::string formula, std::string reading,
                                                          std::size_t line, std::string text) {
  Task<app::Result<Given>> giving = engine.give(std::move(formula));
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  if (!given->item) co_return std::nullopt;
  json::Value premise = std::move(*given->item);
  Task<Reply> asking = engine.ask(premise, reading);
  Reply reply = co_await asking;
  if (reply.outcome != "established" && reply.outcome != "refuted") co_return std::nullopt;
  // The premise is copied since it is also returned in Weighed, while the reading is moved because
  // this is its last use.
  Task<app::Result<json::Value>> recording =
      record(engine, premise, std::move(reading), "equivalent", reply.outcome, line, std::move(text));
  app::Result<json::Value> concluded = co_await recording;
  if (!concluded) co_return std::unexpected(std::move(concluded.error()));
  co_return Weighed{std::move(premise), std::move(reply), std::move(*concluded)};
}

// Fills in a mark for a wrong line: the verdict first, then the witness, then the slip. Finding no
// slip is no failure, as the mark then holds a null slip and the status is still a success.
Task<app::Status> explain_wrong(Engine& engine, Mark& mark, json::Value premise, json::Value concluded,
                                json::Value answer, std::string line, std::string relation, bool formula) {
  mark.verdict = Verdict::Wrong;
  Task<Witness> telling = engine.witness(premise, std::move(concluded), at(answer, {"witness"}));
  Witness witness = co_await telling;
  mark.witness = std::move(witness);
  Task<std::optional<json::Value>> naming =
      engine.slip_as(std::move(premise), std::move(line), std::move(relation), formula);
  const std::optional<json::Value> slip = co_await naming;
  mark.slip = slip.value_or(json::Value());
  co_return app::Status{};
}

model::AppError inconsistent(std::size_t line, std::string_view text, std::string_view asked, std::string_view found) {
  std::string quoted;
  json::write_string(quoted, text);
  return model::AppError("marking_inconsistent", "Line " + std::to_string(line + 1) + " (" + quoted + ") was " +
                                                     std::string(asked) + " when asked and " + std::string(found) +
                                                     " when recorded.");
}

}  // namespace lumaro::service::marker
