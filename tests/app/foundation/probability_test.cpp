// Probability investigations in the notebook: context records, values, the
// read model, paged operations, questions over results and saved runs,
// copies, reviews, edits and propagation, on small in-memory snapshots.
#include <gtest/gtest.h>

#include <string>

#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/records/probability/context.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/probability/review.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::probability {
namespace {

// A parse failure records a test failure with the text and returns a default Value instead of
// ending the test, so the first message to look at is the one printed here. Later failures in the
// same test may only follow from it.
json::Value J(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// Heads has weight p, tails weight q; the event H is heads.
constexpr std::string_view kSpec =
    R"({"kind":"probabilityInvestigation","name":"Coin","experiment":"","parameters":[{"id":"p","name":"p"}],"space":{"kind":"atoms","outcomes":[{"id":"h","label":"Heads"},{"id":"t","label":"Tails"}]},"law":{"kind":"relativeWeights","entries":[{"outcome":{"id":"h","kind":"atom"},"inputId":"p"},{"outcome":{"id":"t","kind":"atom"},"inputId":"q"}]},"events":[{"id":"H","name":"Heads","expression":{"kind":"outcomes","keys":[{"id":"h","kind":"atom"}]}}],"variables":[]})";

// One probability item i (version v1) in document d1, whose context c1 binds p and q.
struct Notebook {
  // Tests change this in place between calls, for example by adding a run or altering the item's
  // diagnostic, and then call the same operation again to see the answer change.
  Snapshot snapshot;

  // The argument is pasted unquoted into the context's JSON, so it must be a complete binding
  // object. With the default, p is 1 and q is 3, so H has probability 1/(1+3) = 1/4; the expected
  // results below rest on these weights.
  explicit Notebook(std::string_view q_binding = R"({"kind":"local","value":"3"})") {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.source_revision_id = "src";
    Item item;
    item.id = "v1";
    item.notebook_id = "n";
    item.item_id = "i";
    item.authored_text = "coin";
    item.scope_id = "s";
    // The family decides whether the payload can be read at all: raising its version to 2 makes
    // the read model fall back to the authored text.
    item.meaning =
        json::Value{{"family", J(R"({"id":"probability-investigation-v1","version":1})")}, {"payload", J(kSpec)}};
    // This must match the id of the context added below, and the scope "s" must match as well.
    // Requests in the tests name the same c1 when they state a context.
    item.context_version_id = "c1";
    snapshot.items.push_back(item);
    // The document holds a reference to the item rather than the item itself, so a new version of
    // the item also needs a new reference here. The propagation test checks exactly that.
    snapshot.document = Document{.id = "d1", .notebook_id = "n", .items = {item.reference()}};
    // The result is dereferenced without a check, so whatever binding is passed in must leave a
    // context the reader accepts. A binding without a value is acceptable; it shows up later as a
    // missing input.
    snapshot.probability.contexts.push_back(*ProbabilityContext::from_value(J(
        std::string(
            R"({"id":"c1","notebookId":"n","scopeId":"s","profile":{"id":"finite-probability-v1","version":1},"bindings":[{"inputId":"p","binding":{"kind":"local","value":"1"},"sources":[]},{"inputId":"q","binding":)") +
        std::string(q_binding) + R"(,"sources":[]}]})")));
  }
  // Returns a reference into the snapshot, so an assignment through it changes what the next call
  // on this notebook reads.
  ProbabilityContext& context() { return snapshot.probability.contexts.front(); }
};

// Takes further members without braces or a leading comma; the comma is added only when there are
// some. For example, "mode":"conditioned" gives an object with the item followed by that mode. The
// item is always version v1 of i, the one the notebook holds.
json::Value payload(std::string_view rest = "") {
  return J(std::string(R"({"item":{"itemId":"i","versionId":"v1"})") + (rest.empty() ? "" : ",") + std::string(rest) +
           "}");
}

// The prepare calls expect their arguments one level down, under "payload", whereas read,
// operation, question and copy take the object from payload() directly.
json::Value request(std::string_view payload_text) {
  return json::Value{{"payload", J(payload_text)}};
}

TEST(ProbabilityContextRecord, TextFormKeepsDeclaredOrderAndPresence) {
  const std::string text =
      R"({"id":"c","notebookId":"n","scopeId":"s","parentId":null,"profile":{"id":"finite-probability-v1","version":1},"scalarScope":null,"bindings":[{"inputId":"p","binding":{"kind":"local","value":null},"sources":[]}]})";
  auto read = ProbabilityContext::from_text(text);
  ASSERT_TRUE(read);
  // The comparison is of whole strings, so key order, the explicit nulls for parentId and
  // scalarScope, and the null value inside the local binding must all survive the round trip.
  EXPECT_EQ(read->to_text(), text);
  auto copied = ProbabilityContext::from_text(
      R"({"zz":1,"copiedFrom":{"kind":"copiedModel"},"id":"c","notebookId":"n","scopeId":"s","profile":null,"bindings":[{"binding":{"kind":"local"},"inputId":"p","sources":[],"copiedFrom":null}]})");
  ASSERT_TRUE(copied);
  // Several rules meet in this one text. The unknown key zz is dropped, copiedFrom moves to the
  // front, and absent parentId, scalarScope and local value are written as null. A null copiedFrom
  // on a binding is left out instead.
  EXPECT_EQ(copied->to_text(),
            R"({"copiedFrom":{"kind":"copiedModel"},"id":"c","notebookId":"n","scopeId":"s","parentId":null,"profile":null,"scalarScope":null,"bindings":[{"inputId":"p","binding":{"kind":"local","value":null},"sources":[]}]})");
  const std::string head = R"({"id":"c","notebookId":"n","scopeId":"s","profile":1,"bindings":[)";
  // Each text spoils one binding in a single way: an extra key, a scalar link without its symbol,
  // a kind in the wrong case, no sources, and a different name for the input's id. One such
  // binding is enough to refuse the whole context.
  for (const char* bad : {R"({"inputId":"p","binding":{"kind":"local"},"sources":[],"x":1})",
                          R"({"inputId":"p","binding":{"kind":"scalar"},"sources":[]})",
                          R"({"inputId":"p","binding":{"kind":"Local"},"sources":[]})",
                          R"({"inputId":"p","binding":{"kind":"local"}})",
                          R"({"parameterId":"p","binding":{"kind":"local"},"sources":[]})"})
    EXPECT_FALSE(ProbabilityContext::from_text(head + bad + "]}")) << bad;
  // The object is closed properly here, but a character follows it; trailing text must not be
  // ignored.
  EXPECT_FALSE(ProbabilityContext::from_text(head + "]}x"));
}

TEST(ProbabilityReading, ValuesAndTheReadModel) {
  // The cell is the whole serialized entry for q, so changed wording or an added key fails the
  // case. Decimals come back as exact fractions, 0.5 as 1/2.
  struct Case {
    const char* binding;
    const char* cell;
  } cases[] = {
      {R"({"kind":"local","value":"3"})", R"({"status":"exact","value":"3"})"},
      {R"({"kind":"local","value":"0.5"})", R"({"status":"exact","value":"1/2"})"},
      {R"({"kind":"local"})",
       R"({"diagnostic":{"code":"missing_input","message":"This input has no value."},"status":"missingInput"})"},
      {R"({"kind":"scalar","symbolId":"g:q"})",
       R"({"diagnostic":{"code":"missing_input","message":"The linked scope is absent."},"status":"missingInput"})"},
  };
  for (const Case& c : cases) {
    Notebook book(c.binding);
    algebra::Budget budget = algebra::Budget::default_();
    // The outer result is dereferenced even for the missing inputs: a missing value is reported
    // inside its own cell and does not make the call fail.
    EXPECT_EQ(json::write((*values(book.snapshot, book.context(), budget))["q"]), c.cell) << c.binding;
  }

  Notebook book;
  const json::Value model = *read(book.snapshot, payload());
  EXPECT_EQ(model["capability"]["status"], "ready");
  EXPECT_EQ(model["notation"], "\\text{Coin}");
  EXPECT_TRUE(model["dependenciesCurrent"].get<bool>());
  EXPECT_TRUE(model["inputs"]["scope"].is_null());

  // Another profile: the eight-key model, unavailable, with empty values.
  book.context().profile = J(R"({"id":"finite-probability-v1","version":2})");
  const json::Value foreign = *read(book.snapshot, payload());
  EXPECT_EQ(foreign["capability"]["diagnostic"]["message"], "This probability profile needs a compatible reader.");
  EXPECT_TRUE(foreign["values"].empty());

  // A family of another version: four keys, the authored text as notation.
  Notebook other;
  (*other.snapshot.items.edit().front().meaning)["family"]["version"] = 2;
  const json::Value unreadable = *read(other.snapshot, payload());
  EXPECT_EQ(unreadable.size(), 4u);
  EXPECT_EQ(unreadable["notation"], "coin");
  EXPECT_EQ(unreadable["capability"]["diagnostic"]["code"], "family_unavailable");
}

TEST(ProbabilityOperating, ExactResultsFingerprintsAndRefusals) {
  Notebook book;
  algebra::Budget budget = algebra::Budget::default_();
  const json::Value event = *operation(book.snapshot, payload(R"("operation":"probability_event","eventId":"H")"), budget);
  // Weight 1 out of 1+3 gives 1/4. Numerator and denominator are strings, not JSON numbers.
  EXPECT_EQ(json::write(event["result"]["probability"]), R"({"denominator":"4","numerator":"1"})");
  EXPECT_EQ(event["profile"]["id"], "finite-probability-v1");

  // Gives the error message, or "ok" on success, so both outcomes can be compared in one line.
  // Each call gets a new budget, so what one call spends cannot affect the next. The notebook is
  // captured by reference, so the changes made to it below are seen.
  const auto refusal = [&](std::string_view rest) {
    algebra::Budget fresh = algebra::Budget::default_();
    auto answer = operation(book.snapshot, payload(rest), fresh);
    return answer ? std::string("ok") : answer.error().message;
  };
  // A contextId that is present but null counts as a different context. The first call above
  // leaves the key out and succeeds, so absent and null are not interchangeable.
  EXPECT_EQ(refusal(R"("operation":"probability_event","eventId":"H","contextId":null)"),
            "The requested context differs from this immutable item.");
  EXPECT_EQ(refusal(R"("eventId":"H")"), "Missing operation.");
  // The offset alone does not make a cursor usable; its fingerprint must belong to the view being
  // paged.
  EXPECT_EQ(refusal(R"("operation":"probability_law","cursor":{"fingerprint":"x","offset":"1"})"),
            "This cursor belongs to another captured probability view.");

  // An item marked missing_dependency still computes; another diagnostic stops it.
  book.snapshot.items.edit().front().interpretation_diagnostic = model::AppError("missing_dependency", "gone");
  EXPECT_EQ(refusal(R"("operation":"probability_event","eventId":"H")"), "ok");
  book.snapshot.items.edit().front().interpretation_diagnostic = model::AppError("needs_review", "Review it.");
  EXPECT_EQ(refusal(R"("operation":"probability_event","eventId":"H")"), "Review it.");

  // The claim check has the same argument list as an empty operation name, while the law, which is
  // paged, also takes an offset.
  EXPECT_EQ(operation_arguments("check_probability_claim"), operation_arguments(""));
  EXPECT_TRUE(operation_arguments("probability_law").contains("offset"));
}

TEST(ProbabilityQuestions, SavedRunsAndInputs) {
  Notebook book;
  const json::Value input = *question(book.snapshot, payload(), J(R"({"kind":"input","inputId":"q"})"));
  EXPECT_EQ(input["selectedResult"]["value"], "3");
  EXPECT_EQ(input["interpretationState"], "accepted-probability");

  const json::Value trial = J(R"({"kind":"trial","runId":"r1"})");
  // No run has been saved yet, so an unknown id is refused before any question of its status
  // arises.
  EXPECT_EQ(question(book.snapshot, payload(), trial).error().message, "Choose a run from the captured model.");
  // The run is tied to the item version and context it was made from, and its recipe asks for one
  // measurement, the event H.
  json::Value run = J(R"({"id":"r1","itemRef":{"itemId":"i","versionId":"v1"},"contextId":"c1","status":"pending","recipe":{"given":null,"measurements":[{"id":"H","kind":"event"}]}})");
  book.snapshot.probability.runs.push_back(run);
  EXPECT_EQ(question(book.snapshot, payload(), trial).error().message, "Wait for the saved terminal run.");
  run["status"] = "complete";
  // Changing the local run leaves the snapshot as it was, so the finished run has to be stored
  // again.
  book.snapshot.probability.runs.front() = run;
  const json::Value asked = *question(book.snapshot, payload(), trial);
  EXPECT_EQ(asked["selectedRun"]["id"], "r1");
  // One entry for the recipe's one measurement. The saved run carries no results of its own, so
  // the numerator 1 comes from the exact 1/4 of the model.
  ASSERT_EQ(asked["modelResults"].size(), 1u);
  EXPECT_EQ(asked["modelResults"][0]["result"]["probability"]["numerator"], "1");
  // A run of another context is not this item's.
  book.snapshot.probability.runs.front()["contextId"] = "c0";
  EXPECT_EQ(question(book.snapshot, payload(), trial).error().message, "Choose a run from the captured model.");
}

// The "03" is deliberate: accepting or reviewing it must yield "3". It is also the text the edit
// test replaces to make a negative weight, so changing it here breaks that replacement.
constexpr std::string_view kBindings =
    R"([{"inputId":"p","binding":{"kind":"local","value":"1"},"sources":[]},{"inputId":"q","binding":{"kind":"local","value":"03"},"sources":[]}])";

// No prepared change is put back into the notebook, so each edit below starts again from d1, v1
// and c1, and only the runs added by hand accumulate.
TEST(ProbabilityEdits, AcceptSetBranchAndKeepARun) {
  Notebook book;
  const std::string accept = std::string(R"({"baseDocumentId":"d1","mappingConfirmed":true,"text":"Second","specification":)") +
                             std::string(kSpec) + R"(,"bindings":)" + std::string(kBindings) + "}";
  auto accepted = probability::prepare("accept_probability", request(accept), book.snapshot);
  ASSERT_TRUE(accepted) << accepted.error().message;
  ASSERT_EQ(accepted->probability.size(), 1u);
  EXPECT_EQ(std::get<LocalBinding>(accepted->probability[0].bindings[1].binding).value, "3");
  // The item the notebook already had plus the accepted one.
  EXPECT_EQ(accepted->document->items.size(), 2u);

  // Refusals, in order.
  const auto refusal = [&](std::string_view action, const std::string& text) {
    auto answer = probability::prepare(action, request(text), book.snapshot);
    return answer ? std::string("ok") : answer.error().message;
  };
  std::string unconfirmed = accept;
  // The first "true" in the text is the value of mappingConfirmed. The number 1 does not pass for
  // a confirmation; it has to be the boolean.
  unconfirmed.replace(unconfirmed.find("true"), 4, "1");
  EXPECT_EQ(refusal("accept_probability", unconfirmed), "Confirm the names, probability values and bindings.");
  // The specification and bindings are absent too, yet the message is about the document, so that
  // check comes first.
  EXPECT_EQ(refusal("accept_probability", R"({"baseDocumentId":null,"mappingConfirmed":true})"),
            "Review the current document before applying this change.");
  // The specification's parameter list names only p, but the law also uses q. Binding p alone is
  // refused, so inputs that appear only in the law need a binding as well.
  std::string one_binding = std::string(R"({"baseDocumentId":"d1","mappingConfirmed":true,"specification":)") +
                            std::string(kSpec) + R"(,"bindings":[{"inputId":"p","binding":{"kind":"local","value":"1"},"sources":[]}]})";
  EXPECT_EQ(refusal("accept_probability", one_binding), "Supply exactly one binding for each parameter.");
  // A negative weight is no law: the proposal's values are checked against the model.
  std::string negative = accept;
  negative.replace(negative.find("\"03\""), 4, "\"-1\"");
  // Only the refusal is checked, not its wording. The weights would be 1 and -1.
  EXPECT_NE(refusal("accept_probability", negative), "ok");
  EXPECT_EQ(refusal("remove_probability", R"({"baseDocumentId":"d1"})"), "Unknown probability edit.");

  // Setting an input makes a new context version continuing the old one.
  auto set = probability::prepare("set_probability_inputs",
                             request(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c1","inputs":{"q":"1/3"}})"),
                             book.snapshot);
  ASSERT_TRUE(set) << set.error().message;
  EXPECT_EQ(set->probability[0].parent_id, "c1");
  // Only q was sent; it is the second binding, as in the context being continued.
  EXPECT_EQ(std::get<LocalBinding>(set->probability[0].bindings[1].binding).value, "1/3");
  EXPECT_EQ(refusal("set_probability_inputs",
                    R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c0","inputs":{}})"),
            "Use the current Probability item and its captured inputs.");
  EXPECT_EQ(refusal("set_probability_inputs",
                    R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c1","inputs":{"z":"1"}})"),
            "Choose a declared named input.");
  // The 3 is a JSON number. Values must arrive as strings, which is how the exact 1/3 above is
  // given.
  EXPECT_EQ(refusal("set_probability_inputs",
                    R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c1","inputs":{"q":3}})"),
            "Use exact probability text.");

  // A branch starts a lineage of its own.
  auto branched = probability::prepare("branch_probability", request(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"}})"),
                                  book.snapshot);
  ASSERT_TRUE(branched) << branched.error().message;
  EXPECT_FALSE(branched->probability[0].parent_id.has_value());
  EXPECT_NE(branched->probability[0].scope_id, "s");

  // Keeping a run: only a terminal run of this item version and context.
  const std::string keep =
      R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"operation":"keep_probability_run","runId":"r1","contextId":"c1"})";
  // The same request is sent three times while only the saved runs change: none, then a pending
  // one, then a complete one.
  EXPECT_EQ(refusal("append_working_step", keep), "Choose a saved run from this model and context.");
  book.snapshot.probability.runs.push_back(
      J(R"({"id":"r1","itemRef":{"itemId":"i","versionId":"v1"},"contextId":"c1","status":"pending"})"));
  EXPECT_EQ(refusal("append_working_step", keep), "Wait for the run to finish before keeping it.");
  book.snapshot.probability.runs.front()["status"] = "complete";
  auto kept = probability::prepare("append_working_step", request(keep), book.snapshot);
  ASSERT_TRUE(kept) << kept.error().message;
  // Keeping a run yields both a piece of evidence holding the trials and a working step that marks
  // itself as a probability result.
  ASSERT_EQ(kept->evidence.size(), 1u);
  EXPECT_EQ(kept->evidence[0]["result"]["kind"], "trials");
  EXPECT_EQ(kept->steps[0].relation, "probabilityResult");
}

TEST(ProbabilityEdits, TheReviewPreviewsTheLaw) {
  Notebook book;
  const json::Value proposal = J(std::string(R"({"specification":)") + std::string(kSpec) + R"(,"bindings":)" +
                                 std::string(kBindings) + "}");
  auto answer = review(book.snapshot, proposal);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ((*answer)["lawPreview"]["status"], "exact");
  EXPECT_EQ((*answer)["values"]["q"]["value"], "3");
  json::Value stale = proposal;
  // The first review had no baseDocumentId and went through. Once the key is present it is
  // compared with the current document, and null does not match d1.
  stale["baseDocumentId"] = nullptr;
  EXPECT_EQ(review(book.snapshot, stale).error().code, "stale_document");
}

TEST(ProbabilityCopies, ValuesAndModelsCopiedFromResults) {
  Notebook book;
  const json::Value source = J(
      R"({"item":{"itemId":"i","versionId":"v1"},"operationArguments":{"operation":"probability_event","eventId":"H"},"resultValuePath":"/result/probability"})");
  // The path selects the numerator 1 and denominator 4 together, and they are copied as the single
  // text 1/4. Stopping one level higher, at the result as a whole, is refused below.
  EXPECT_EQ(copy_value(book.snapshot, source), "1/4");
  json::Value short_path = source;
  short_path["resultValuePath"] = "/result";
  EXPECT_EQ(copy_value(book.snapshot, short_path).error().message, "Choose a bounded result path.");

  const json::Value copy = *probability::copy(book.snapshot, payload(R"("mode":"conditioned","given":"H")"));
  EXPECT_EQ(copy["sourceModel"]["mode"], "conditioned");
  EXPECT_TRUE(copy["bindings"].is_array());
  EXPECT_EQ(probability::copy(book.snapshot, payload()).error().message, "Missing mode.");
}

TEST(ProbabilityPropagation, AnItemWhoseGroupLeftIsMarked) {
  Notebook book;
  // The notebook has no group g, so the context now depends on something that is gone.
  book.context().scalar_scope = ScopeRef{"g", "gv"};
  Prepared change;
  // The change starts with only the document; propagate must add the new versions of the item and
  // its context to it.
  change.document = *book.snapshot.document;
  ASSERT_TRUE(propagate(book.snapshot, change));
  ASSERT_EQ(change.items.size(), 1u);
  EXPECT_EQ(change.items[0].interpretation_diagnostic->code, "missing_dependency");
  EXPECT_EQ(change.probability[0].parent_id, "c1");
  // The document has to point at the newly made version, otherwise it would keep showing the item
  // without its mark.
  EXPECT_EQ(change.document->items[0].version_id, change.items[0].id);
}

}  // namespace
}  // namespace lumaro::foundation::probability
