// The logic proof foundation on snapshots built by hand: the proof records and
// their readers, contexts and parameters, the rule catalogue and capabilities,
// formula items, the edits of a proof, their checks before the checker, the
// rebase and the review of transcribed formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/foundation/logic/catalogue.hpp"
#include "app/foundation/logic/checker.hpp"
#include "app/foundation/logic/citations.hpp"
#include "app/foundation/logic/formulas.hpp"
#include "app/foundation/logic/prepare.hpp"
#include "app/foundation/records/logic/records.hpp"
#include "app/foundation/logic/review.hpp"
#include "core/json/members.hpp"
#include "core/logic/kernel/check.hpp"

namespace lumaro::foundation::logic {
namespace logic_foundation_test {
namespace {

// For texts known to be well formed: the result is dereferenced without a look at its error.
json::Value parse(std::string_view text) { return *json::parse(text); }

// Folds a result of any value type into one string, "ok" or "code: message". A single comparison
// then checks code and wording together, and a success that fails to come prints its reason.
std::string failure(const auto& result) {
  return result ? std::string("ok") : result.error().code + ": " + result.error().message;
}

// Two predicates without arguments, P and Q, a one-place R and a constant c. Formula texts use the
// names, while interpretations use the ids, so P in a formula is p in a model's tables.
json::Value signature() {
  return parse(R"([{"id":"p","name":"P","role":"predicate","arity":0},{"id":"q","name":"Q","role":"predicate","arity":0},
                   {"id":"r","name":"R","role":"predicate","arity":1},{"id":"c","name":"c","role":"constant","arity":0}])");
}

json::Value rule(std::string_view id) {
  return json::Value{{"profile", "logic-classical-v1"}, {"id", id}, {"version", 1}};
}

// A notebook whose store has just committed every prepared edit: the document,
// its items, steps, proofs and contexts are what a fresh snapshot would read.
class Notebook {
 public:
  // There is no document yet, so the first command is prepared against a null base. The draft id
  // matters to the review test, whose batch names draft-0 as its source.
  Notebook() {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft-0";
    snapshot.draft.notebook_id = "n";
  }

  // Fills in the base document's id itself, overwriting one the payload may carry, so a test of a
  // stale base has to call prepare directly. A refused command commits nothing, which lets a test
  // mix refusals with edits and go on from the same state.
  app::Result<Prepared> run(std::string_view command, json::Value payload) {
    payload["baseDocumentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value();
    app::Result<Prepared> prepared = logic::prepare(command, json::Value{{"payload", payload}}, snapshot);
    if (prepared) commit(*prepared);
    return prepared;
  }

  // Names the proof version current at the moment of the call. An edit makes a new version, and a
  // reference to the former one would be refused as stale_proof.
  app::Result<Prepared> edit(json::Value action) {
    return run("edit_logic_proof", json::Value{{"proofRef", json::to_value(current().reference())}, {"action", action}});
  }

  // The proof listed last in the document, in exactly the version listed. Older versions stay in
  // snapshot.logic.proofs, so taking the last match by proof id would not be the same rule. The
  // document must exist and list a proof.
  const Proof& current() const {
    for (const Proof& proof : snapshot.logic.proofs)
      if (proof.id == snapshot.document->proofs.back().version_id) return proof;
    throw std::logic_error("no proof");
  }

  // The reference must name an item version the snapshot holds. Superseded versions qualify too,
  // since commit keeps them.
  const Item& item_of(const ItemRef& reference) const { return **item(snapshot, reference); }

  const Step& step(std::string_view id) const {
    for (const Step& s : snapshot.steps)
      if (s.id == id) return s;
    throw std::logic_error("no step");
  }

  Snapshot snapshot;

 private:
  // The document is replaced whole, while items, steps, proofs and contexts are only added to.
  // Records the document no longer lists therefore stay readable, and tests use this to compare a
  // revised line or formula with the one it came from.
  void commit(const Prepared& prepared) {
    snapshot.document = *prepared.document;
    snapshot.items.edit().insert(snapshot.items.end(), prepared.items.begin(), prepared.items.end());
    snapshot.steps.edit().insert(snapshot.steps.end(), prepared.steps.begin(), prepared.steps.end());
    snapshot.logic.proofs.insert(snapshot.logic.proofs.end(), prepared.logic.proofs.begin(), prepared.logic.proofs.end());
    snapshot.logic.contexts.insert(snapshot.logic.contexts.end(), prepared.logic.contexts.begin(),
                                   prepared.logic.contexts.end());
  }
};

// Premises P -> Q and P, goal Q.
Notebook modus_ponens() {
  Notebook book;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and this
  // one returns the notebook.
  EXPECT_EQ(failure(book.run("create_logic_proof",
                             json::Value{{"signature", signature()},
                                         {"title", "Modus ponens"},
                                         {"premises", json::Value::array({"P -> Q", "P"})},
                                         {"goal", "Q"}})),
            "ok");
  return book;
}

// A premise is cited by item and version, so a line keeps pointing at the old premise once the
// argument gets new ones. The rebase test rests on this.
json::Value premise_citation(const ItemRef& reference) {
  return json::Value{{"kind", "premise"}, {"itemRef", json::to_value(reference)}};
}
json::Value step_citation(std::string_view id) { return json::Value{{"kind", "step"}, {"stepId", id}}; }

// Lines 1 and 2 restate the premises, line 3 concludes Q; answers their step ids.
std::vector<std::string> derive(Notebook& book) {
  // A copy of the version before the three edits. The lines appended below change neither the
  // premises nor the root's id, so both serve throughout.
  const Proof proof = book.current();
  const std::string root = proof.root.id;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(failure(book.edit(json::Value{{"kind", "appendLine"},
                                            {"blockId", root},
                                            {"conclusion", book.item_of(proof.premises[i]).authored_text},
                                            {"rule", rule("premise")},
                                            {"citations", json::Value::array({premise_citation(proof.premises[i])})}})),
              "ok");
    // A new line's step id goes to the end of the working steps, which is where to find the id the
    // edit has just given out.
    ids.push_back(book.snapshot.document->working_step_ids.back());
  }
  // The implication is cited first and its antecedent second: ids[0] is P -> Q, ids[1] is P, and
  // together they give Q.
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "appendLine"},
                                          {"blockId", root},
                                          {"conclusion", "Q"},
                                          {"rule", rule("implies_elim")},
                                          {"citations", json::Value::array({step_citation(ids[0]), step_citation(ids[1])})}})),
            "ok");
  ids.push_back(book.snapshot.document->working_step_ids.back());
  return ids;
}

// Three kinds of answer share one string: "code: message" when the records do not convert, the
// bare code when the kernel stops with an error, and otherwise the kernel's outcome, such as
// "incomplete" or "complete".
std::string checked(const Notebook& book) {
  app::Result<lumaro::logic::kernel::ProofInput> input = to_core(book.snapshot, book.current());
  if (!input) return failure(input);
  lumaro::logic::Budget budget = lumaro::logic::Budget::default_();
  auto result = lumaro::logic::kernel::check_proof(*input, budget);
  return result ? result->outcome : result.error().code;
}

// ---- records ----

TEST(LogicRecords, WriteEveryKeyAndReadStrictly) {
  // Holds all eleven keys of a proof in the order they are written, nulls included, so reading and
  // writing it must give back the same bytes.
  const std::string first =
      R"({"id":"v1","notebookId":"n","proofId":"p1","parentVersionId":null,"title":"T","contextVersionId":"c1",)"
      R"("premises":[{"itemId":"i","versionId":"v"}],"goal":null,"root":{"id":"b0","kind":"root","assumption":null,)"
      R"("parameter":null,"entries":["s1",{"id":"b1","kind":"existential","assumption":{"itemId":"a","versionId":"av"},)"
      R"("parameter":{"id":"x","displayName":"c"},"entries":[]}]},"goalStepId":null,"models":[{"any":1.0},"m"]})";
  json::Result<Proof> proof = Proof::from_text(first);
  ASSERT_TRUE(proof) << proof.error().message;
  EXPECT_EQ(proof->to_text(), first);
  // Models are kept as the JSON they came as. The number 1.0 must not turn into 1, and json::equal
  // tells the two apart.
  EXPECT_TRUE(json::equal(proof->models[0], parse(R"({"any":1.0})")));
  EXPECT_FALSE(json::equal(proof->models[0], parse(R"({"any":1})")));

  // Absent optionals read as null; the ItemRef's own extra key is ignored.
  EXPECT_TRUE(Proof::from_text(R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c",)"
                               R"("premises":[{"itemId":"i","versionId":"v","x":1}],"root":{"id":"b","kind":{"root":null},)"
                               R"("entries":[]},"models":[]})"));
  // Each text departs from an acceptable minimal proof in one place, so its refusal can be put
  // down to that departure alone.
  const char* refused[] = {
      // no models
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root","entries":[]}})",
      // a block without entries
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root"},"models":[]})",
      // an unknown key in the proof, in a block, in a parameter
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root","entries":[]},"models":[],"x":1})",
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root","entries":[],"x":1},"models":[]})",
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root","parameter":{"id":"x","displayName":"c","y":1},"entries":[]},"models":[]})",
      // a repeated key
      R"({"id":"v","id":"w","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root","entries":[]},"models":[]})",
      // entries that are neither lines nor blocks; a kind in another case
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root","entries":[3]},"models":[]})",
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root","entries":[{"id":"x","entries":[]}]},"models":[]})",
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"Root","entries":[]},"models":[]})",
      // trailing text
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"b","kind":"root","entries":[]},"models":[]} x)",
  };
  for (const char* text : refused) EXPECT_FALSE(Proof::from_text(text)) << text;

  // The positional forms.
  EXPECT_TRUE(Proof::from_text(R"(["v","n","p",null,"T","c",[],null,["b","root",null,null,[]],null,[]])"));
  // The array form gives the fields in the order of the written keys. This one stops after
  // goalStepId, ten values instead of eleven, and the missing models are not made up for.
  EXPECT_FALSE(Proof::from_text(R"(["v","n","p",null,"T","c",[],null,["b","root",null,null,[]],null])"));
  EXPECT_TRUE(json::from_text<ProofRef>(R"(["p","v"])"));
  EXPECT_FALSE(json::from_text<ProofRef>(R"(["p","v","w"])"));
  // A proof reference refuses an unknown key, unlike the item reference above, which ignores one.
  EXPECT_FALSE(json::from_text<ProofRef>(R"({"proofId":"p","versionId":"v","x":1})"));
}

TEST(LogicRecords, BlocksAndParametersInScope) {
  // Block r holds o, which holds i, and both inner blocks name their parameter x, with ids x1 and
  // x2.
  const Proof proof = *Proof::from_text(
      R"({"id":"v","notebookId":"n","proofId":"p","title":"T","contextVersionId":"c","premises":[],"root":{"id":"r",)"
      R"("kind":"root","entries":["a","b",{"id":"o","kind":"arbitrary","parameter":{"id":"x1","displayName":"x"},)"
      R"("entries":[{"id":"i","kind":"existential","assumption":{"itemId":"ai","versionId":"av"},)"
      R"("parameter":{"id":"x2","displayName":"x"},"entries":["c"]}]},"d"]},"models":[]})");
  // The walk goes depth first in entry order, so c, two blocks down, comes after b and before d.
  EXPECT_EQ(step_ids(proof.root), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(item_refs(proof.root), (std::vector<ItemRef>{{"ai", "av"}}));
  ASSERT_NE(block(proof.root, "i"), nullptr);
  EXPECT_EQ(parameters(proof.root, "r")->size(), 0u);
  // Both parameters named x are in scope inside i, and the inner one hides the outer: the name
  // leads to x2, not x1.
  EXPECT_EQ(parameters(proof.root, "i")->at("x"), "x2");
  // An unknown block gives no map at all, which differs from the root's empty map above.
  EXPECT_FALSE(parameters(proof.root, "nowhere"));
}

// ---- contexts ----

TEST(LogicContexts, BuiltFromAValidSignatureOnly) {
  app::Result<LogicContext> made = context("n", signature());
  ASSERT_TRUE(made);
  EXPECT_NE(made->to_text().find(R"("parentId":null)"), std::string::npos);
  EXPECT_TRUE(json::equal(made->profile, parse(R"({"id":"logic-classical-v1","version":1})")));
  EXPECT_NE(made->id, made->scope_id);
  EXPECT_TRUE(LogicContext::from_text(made->to_text()));

  json::Value many = json::Value::array();
  // All seventeen symbols share the name forall, which breaks the naming rule as well. The answer
  // is still logic_limit, so the count is checked before the names.
  for (int i = 0; i < 17; ++i) many.push_back(json::Value{{"id", "s" + std::to_string(i)}, {"name", "forall"}, {"role", "predicate"}, {"arity", 0}});
  EXPECT_EQ(failure(context("n", many)), "logic_limit: Use at most 16 declared symbols.");
  // The name is short and the symbol stands alone, yet true is refused: a word of the formula
  // language cannot be declared.
  EXPECT_EQ(failure(context("n", parse(R"([{"id":"a","name":"true","role":"predicate","arity":0}])"))),
            "invalid_signature: Symbols need unique identities and distinct identifiers of at most 32 characters.");
  // A function starts at arity 1; something without arguments has to be declared as a constant or
  // a variable.
  EXPECT_EQ(failure(context("n", parse(R"([{"id":"a","name":"A","role":"function","arity":0}])"))),
            "invalid_signature: Predicates admit arity 0–2, functions 1–2, and constants or variables arity 0.");
  // An unknown key or a value of the wrong type gets the general invalid_data answer, not one of
  // the messages about signatures.
  EXPECT_EQ(failure(context("n", parse(R"([{"id":"a","name":"A","role":"predicate","arity":0,"x":1}])"))),
            "invalid_data: The notebook command or stored record is invalid.");
  EXPECT_EQ(failure(context("n", json::Value())), "invalid_data: The notebook command or stored record is invalid.");
}

// ---- the catalogue ----

TEST(LogicCatalogue, CarriedByteForByte) {
  // Pins the length in bytes and the closing newline, so a change of white space that alters the
  // length shows up even where the parsed rules stay equal.
  EXPECT_EQ(catalogue_text().size(), 8900u);
  EXPECT_TRUE(catalogue_text().ends_with("}\n"));
  const json::Value catalogue = definitions();
  ASSERT_EQ(catalogue["rules"].size(), 24u);
  EXPECT_EQ(catalogue["rules"][0]["id"], "premise");
  EXPECT_EQ(catalogue["rules"][23]["id"], "equality_substitute");
  // One rule written out in full pins the form of the argument schema and the counts: forall_intro
  // takes no citations and one subproof.
  EXPECT_EQ(json::write(catalogue["rules"][19]),
            R"({"arguments":{"additionalProperties":false,"properties":{"binderId":{"type":"string"},"parameterId":)"
            R"({"type":"string"}},"required":["binderId","parameterId"],"type":"object"},"citations":0,"id":)"
            R"("forall_intro","label":"Universal introduction","subproofs":1,"version":1})");
  EXPECT_EQ(json::write(catalogue["operations"]),
            R"([{"id":"check_proof","version":1},{"id":"check_step","version":1},{"id":"truth_table","version":1},)"
            R"({"id":"evaluate_model","version":1},{"id":"find_countermodel","version":1},{"id":"describe","version":1}])");
  EXPECT_EQ(json::write(catalogue["guideStepSchema"]["propose_step"]["rule"]),
            R"({"id":"primitive rule ID","profile":"logic-classical-v1","version":1})");
}

TEST(LogicCatalogue, CapabilitiesOfOneFormula) {
  Notebook book = modus_ponens();
  const LogicContext& context = book.snapshot.logic.contexts.back();
  const Item& propositional = book.item_of(book.current().premises[0]);
  json::Value ready = capabilities(propositional, context);
  // P -> Q is built from predicates without arguments, so a truth table applies. The premise R(c)
  // further down gets the same views without "truth".
  EXPECT_EQ(json::write(ready["availableViews"]), R"(["meaning","working","truth","models"])");
  EXPECT_EQ(ready["status"], "ready");
  EXPECT_TRUE(ready["diagnostic"].is_null() && ready["result"].is_null());
  EXPECT_EQ(ready["operations"].size(), 6u);

  // The same item without its formal meaning. It can still be shown and worked on, but the answer
  // has no operations and says why in its diagnostic.
  Item plain = propositional;
  plain.meaning.reset();
  EXPECT_EQ(json::write(capabilities(plain, context)),
            R"({"availableViews":["meaning","working"],"diagnostic":{"code":"interpretation_needed","message":)"
            R"("This line needs a formal reading."},"result":null,"status":"unavailable"})");
  // Swaps the family's version for the floating number 1.0, which is enough to make the reading
  // unavailable.
  Item other = propositional;
  (*other.meaning)["family"]["version"] = 1.0;
  EXPECT_EQ(capabilities(other, context)["diagnostic"]["code"], "family_unavailable");

  Notebook quantified;
  ASSERT_EQ(failure(quantified.run("create_logic_proof", json::Value{{"signature", signature()},
                                                                     {"premises", json::Value::array({"R(c)"})}})),
            "ok");
  const Item& predicate = quantified.item_of(quantified.current().premises[0]);
  EXPECT_EQ(json::write(capabilities(predicate, quantified.snapshot.logic.contexts.back())["availableViews"]),
            R"(["meaning","working","models"])");
  // Read under a context that no longer declares R.
  LogicContext narrowed = *logic::context("n", parse(R"([{"id":"p","name":"P","role":"predicate","arity":0}])"));
  EXPECT_EQ(capabilities(predicate, narrowed)["status"], "unavailable");
}

// ---- formula items ----

TEST(LogicFormulas, PayloadsSourcesAndLimits) {
  Snapshot snapshot;
  snapshot.notebook_id = "n";
  const LogicContext context = *logic::context("n", signature());
  Prepared prepared;
  // The last argument decides what happens to unreadable text: false refuses it, true keeps the
  // item without a meaning.
  Item typed = *new_formula(snapshot, context, "P & Q", {}, prepared, false);
  // A plain string counts as typed, so a draft is recorded and named as the item's source. The
  // object form below brings its own sources, even an empty list, and adds no draft.
  ASSERT_EQ(prepared.drafts.size(), 1u);
  EXPECT_TRUE(json::equal(json::to_value(typed.sources),
                          json::Value::array({json::Value{{"kind", "typed"}, {"draftVersionId", prepared.drafts[0].id}}})));
  EXPECT_EQ(typed.context_version_id, context.id);
  EXPECT_EQ(typed.scope_id, context.scope_id);

  Item sourced = *new_formula(snapshot, context, parse(R"({"text":"P","sources":[]})"), {}, prepared, false);
  EXPECT_TRUE(sourced.sources.empty());
  EXPECT_EQ(prepared.drafts.size(), 1u);
  // An empty list of sources is accepted, but null is not a list and is refused.
  EXPECT_EQ(failure(new_formula(snapshot, context, parse(R"({"text":"P","sources":null})"), {}, prepared, false)),
            "invalid_data: The notebook command or stored record is invalid.");
  EXPECT_EQ(failure(new_formula(snapshot, context, parse(R"({"item":null})"), {}, prepared, false)),
            "invalid_data: The notebook command or stored record is invalid.");
  EXPECT_EQ(failure(new_formula(snapshot, context, json::Value(3), {}, prepared, false)), "invalid_request: Write a formula.");

  // The letter and 1,023 spaces make exactly 1,024 characters, which pass. One more space,
  // trailing or not, makes 1,025 and is refused.
  std::string long_text = "P";
  while (long_text.size() < 1024) long_text += " ";
  EXPECT_TRUE(new_formula(snapshot, context, long_text, {}, prepared, false));
  EXPECT_EQ(failure(new_formula(snapshot, context, long_text + " ", {}, prepared, false)),
            "invalid_request: A logical line holds at most 1,024 characters.");
  // One letter and 600 spaces of two bytes each come to 1,201 bytes but 601 characters. The text
  // is accepted, so the limit counts characters.
  std::string wide = "P";
  for (int i = 0; i < 600; ++i) wide += "\u00a0";  // two bytes each, white space
  EXPECT_TRUE(new_formula(snapshot, context, wide, {}, prepared, false));

  EXPECT_FALSE(new_formula(snapshot, context, "P &", {}, prepared, false));
  Item kept = *new_formula(snapshot, context, "P &", {}, prepared, true);
  EXPECT_FALSE(kept.meaning);
  ASSERT_TRUE(kept.interpretation_diagnostic);
  EXPECT_EQ(failure(formula(kept)), "interpretation_needed: This line needs a formal reading.");

  // Two readings of one text differ in their binder identities.
  const Item a = *new_formula(snapshot, context, "forall x. R(x)", {}, prepared, false);
  // A bound variable's identity is built from the id of its item, as in the item's id followed by
  // :b0, so the same text read into two items gives two meanings that are not equal as JSON.
  const Item b = *new_formula(snapshot, context, "forall x. R(x)", {}, prepared, false);
  EXPECT_NE(json::write(*a.meaning), json::write(*b.meaning));
  EXPECT_NE(json::write(*a.meaning).find(a.id + ":b0"), std::string::npos);
}

// ---- the edits ----

TEST(LogicEdits, ProofBuiltCheckedAndRevised) {
  Notebook book = modus_ponens();
  EXPECT_EQ(book.current().title, "Modus ponens");
  EXPECT_EQ(book.current().premises.size(), 2u);
  // The premises and the goal alone convert and can be checked, but without a line that derives Q
  // the outcome is incomplete.
  EXPECT_EQ(checked(book), "incomplete");
  const std::vector<std::string> ids = derive(book);
  // A line that concludes Q has to be chosen as the goal's derivation; the proof is checked as
  // complete once ids[2] is named.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "chooseGoal"}, {"stepId", ids[2]}})), "ok");
  EXPECT_EQ(checked(book), "complete");
  const Step& third = book.step(ids[2]);
  EXPECT_EQ(third.relation, "implies");
  EXPECT_EQ(third.premises.size(), 2u);
  EXPECT_EQ((*third.logic)["proofId"], book.current().proof_id);

  // Revising the conclusion keeps the line's identity and place, and clears the goal line.
  const std::string line_id = (*third.logic)["lineId"];
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "reviseLine"}, {"blockId", book.current().root.id}, {"stepId", ids[2]},
                                          {"conclusion", "P"}, {"rule", rule("reiterate")},
                                          {"citations", json::Value::array({step_citation(ids[1])})}})),
            "ok");
  // The revised line is a new step at the end of the working steps, although it keeps index 2 in
  // the root. The order of the working steps is therefore not the order of the proof.
  const std::string revised = book.snapshot.document->working_step_ids.back();
  EXPECT_EQ((*book.step(revised).logic)["lineId"], line_id);
  EXPECT_EQ(*book.current().root.entries[2].line(), revised);
  // The goal line was ids[2], a step the proof no longer holds, and its successor now concludes P,
  // so the choice is not carried over.
  EXPECT_FALSE(book.current().goal_step_id);
  EXPECT_EQ(std::count(book.snapshot.document->working_step_ids.begin(), book.snapshot.document->working_step_ids.end(),
                       ids[2]),
            0);
  // The old step is out of the document but still in the snapshot. Both conclusions are versions
  // of one item, and the new one names the old as its parent.
  const ItemRef old_conclusion = *json::from_value<ItemRef>(book.step(ids[2]).conclusion["ref"]);
  const ItemRef new_conclusion = *json::from_value<ItemRef>(book.step(revised).conclusion["ref"]);
  EXPECT_EQ(old_conclusion.item_id, new_conclusion.item_id);
  EXPECT_EQ(book.item_of(new_conclusion).parent_version_id, old_conclusion.version_id);

  // A comment line, an unreadable line and a citation of another proof.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "appendLine"}, {"blockId", book.current().root.id}, {"conclusion", "P &"}})), "ok");
  const Step& comment = book.step(book.snapshot.document->working_step_ids.back());
  EXPECT_EQ(comment.relation, "comment");
  EXPECT_FALSE(comment.rule);
  // Null citations get the same answer as too many of them; a line that cites nothing leaves the
  // key out, as the comment line above does.
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "appendLine"}, {"blockId", book.current().root.id}, {"conclusion", "P"},
                                          {"citations", nullptr}})),
            "invalid_request: Use at most 16 citations.");
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "appendLine"}, {"blockId", "nowhere"}, {"conclusion", "P"}})),
            "invalid_request: Choose the line's scope.");
  // Kinds are compared by exact case, so "Premise" is not the kind "premise".
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "appendLine"}, {"blockId", book.current().root.id}, {"conclusion", "P"},
                                          {"citations", json::Value::array({json::Value{{"kind", "Premise"}}})}})),
            "invalid_request: Choose premise, assumption or step citations.");
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "turnPage"}})), "invalid_request: Choose an admitted proof edit.");
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "chooseGoal"}, {"stepId", "nowhere"}})),
            "invalid_request: Choose a root-level line as the goal derivation.");
}

TEST(LogicEdits, BlocksOpenedReorderedAndRemoved) {
  Notebook book = modus_ponens();
  const std::string root = book.current().root.id;
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "openBlock"}, {"blockId", root}, {"blockKind", "assumption"}, {"assumption", "Q"}})), "ok");
  // The parameter is declared together with the block, and the assumption R(d) is read with d
  // already in scope. Its meaning must then hold the parameter's id, which is checked below.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "openBlock"}, {"blockId", root}, {"blockKind", "existential"},
                                          {"parameter", "d"}, {"assumption", "R(d)"}})),
            "ok");
  // An identifier may not begin with a digit.
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "openBlock"}, {"blockId", root}, {"blockKind", "arbitrary"}, {"parameter", "2c"}})),
            "invalid_request: Give the local object a valid identifier.");
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "openBlock"}, {"blockId", root}, {"blockKind", "root"}})),
            "invalid_request: A proof has one root.");
  // "root" is a known kind that gets its own refusal, while "Assumption" in the wrong case is no
  // kind at all and fails as bad data.
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "openBlock"}, {"blockId", root}, {"blockKind", "Assumption"}})),
            "invalid_data: The notebook command or stored record is invalid.");
  // A local object named like a constant of the signature is refused by the structure check.
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "openBlock"}, {"blockId", root}, {"blockKind", "arbitrary"}, {"parameter", "c"}})),
            "parameter_not_fresh: Give each local object a fresh name and identity.");

  const ProofBlock& existential = *book.current().root.entries[1].block();
  ASSERT_TRUE(existential.parameter && existential.assumption);
  const Item& assumed = book.item_of(*existential.assumption);
  EXPECT_NE(json::write(*assumed.meaning).find(existential.parameter->id), std::string::npos);

  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "appendLine"}, {"blockId", root}, {"conclusion", "P"}})), "ok");
  const std::string line = *book.current().root.entries[2].line();
  // An entry's key is the step id for a line and the block id for a block, so reordering and
  // removing can name both in one way.
  const std::string first = book.current().root.entries[0].key();
  const std::string second = book.current().root.entries[1].key();
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "reorderBlock"}, {"blockId", root}, {"order", json::Value::array({line, second, first})}})), "ok");
  EXPECT_EQ(book.current().root.entries[0].key(), line);
  EXPECT_EQ(book.current().root.entries[2].key(), first);
  // The list has the right length, three, but names the line twice and leaves out second. A count
  // alone would let it through.
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "reorderBlock"}, {"blockId", root}, {"order", json::Value::array({line, line, first})}})),
            "invalid_request: Include every entry once.");

  // Removing the existential block takes its assumption out of the document.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "removeLine"}, {"blockId", root}, {"entryId", second}})), "ok");
  const auto& items = book.snapshot.document->items;
  EXPECT_EQ(std::count(items.begin(), items.end(), *existential.assumption), 0);
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "removeBlock"}, {"blockId", root}, {"entryId", second}})),
            "invalid_request: The entry is absent from this block.");
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "removeBlock"}, {"blockId", root}, {"entryId", line}})), "ok");
  EXPECT_EQ(std::count(book.snapshot.document->working_step_ids.begin(), book.snapshot.document->working_step_ids.end(), line), 0);
}

TEST(LogicEdits, ArgumentModelsAndLimits) {
  Notebook book = modus_ponens();
  const std::string old_context = book.current().context_version_id;
  const json::Value interpretation =
      parse(R"({"domain":["a"],"constants":{"c":0},"variables":{},"predicates":{"p":[[]],"q":[],"r":[]},"functions":{}})");
  // An interpretation sent with setArgument is kept as a model on the argument, and the reference
  // in models is what attaching and detaching use.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "setArgument"}, {"interpretation", interpretation}})), "ok");
  ASSERT_EQ(book.current().models.size(), 1u);
  const json::Value reference = book.current().models[0];
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "detachModel"}, {"modelRef", reference}})), "ok");
  EXPECT_TRUE(book.current().models.empty());
  // Detaching a model that is no longer attached is accepted and changes nothing about the list.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "detachModel"}, {"modelRef", reference}})), "ok");
  // The same reference four times over: repeats are not merged, and each takes one of the four
  // places.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(failure(book.edit(json::Value{{"kind", "attachModel"}, {"modelRef", reference}})), "ok");
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "attachModel"}, {"modelRef", reference}})),
            "invalid_request: Retain at most four models on an argument.");
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "setArgument"}, {"interpretation", interpretation}})),
            "invalid_request: Retain at most four interpretations.");
  // Four models are still held here, yet the answer is about the data and not the limit, so the
  // interpretation's form is read before the places are counted.
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "setArgument"}, {"interpretation", parse(R"({"domain":[]})")}})),
            "invalid_data: The notebook command or stored record is invalid.");

  // A new signature drops the models and links the contexts; the goal goes.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "setArgument"}, {"signature", signature()}, {"goal", nullptr}})), "ok");
  EXPECT_TRUE(book.current().models.empty());
  EXPECT_FALSE(book.current().goal);
  // The model edits left the context as it was, so the new context's parent is the one read at the
  // start of the test.
  EXPECT_EQ(book.snapshot.logic.contexts.back().parent_id, old_context);
  json::Value seventeen = json::Value::array();
  for (int i = 0; i < 17; ++i) seventeen.push_back("P");
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "setArgument"}, {"premises", seventeen}})),
            "invalid_request: Use at most 16 premises.");

  // Eight proofs at most; a stale document; a stale proof version.
  for (int i = 1; i < 8; ++i)
    ASSERT_EQ(failure(book.run("create_logic_proof", json::Value{{"signature", signature()}, {"premises", json::Value::array()}})), "ok");
  // One proof from modus_ponens and seven from the loop make eight, so this is the ninth.
  EXPECT_EQ(failure(book.run("create_logic_proof", json::Value{{"signature", signature()}, {"premises", json::Value::array()}})),
            "invalid_request: A document admits at most eight active proofs.");
  // Calls prepare directly, because run would replace the made-up base with the current document's
  // id.
  EXPECT_EQ(failure(logic::prepare("create_logic_proof", parse(R"({"payload":{"baseDocumentId":"elsewhere","premises":[]}})"), book.snapshot)),
            "stale_document: The document changed. Review its current version.");
  // The first proof record is the version modus_ponens made, and the edits above have replaced it.
  // The action lacks a step, but the stale reference is answered first.
  const ProofRef old_version = book.snapshot.logic.proofs.front().reference();
  EXPECT_EQ(failure(book.run("edit_logic_proof", json::Value{{"proofRef", json::to_value(old_version)},
                                                             {"action", json::Value{{"kind", "chooseGoal"}}}})),
            "stale_proof: The proof changed. Reopen the current version.");
  EXPECT_EQ(failure(book.run("create_logic_proof", json::Value{{"signature", signature()}})),
            "invalid_request: A document admits at most eight active proofs.");
}

TEST(LogicEdits, ALineBeyondTheHundredthWorkingStepIsRefused) {
  Notebook book = modus_ponens();
  // Fills the list directly with ids from w0 to w98 that have no step records behind them. That is
  // quicker than 99 edits and leaves the number of items small, so the limit met below is the one
  // on lines.
  std::vector<std::string>& steps = book.snapshot.document->working_step_ids;
  while (steps.size() < 99) steps.push_back("w" + std::to_string(steps.size()));
  // Text that cannot be read needs no rule or citations, and as a comment line it still counts as
  // a working line.
  const json::Value line = {{"kind", "appendLine"}, {"blockId", book.current().root.id}, {"conclusion", "P &"}};
  ASSERT_EQ(failure(book.edit(line)), "ok");
  EXPECT_EQ(book.snapshot.document->working_step_ids.size(), 100u);
  EXPECT_EQ(failure(book.edit(line)),
            "document_limit: The active document holds at most 100 items and 100 working lines.");
}

TEST(LogicEdits, RebaseKeepsEveryLineReadable) {
  Notebook book = modus_ponens();
  const std::vector<std::string> ids = derive(book);
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "chooseGoal"}, {"stepId", ids[2]}})), "ok");
  const ItemRef old_premise = book.current().premises[1];
  // The texts are the same as before, but entering them again makes new premise items. The three
  // lines still cite the old ones, which is the state a rebase has to mend.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "setArgument"}, {"premises", json::Value::array({"P -> Q", "P"})}})), "ok");
  // A line stored before its logic part held "subproofs".
  for (Step& step : book.snapshot.steps.edit())
    if (step.id == ids[0]) step.logic->erase("subproofs");
  EXPECT_EQ(failure(to_core(book.snapshot, book.current())), "invalid_data: The notebook command or stored record is invalid.");
  const ItemRef new_premise = book.current().premises[1];
  const ItemRef new_first = book.current().premises[0];
  // The current proof no longer names the old first premise, so its reference is taken from the
  // citation of the line that restated it.
  const ItemRef old_first = *json::from_value<ItemRef>(book.step(ids[0]).logic.value()["citations"][0]["itemRef"]);
  json::Value mapping = json::Value::array({json::Value{{"from", json::to_value(old_first)}, {"to", json::to_value(new_first)}},
                                            json::Value{{"from", json::to_value(old_premise)}, {"to", json::to_value(new_premise)}}});
  // The target must be a premise of the argument as it now stands; the replaced premise mapped to
  // itself does not qualify.
  EXPECT_EQ(failure(book.edit(json::Value{{"kind", "rebase"},
                                          {"premiseMapping", json::Value::array({json::Value{{"from", json::to_value(old_premise)},
                                                                                           {"to", json::to_value(old_premise)}}})}})),
            "invalid_request: Map to an exact current premise.");
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "rebase"}, {"premiseMapping", mapping}})), "ok");
  // A rebase writes a new step for each line and leaves the old ones as they were, so no id may
  // match the one at the same place in ids.
  const std::vector<std::string> copies = step_ids(book.current().root);
  ASSERT_EQ(copies.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(copies[i], ids[i]);
  // Citations between lines follow the copies: the third line cited ids[0] and now cites
  // copies[0]. Otherwise it would lean on a step outside the proof.
  EXPECT_EQ(book.step(copies[2]).logic.value()["citations"][0]["stepId"], copies[0]);
  // The copy gains an empty list where the old step had no key, which is what lets the proof
  // convert again.
  EXPECT_TRUE(json::equal(book.step(copies[0]).logic.value()["subproofs"], json::Value::array()));
  // The copies' formula items stay in the document, and the proof is whole
  // again for the checker.
  const auto& items = book.snapshot.document->items;
  for (const std::string& copy : copies)
    EXPECT_EQ(std::count(items.begin(), items.end(), *json::from_value<ItemRef>(book.step(copy).conclusion["ref"])), 1);
  // The goal line has to be named among the copies, as ids[2] is no longer a line of this proof.
  ASSERT_EQ(failure(book.edit(json::Value{{"kind", "chooseGoal"}, {"stepId", copies[2]}})), "ok");
  EXPECT_EQ(checked(book), "complete");
}

TEST(LogicEdits, ReviewedRowsBecomeAnArgument) {
  Notebook book;
  Batch batch;
  batch.id = "batch";
  batch.notebook_id = "n";
  // The same id as the draft of the snapshot, so the batch counts as read from the current source.
  batch.draft_version_id = "draft-0";
  for (const char* text : {"P -> Q", "P", "Q", "scribble &"})
    batch.items.push_back(json::Value{{"text", text}, {"sources", json::Value::array()}, {"scopeId", "s"}});
  book.snapshot.batch = batch;

  // A single choice for four rows: it replaces the text of the first, and the others keep their
  // own. A review allows this, while accepting the batch needs a role for each row.
  const json::Value review = *logic::review(batch, json::Value{{"signature", signature()}, {"choices", json::Value::array({json::Value{{"text", "Q -> P"}}})}});
  EXPECT_EQ(review["items"][0]["text"], "Q -> P");
  EXPECT_EQ(review["items"][0]["notation"], "(Q → P)");
  // The draft text stays as the batch had it, so the first row can be compared with its
  // correction.
  EXPECT_EQ(review["draftText"], "P -> Q\nP\nQ\nscribble &");
  EXPECT_TRUE(review["items"][3]["meaning"].is_null());
  // A row that cannot be read stays in the review with a diagnostic and a null meaning, and does
  // not make the whole review fail.
  EXPECT_EQ(review["items"][3]["diagnostic"]["code"], "symbol_needs_declaration");
  EXPECT_TRUE(json::equal(review["items"][1]["context"], review["items"][2]["context"]));
  EXPECT_TRUE(review["baseDocumentId"].is_null());
  EXPECT_EQ(failure(logic::review(batch, json::Value::object())), "invalid_data: The notebook command or stored record is invalid.");

  // Choices match the rows by position: P -> Q and P become premises, Q the goal, and the last row
  // is kept as text.
  json::Value choices = json::Value::array({json::Value{{"mode", "premise"}}, json::Value{{"mode", "premise"}},
                                            json::Value{{"mode", "goal"}}, json::Value{{"mode", "keepText"}}});
  EXPECT_EQ(failure(book.run("accept_math_items", json::Value{{"signature", signature()}, {"choices", json::Value::array()}})),
            "invalid_request: Confirm every row's role.");
  ASSERT_EQ(failure(book.run("accept_math_items", json::Value{{"signature", signature()}, {"choices", choices}})), "ok");
  EXPECT_EQ(book.current().premises.size(), 2u);
  EXPECT_TRUE(book.current().goal);
  // Two premises, the goal and the kept text. The last has no meaning but is an item of the
  // document all the same.
  EXPECT_EQ(book.snapshot.document->items.size(), 4u);
  EXPECT_EQ(book.snapshot.document->review_batch_id, "batch");
  EXPECT_FALSE(book.snapshot.items.back().meaning);
  // The batch was made before this document.
  EXPECT_EQ(failure(book.run("accept_math_items", json::Value{{"signature", signature()}, {"choices", choices}})),
            "stale_review: Review the current source and document.");

  // The formula read again under a new signature is the next version of its item.
  const ItemRef read = book.snapshot.document->items[0];
  // Reading a formula again swaps the version the document lists. The former version stays in the
  // snapshot, so both parent links, of the item and of its context, can be followed.
  ASSERT_EQ(failure(book.run("set_math_context", json::Value{{"item", json::to_value(read)}, {"signature", signature()}})), "ok");
  EXPECT_EQ(book.snapshot.document->items.back().item_id, read.item_id);
  EXPECT_EQ(book.snapshot.items.back().parent_version_id, read.version_id);
  EXPECT_EQ(book.snapshot.logic.contexts.back().parent_id, book.item_of(read).context_version_id);

  // Removing the proof leaves its premises and goal in the document.
  ASSERT_EQ(failure(book.run("remove_logic_proof", json::Value{{"proofRef", json::to_value(book.current().reference())}})), "ok");
  EXPECT_TRUE(book.snapshot.document->proofs.empty());
  // Still four: the new reading took the place of an item instead of adding one, and removing the
  // proof took none away.
  EXPECT_EQ(book.snapshot.document->items.size(), 4u);
}

}  // namespace
}  // namespace logic_foundation_test
}  // namespace lumaro::foundation::logic
