// The Engine's questions: one scalar operation of "run_math_operation" on an
// item of the scratch notebook each, read into what the judges need.
//
// None of these changes the notebook (no revision envelope) and none reports a
// failure: a failed command becomes null, absent, or a Reply whose code names
// the failure, so that a question the notebook cannot answer only leaves the
// matching key of a mark empty.
#include "app/marker/engine.hpp"

namespace lumaro::service::marker {
namespace {

json::Value text_or_null(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }

// Anything but a string gives none, so a missing key and a value of another type look the same to
// the caller.
std::optional<std::string> text_if(const json::Value& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<bool> flag_if(const json::Value& value) {
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

// One line at the witness value: computed sides `computed` when they were
// asked, else the sides the check answer carried (`carried`, with the
// residual `residual` beside them).
Sides sides_from(const json::Value& computed, const json::Value& carried, const json::Value& residual, bool given) {
  Sides sides;
  sides.left = either(at_ref(computed, {"left"}), at_ref(carried, {"left"}));
  sides.right = either(at_ref(computed, {"right"}), at_ref(carried, {"right"}));
  sides.residual = either(at_ref(computed, {"residual"}), residual);
  // An explicit `defined` flag decides. Without one, the side counts as undefined when the check
  // answer brought its sides along but no residual; sides computed afterwards are not called
  // undefined for a missing residual.
  if (const std::optional<bool> defined = flag_if(at_ref(carried, {"defined"})))
    sides.undefined = !*defined;
  else
    sides.undefined = given && residual.is_null();
  sides.holds = flag_if(at_ref(carried, {"holds"}));
  if (const json::Value& relations = at_ref(carried, {"relations"}); relations.is_array()) {
    for (const json::Value& entry : relations) {
      Related related;
      related.left = at(entry, {"left"});
      related.right = at(entry, {"right"});
      related.operator_ = text_at(entry, {"operator"});
      // A single relation without a flag counts as not holding, whereas `holds` for the whole line
      // may stay empty.
      related.holds = flag_if(at_ref(entry, {"holds"})).value_or(false);
      sides.relations.push_back(std::move(related));
    }
  }
  sides.joiner = text_if(at_ref(carried, {"joiner"}));
  sides.notation = text_if(at_ref(carried, {"notation"}));
  return sides;
}

}  // namespace

// The envelope shared by `run` and `ask_as`: the notebook, the item, the operation's id with
// version 1, and its own arguments.
json::Value Engine::operation(const json::Value& item, std::string_view id, json::Value arguments) const {
  json::Value args = json::Value::object();
  args["notebookId"] = notebook();
  args["item"] = item;
  args["operation"] = json::Value{{"id", std::string(id)}, {"version", 1}};
  args["arguments"] = std::move(arguments);
  return args;
}

// A failed command comes back as null, so callers find no "result" in it and return an empty value
// without a separate error path. On success the whole answer is returned, not just its "result".
Task<json::Value> Engine::run(json::Value item, std::string id, json::Value arguments) {
  Task<Answer> sent = send("run_math_operation", operation(item, id, std::move(arguments)));
  Answer answered = co_await sent;
  if (!answered) co_return json::Value();
  co_return std::move(*answered);
}

Task<Reply> Engine::ask(json::Value item, std::string conclusion) {
  Task<Reply> asked = ask_as(std::move(item), std::move(conclusion), "equivalent");
  Reply reply = co_await asked;
  co_return reply;
}

// Sends the engine's current `answer` and `interval` along with the claim. The interval key is
// present even when none is set, with null as its value.
Task<Reply> Engine::ask_as(json::Value item, std::string conclusion, std::string relation) {
  ++questions;  // before sending: a question whose command fails still counts
  json::Value arguments = json::Value::object();
  arguments["conclusion"] = std::move(conclusion);
  arguments["relation"] = std::move(relation);
  arguments["answer"] = answer;
  arguments["interval"] = text_or_null(interval);
  Task<Answer> sent = send("run_math_operation", operation(item, "check_identity", std::move(arguments)));
  Answer answered = co_await sent;
  Reply reply;
  if (!answered) {
    // `outcome` is not set on this path, so judges that compare it with "established" or "refuted"
    // see the question as undecided.
    reply.code = answered.error().code.empty() ? "invalid_request" : answered.error().code;
    co_return reply;
  }
  reply.outcome = text_at(*answered, {"outcome"});
  const std::string code = text_at(*answered, {"diagnostic", "code"});
  // Without a diagnostic the code repeats the outcome, so a filled code does not by itself mean
  // failure: an established claim can carry the code "established".
  reply.code = code.empty() ? reply.outcome : code;
  reply.body = std::move(*answered);
  co_return reply;
}

Task<json::Value> Engine::sides(json::Value item, json::Value value) {
  json::Value arguments = json::Value::object();
  arguments["value"] = std::move(value);
  Task<json::Value> asked = run(std::move(item), "check_value", std::move(arguments));
  const json::Value answer_value = co_await asked;
  co_return at(answer_value, {"result"});
}

// With `solve` false the item is expanded and summarised by its notation; with `solve` true its
// solution set is summarised. A result lacking the needed fields gives none.
Task<std::optional<json::Value>> Engine::worth(json::Value item, bool solve) {
  if (!solve) {
    Task<json::Value> asked = run(std::move(item), "expand", json::Value::object());
    const json::Value expanded = co_await asked;
    const json::Value& latex = at_ref(expanded, {"result", "notation"});
    if (!latex.is_string()) co_return std::nullopt;
    co_return json::Value{{"kind", "expression"}, {"latex", latex}};
  }
  Task<json::Value> asked = run(std::move(item), "solve", json::Value::object());
  const json::Value solved = co_await asked;
  const json::Value& result = at_ref(solved, {"result"});
  const json::Value& set = at_ref(result, {"set"});
  const json::Value& values = at_ref(result, {"values"});
  if (!set.is_string() || !values.is_array()) co_return std::nullopt;
  json::Value exact = json::Value::array();
  for (const json::Value& entry : values) {
    // An approximate solution set is never summarised.
    if (text_at(entry, {"exact", "kind"}) != "rational") co_return std::nullopt;
    exact.push_back(at(entry, {"exact", "value"}));
  }
  // Rational solutions 2 and -3 give "values" [2, -3], taken from the entries' exact parts; an
  // empty list of solutions still gives a summary.
  json::Value summary = json::Value::object();
  summary["kind"] = "solutions";
  summary["set"] = set;
  summary["symbol"] = letter_of(at_ref(result, {"targetSymbolId"}));
  summary["values"] = std::move(exact);
  co_return summary;
}

Task<Witness> Engine::witness(json::Value premise, json::Value conclusion, json::Value found) {
  Witness witness;
  witness.value = at(found, {"value"});
  witness.symbol = letter_of(at_ref(found, {"targetSymbolId"}));
  // The premise's sides decide for both lines: if the check answer carries them, neither line is
  // computed again.
  const bool given = at_ref(found, {"premiseSides"}).is_object();
  json::Value above, here;
  // Up to two further questions, one per line at the same value. They go through `run`, so
  // `questions` does not count them. Without a value there is nothing to put in and both stay
  // null.
  if (!given && present(witness.value)) {
    Task<json::Value> asking_above = sides(std::move(premise), witness.value);
    above = co_await asking_above;
    Task<json::Value> asking_here = sides(std::move(conclusion), witness.value);
    here = co_await asking_here;
  }
  witness.above = sides_from(above, at_ref(found, {"premiseSides"}), at_ref(found, {"premiseResidual"}), given);
  witness.here = sides_from(here, at_ref(found, {"conclusionSides"}), at_ref(found, {"conclusionResidual"}), given);
  // The list is filled from two values upwards; a single one is already told by `value` and
  // `symbol`.
  if (const json::Value& values = at_ref(found, {"values"}); values.is_array() && values.size() >= 2) {
    for (const json::Value& entry : values)
      witness.values.push_back(Tried{letter_of(at_ref(entry, {"symbolId"})), at(entry, {"value"})});
  }
  witness.notation = text_if(at_ref(found, {"notation"}));
  // Translates the check's words into the mark's: the premise is the line above, the conclusion
  // the line here. Any other text leaves `solves` unset.
  const std::string solves = text_at(found, {"solves"});
  if (solves == "premise") witness.solves = "above";
  if (solves == "conclusion") witness.solves = "here";
  witness.outside = text_if(at_ref(found, {"outside"}));
  witness.near = flag_if(at_ref(found, {"near"})).value_or(false);
  witness.because = text_if(at_ref(found, {"because"}));
  co_return witness;
}

}  // namespace lumaro::service::marker
