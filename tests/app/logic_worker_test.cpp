// The logic worker on snapshots built by hand: the operation each command
// runs, the outcome word of each record, and the stopped form of every
// prerequisite that is missing.
#include <gtest/gtest.h>

#include <string>

#include "app/foundation/logic/prepare.hpp"
#include "app/service/logic.hpp"

namespace lumaro::service::logic {
namespace logic_worker_test {
namespace {

// Dereferences the parse result without looking at it, so the argument has to be a literal that is
// known to be valid JSON.
json::Value parse(std::string_view text) { return *json::parse(text); }

// A snapshot holding one committed proof: premise P -> Q, goal Q.
struct Argument {
  Argument() {
    snapshot.notebook_id = "n";
    json::Value payload{{"baseDocumentId", nullptr},
                        {"signature", parse(R"([{"id":"p","name":"P","role":"predicate","arity":0},
                                               {"id":"q","name":"Q","role":"predicate","arity":0}])")},
                        {"premises", json::Value::array({"P -> Q"})},
                        {"goal", "Q"}};
    // The proof goes through the real prepare step instead of being filled in field by field, so
    // its ids, versions and context agree with one another.
    auto prepared = foundation::logic::prepare("create_logic_proof", json::Value{{"payload", payload}}, snapshot);
    EXPECT_TRUE(prepared);
    // Copying the prepared parts back makes the snapshot look as if the command had been
    // committed. The tests rely on this: run() takes proofs[0], and the save and item cases read
    // contexts[0] and items.back().
    snapshot.document = prepared->document;
    snapshot.items = prepared->items;
    snapshot.logic.proofs = prepared->logic.proofs;
    snapshot.logic.contexts = prepared->logic.contexts;
  }

  // Runs one command and folds both results into JSON. A success is the worker's own record; an
  // error becomes {"failure": code}. A test can therefore tell a refused command ("failure") from
  // a stopped record, which carries a "diagnostic".
  json::Value run(std::string command, json::Value arguments, bool with_proof = true,
                  std::optional<json::Value> interpretation = std::nullopt) {
    WorkerInput input{std::move(command), std::move(arguments), snapshot,
                      with_proof ? std::optional(snapshot.logic.proofs[0]) : std::nullopt, std::move(interpretation), true};
    lumaro::logic::Budget budget = lumaro::logic::Budget::default_();
    auto result = work(input, budget);
    return result ? *result : json::Value{{"failure", result.error().code}};
  }

  // The version is a JSON value and not an int, so that a test can send 1.0 and see that a
  // floating-point version is told apart from the integer 1.
  json::Value operation(std::string_view id, json::Value version = 1) {
    return run("run_math_operation", json::Value{{"operation", {{"id", id}, {"version", version}}}});
  }

  foundation::Snapshot snapshot;
};

TEST(LogicWorker, OutcomeWordsAndStops) {
  Argument argument;
  // The argument has a premise and a goal but no steps between them, so the check itself ends
  // "incomplete" while the record around it says "unchecked".
  const json::Value checked = argument.run("check_logic_proof", json::Value::object());
  EXPECT_EQ(checked["outcome"], "unchecked");
  EXPECT_EQ(checked["result"]["outcome"], "incomplete");
  EXPECT_EQ(checked["proofRef"], json::to_value(argument.snapshot.logic.proofs[0].reference()));
  EXPECT_EQ(checked["dependencyVersions"]["contextVersionId"], checked["contextVersionId"]);

  // Q does not follow from P -> Q: with P and Q both false the premise holds and the goal fails.
  // The table and the countermodel search must both find that row.
  EXPECT_EQ(argument.operation("truth_table")["outcome"], "refuted");
  EXPECT_EQ(argument.operation("find_countermodel")["outcome"], "refuted");
  const json::Value described = argument.operation("describe");
  EXPECT_EQ(described["outcome"], "evaluated");
  EXPECT_EQ(described["result"]["rules"].size(), 24u);
  // A known id with an unaccepted version is an error from the worker. The unknown id below gives
  // a stopped record with the same code instead.
  EXPECT_EQ(argument.operation("check_proof", 1.0)["failure"], "operation_unavailable");

  const json::Value unknown = argument.operation("prove_everything");
  // Comparing the serialised text pins the whole object, so an added key or a changed message
  // fails here too.
  EXPECT_EQ(json::write(unknown["diagnostic"]),
            R"({"code":"operation_unavailable","message":"Choose an operation in the logic profile."})");
  EXPECT_EQ(unknown["outcome"], "prerequisiteMissing");
  EXPECT_EQ(json::write(unknown["result"]), R"({"kind":"logicProof","outcome":"prerequisiteMissing"})");

  EXPECT_EQ(argument.operation("evaluate_model")["diagnostic"]["code"], "needs_interpretation");
  // P and Q have arity 0, so a predicate is true when its list holds the one empty tuple, [[]],
  // and false when the list is empty, [].
  const json::Value model = parse(R"({"domain":["a"],"constants":{},"variables":{},"predicates":{"p":[[]],"q":[]},"functions":{}})");
  // P true and Q false make the premise false: no countermodel. P and Q both
  // false keep the premise and refute the goal.
  const json::Value evaluate{{"operation", {{"id", "evaluate_model"}, {"version", 1}}}};
  EXPECT_EQ(argument.run("run_math_operation", evaluate, true, model)["outcome"], "evaluated");
  const json::Value counter =
      parse(R"({"domain":["a"],"constants":{},"variables":{},"predicates":{"p":[],"q":[]},"functions":{}})");
  EXPECT_EQ(argument.run("run_math_operation", evaluate, true, counter)["outcome"], "refuted");
  // The same model as above, now wrapped with the id of the context it was made for. That id is
  // not this proof's context, so the model is turned down before its values matter.
  const json::Value foreign = argument.run("run_math_operation", json::Value{{"operation", {{"id", "evaluate_model"}, {"version", 1}}}},
                                           true, json::Value{{"contextVersionId", "other"}, {"interpretation", model}});
  EXPECT_EQ(foreign["diagnostic"]["code"], "signature_mismatch");

  // Without a proof: a save names its signature, a proof check has nothing to check.
  const std::string context = argument.snapshot.logic.contexts[0].id;
  EXPECT_EQ(argument.run("save_logic_model", json::Value{{"contextVersionId", context}}, false, model)["result"]["kind"], "logicModel");
  EXPECT_EQ(argument.run("save_logic_model", json::Value{{"contextVersionId", "elsewhere"}}, false, model)["failure"], "not_found");
  // The command names a stored item and version, yet no proof is handed to the worker, so the
  // check stops with proof_required and the record's proof reference stays null.
  const json::Value item{{"itemId", argument.snapshot.items.back().item_id}, {"versionId", argument.snapshot.items.back().id}};
  const json::Value unproved = argument.run("run_math_operation", json::Value{{"item", item}, {"operation", {{"id", "check_proof"}, {"version", 1}}}}, false);
  EXPECT_EQ(unproved["diagnostic"]["code"], "proof_required");
  EXPECT_TRUE(unproved["proofRef"].is_null());
}

TEST(LogicWorker, StoppedFormAndItsCode) {
  json::Value stop = stopped("canceled", "The computation was canceled.");
  EXPECT_EQ(json::write(stop), R"({"diagnostic":{"code":"canceled","message":"The computation was canceled."},)"
                               R"("outcome":"canceled","result":{"kind":"logicProof","outcome":"canceled"}})");
  // Starting from an empty object shows that the diagnostic is created when there is none to
  // change.
  json::Value bare = json::Value::object();
  EXPECT_EQ(json::write(with_diagnostic_code(bare, "result_limit")), R"({"diagnostic":{"code":"result_limit"}})");
}

}  // namespace
}  // namespace logic_worker_test
}  // namespace lumaro::service::logic
