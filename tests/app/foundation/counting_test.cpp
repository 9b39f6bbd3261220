// Counting investigations in the notebook: context records, values, the read
// model, capture and restore, paged operations, questions, reviews, edits and
// propagation, on small in-memory snapshots.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "app/foundation/records/counting/context.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/counting/review.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "core/json/json.hpp"
#include "tests/app/foundation/captured_view.hpp"

namespace lumaro::foundation::counting {
namespace {

// A text that fails to parse records a test failure naming the text and yields a default Value, so
// the test runs on instead of dereferencing an empty result.
json::Value J(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// The numbers below rest on this draw: k members taken in order, without repetition, from a pool
// of four. With k = 2 that is 4 * 3 = 12 outcomes, with k = 4 it is 4 * 3 * 2 * 1 = 24. Changing
// the pool or the draw's rules changes each expected count.
constexpr std::string_view kSpec =
    R"({"kind":"countingInvestigation","name":"Codes","parameters":[{"id":"k","name":"k"}],"pools":[{"kind":"named","id":"p","name":"Letters","members":[{"id":"a","label":"A"},{"id":"b","label":"B"},{"id":"c","label":"C"},{"id":"d","label":"D"}]}],"root":{"kind":"draw","id":"w","poolId":"p","length":{"kind":"parameter","parameterId":"k"},"order":"ordered","repetition":"forbidden"}})";

// One counting item i (version v1) in document d1, whose context c1 holds k.
struct Notebook {
  Snapshot snapshot;

  // The argument is the JSON of k's binding object, spliced as it stands into the context record.
  // It must be one the record reader accepts, because the result of from_value is dereferenced
  // without a check.
  explicit Notebook(std::string_view k_binding = R"({"kind":"local","value":"2"})") {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.source_revision_id = "src";
    Item item;
    item.id = "v1";
    item.notebook_id = "n";
    item.item_id = "i";
    item.authored_text = "codes";
    item.scope_id = "s";
    // The meaning wraps the specification in a family and its version. The tests that need an item
    // with no reviewed meaning reset this member rather than emptying the payload.
    item.meaning = json::Value{{"family", J(R"({"id":"counting-investigation-v1","version":1})")}, {"payload", J(kSpec)}};
    item.context_version_id = "c1";
    snapshot.items.push_back(item);
    // The reference is taken only after the item's identities are set, so the document lists the
    // same item and version that the payloads ask for.
    snapshot.document = Document{.id = "d1", .notebook_id = "n", .items = {item.reference()}};
    snapshot.counting.contexts.push_back(*CountingContext::from_value(
        J(std::string(R"({"id":"c1","notebookId":"n","scopeId":"s","profile":{"id":"finite-counting-v1","version":1},"bindings":[{"parameterId":"k","binding":)") +
          std::string(k_binding) + R"(,"sources":[]}]})")));
  }
  // Gives the stored record itself, so a test changes the snapshot in place through it. It needs
  // at least one context: a test that clears the list must not call it afterwards.
  CountingContext& context() { return snapshot.counting.contexts.front(); }
  Item& item() { return snapshot.items.edit().front(); }
};

// The extra members come as raw JSON without a leading comma, which is added only when there are
// some. For example "operation":"nope" gives an object holding item and operation, and no argument
// gives item alone.
json::Value payload(std::string_view rest = "") {
  return J(std::string(R"({"item":{"itemId":"i","versionId":"v1"})") + (rest.empty() ? "" : ",") + std::string(rest) +
           "}");
}

// Two written forms are told apart here: to_text keeps the record's declared member order, while
// the JSON value writes its members with bindings first. Code that compares or stores the text
// must not go through the value form.
TEST(CountingContextRecord, TextFormKeepsDeclaredOrderAndPresence) {
  const std::string text =
      R"({"id":"c","notebookId":"n","scopeId":"s","parentId":null,"profile":{"id":"finite-counting-v1","version":1},"scalarScope":{"scopeId":"g","versionId":"gv"},"bindings":[{"parameterId":"n","binding":{"kind":"scalar","symbolId":"g:n"},"sources":[]},{"parameterId":"k","binding":{"kind":"local","value":null},"sources":[]}]})";
  auto read = CountingContext::from_text(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->to_text(), text);
  // The first 12 characters are the brace, the ten of the quoted name and the colon, enough to
  // show which member leads.
  EXPECT_EQ(json::write(read->to_value()).substr(0, 12), R"({"bindings":)");

  // At the top level, members the record does not carry are dropped and the order of the input
  // does not matter. A missing parentId, scalarScope or local value is written back as null, so
  // reading and writing brings such a text to one form.
  auto extra = CountingContext::from_text(R"({"copiedFrom":null,"zz":[1],"id":"c","notebookId":"n","scopeId":"s","profile":null,"bindings":[{"parameterId":"k","binding":{"kind":"local"},"sources":[]}]})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->to_text(),
            R"({"id":"c","notebookId":"n","scopeId":"s","parentId":null,"profile":null,"scalarScope":null,"bindings":[{"parameterId":"k","binding":{"kind":"local","value":null},"sources":[]}]})");

  // The head stops inside the bindings array, and each case adds one binding before the array and
  // object are closed. The same head with no binding is accepted further down, so a refusal here
  // comes from the binding alone.
  const std::string head = R"({"id":"c","notebookId":"n","scopeId":"s","profile":1,"bindings":[)";
  // Bindings are read more strictly than the record around them: an unknown member, a symbolId on
  // a local binding, a kind in another letter case or absent, a scalar without its symbol, a value
  // that is not text, and sources missing or null are each refused.
  for (const char* bad : {R"({"parameterId":"k","binding":{"kind":"local"},"sources":[],"x":1})",
                          R"({"parameterId":"k","binding":{"kind":"local","symbolId":"q"},"sources":[]})",
                          R"({"parameterId":"k","binding":{"kind":"Local"},"sources":[]})",
                          R"({"parameterId":"k","binding":{"value":"1"},"sources":[]})",
                          R"({"parameterId":"k","binding":{"kind":"scalar"},"sources":[]})",
                          R"({"parameterId":"k","binding":{"kind":"local","value":3},"sources":[]})",
                          R"({"parameterId":"k","binding":{"kind":"local"}})",
                          R"({"parameterId":"k","binding":{"kind":"local"},"sources":null})"})
    EXPECT_FALSE(CountingContext::from_text(head + bad + "]}")) << bad;
  EXPECT_TRUE(CountingContext::from_text(head + "]}"));
  // Text after the closing brace, a repeated member and a missing id each refuse the whole record;
  // none is repaired or ignored.
  EXPECT_FALSE(CountingContext::from_text(head + "]}{}"));
  EXPECT_FALSE(CountingContext::from_text(R"({"id":"c","id":"d","notebookId":"n","scopeId":"s","profile":1,"bindings":[]})"));
  EXPECT_FALSE(CountingContext::from_text(R"({"notebookId":"n","scopeId":"s","profile":1,"bindings":[]})"));
}

// A bad input does not fail the reading: it becomes a cell with a status and a diagnostic, so the
// other parameters could still be shown. Only a profile the reader does not know fails the call as
// a whole.
TEST(CountingReading, ValuesOfLocalInputs) {
  struct Case {
    const char* binding;
    // The cell is compared as its whole written text, so a member added to a cell breaks these
    // cases even when status and value stay right.
    const char* cell;
  } cases[] = {
      {R"({"kind":"local","value":"7"})", R"({"status":"exact","value":"7"})"},
      {R"({"kind":"local"})",
       R"({"diagnostic":{"code":"missing_input","message":"This input has no value."},"status":"missingInput"})"},
      {R"({"kind":"local","value":"-3"})",
       R"({"diagnostic":{"code":"nonnegative_integer_required","message":"Use an exact nonnegative decimal integer."},"status":"incompatibleInput"})"},
      {R"({"kind":"scalar","symbolId":"g:k"})",
       R"({"diagnostic":{"code":"missing_input","message":"The linked scope is absent."},"status":"missingInput"})"},
  };
  for (const Case& c : cases) {
    // Each case gets a new notebook and a new budget, so neither a binding nor work charged by one
    // case reaches the next.
    Notebook book(c.binding);
    algebra::Budget budget = algebra::Budget::default_();
    EXPECT_EQ(json::write((*values(book.snapshot, book.context(), budget))["k"]), c.cell) << c.binding;
  }
  Notebook book;
  // The profile id stays the same and only its version moves from 1 to 2, which is enough for the
  // values to be refused.
  book.context().profile = J(R"({"id":"finite-counting-v1","version":2})");
  algebra::Budget budget = algebra::Budget::default_();
  EXPECT_EQ(values(book.snapshot, book.context(), budget).error().message,
            "This counting profile needs a compatible reader.");
}

TEST(CountingReading, ReadModelShapes) {
  Notebook book;
  const json::Value model = *read(book.snapshot, payload());
  EXPECT_EQ(model["capability"]["status"], "ready");
  EXPECT_TRUE(model["capability"]["diagnostic"].is_null());
  EXPECT_EQ(json::write(model["capability"]["availableViews"]), R"(["model","outcomes","reasoning","working","connections"])");
  // The notation is made from the specification's name, "Codes", and not from the authored text,
  // "codes". The item without a meaning below falls back to the authored text.
  EXPECT_EQ(model["notation"], "\\text{Codes}");
  EXPECT_EQ(model["values"]["k"]["value"], "2");
  EXPECT_TRUE(model["dependenciesCurrent"].get<bool>());
  EXPECT_TRUE(model["inputs"]["scope"].is_null());
  EXPECT_EQ(model["inputs"]["documentId"], "d1");

  // A null profile still gives a read model, with the capability marked unavailable and the values
  // an empty object rather than null or absent.
  book.context().profile = nullptr;
  const json::Value unavailable = *read(book.snapshot, payload());
  EXPECT_EQ(unavailable["capability"]["status"], "unavailable");
  EXPECT_EQ(unavailable["values"], json::Value::object());

  Notebook unread;
  // Without a meaning the specification member is left out altogether, so a caller has to test for
  // its presence and not for null.
  unread.item().meaning.reset();
  const json::Value second = *read(unread.snapshot, payload());
  EXPECT_FALSE(second.contains("specification"));
  EXPECT_EQ(second["notation"], "codes");
  EXPECT_EQ(second["capability"]["diagnostic"]["message"], "Review the meaning of this Counting item.");

  Notebook old;
  // With no document the item can still be read, but its dependencies no longer count as current.
  old.snapshot.document.reset();
  EXPECT_FALSE((*read(old.snapshot, payload()))["dependenciesCurrent"].get<bool>());
  // Context c1 is still in the snapshot and the item still names it. The refusal comes from the
  // scopes: the item's now differs from the context's "s".
  old.item().scope_id = "elsewhere";
  EXPECT_EQ(read(old.snapshot, payload()).error().message, "The recorded Counting context is unavailable.");
}

// A restored snapshot has to answer like the one it was captured from, so the check captures it a
// second time and compares the written texts.
TEST(CountingReading, CaptureAndRestoreRoundTrip) {
  Notebook book;
  const json::Value view = *capture(book.snapshot, payload());
  EXPECT_EQ(json::write(view["members"]), "[]");
  EXPECT_EQ(view["profile"]["id"], "finite-counting-v1");
  const Snapshot restored = *restore(view);
  // The draft identity is replaced on restoring, while the source revision is carried over from
  // the view.
  EXPECT_EQ(restored.draft.id, "captured");
  EXPECT_EQ(restored.notation, "pt");
  EXPECT_EQ(restored.source_revision_id, "src");
  json::Value again = *capture(restored, payload());
  // The document is not restored, so the second capture has a null documentId. Putting "d1" back
  // removes this one expected difference before the two texts are compared.
  EXPECT_TRUE(again["documentId"].is_null());
  again["documentId"] = "d1";
  EXPECT_EQ(json::write(again), json::write(view));

  json::Value no_members = view;
  // The members list is required even though it was empty here. A source revision of the wrong
  // type is treated more mildly: it reads as an empty text and the restore succeeds.
  no_members.erase("members");
  EXPECT_EQ(restore(no_members).error().code, "invalid_data");
  json::Value no_revision = view;
  no_revision["sourceRevisionId"] = 4;
  EXPECT_EQ(restore(no_revision)->source_revision_id, "");
}

TEST(CountingOperations, PagesCarryTheirViewFingerprint) {
  Notebook book;
  algebra::Budget budget = algebra::Budget::default_();
  // With k = 2 there are 12 outcomes and the page asks for 5, so rows are left over and the answer
  // must carry a cursor.
  const json::Value asked = payload(R"("operation":"counting_outcomes","nodeId":"w","count":5)");
  const json::Value first = *operation(book.snapshot, asked, budget);
  EXPECT_EQ(first["operation"], "counting_outcomes");
  EXPECT_EQ(first["arguments"], asked);
  const json::Value cursor = first["result"]["nextCursor"];
  ASSERT_TRUE(cursor.is_object());
  // Only the length is checked, so the way the fingerprint is computed can change without touching
  // this test as long as it stays 64 characters long.
  EXPECT_EQ(cursor["fingerprint"].get<std::string>().size(), 64u);

  // The next page repeats the first request with the cursor added. The other arguments must stay
  // as they were, because the cursor is tied to them.
  json::Value next = asked;
  next["cursor"] = cursor;
  const json::Value second = *operation(book.snapshot, next, budget);
  EXPECT_NE(json::write(second["result"]["rows"]), json::write(first["result"]["rows"]));

  // The specification has no node "x", yet the answer speaks of the cursor: a cursor from another
  // request is refused before the unknown node is complained of.
  json::Value other_node = next;
  other_node["nodeId"] = "x";
  EXPECT_EQ(operation(book.snapshot, other_node, budget).error().message,
            "This cursor belongs to another captured counting view.");
  // Here the request is unchanged and the notebook moves: k goes from 2 to 3, so the captured view
  // differs and the old cursor must not page through the new outcomes.
  book.context().bindings[0].binding = LocalBinding{"3"};
  EXPECT_EQ(operation(book.snapshot, next, budget).error().message,
            "This cursor belongs to another captured counting view.");
}

TEST(CountingOperations, OrderOfChecks) {
  Notebook book;
  algebra::Budget budget = algebra::Budget::default_();
  // An explicit null contextId counts as a different context and is refused, while leaving the
  // member out, or naming c1, is accepted.
  EXPECT_EQ(operation(book.snapshot, payload(R"("operation":"counting_count","contextId":null)"), budget).error().message,
            "The requested context differs from this immutable item.");
  EXPECT_EQ(operation(book.snapshot, payload(), budget).error().message, "Missing operation.");
  EXPECT_EQ(operation(book.snapshot, payload(R"("operation":"nope")"), budget).error().message,
            "Choose a registered counting operation.");
  EXPECT_TRUE(operation(book.snapshot, payload(R"("operation":"counting_count","contextId":"c1")"), budget));

  // A missing dependency on the item does not stop an operation, since the recorded context can
  // still be counted. A diagnostic with another code does stop it, and is answered with its own
  // message.
  book.item().interpretation_diagnostic = model::AppError("missing_dependency", "gone");
  EXPECT_TRUE(operation(book.snapshot, payload(R"("operation":"counting_count")"), budget));
  book.item().interpretation_diagnostic = model::AppError("invalid_request", "Look again.");
  EXPECT_EQ(operation(book.snapshot, payload(R"("operation":"counting_count")"), budget).error().message, "Look again.");

  Notebook done;
  algebra::Budget spent = algebra::Budget::default_();
  // The flag is raised before the operation starts, so even this small count must look at it and
  // answer as canceled instead of finishing.
  spent.cancel->store(true);
  EXPECT_EQ(operation(done.snapshot, payload(R"("operation":"counting_count")"), spent).error().code, "canceled");
}

// The runner hands the operation the view it captured for its cache key,
// with the length of its text.
TEST(CountingOperations, GivenItsCapturedViewAnswersAsWithout) {
  Notebook book;
  // The payloads cover one answer and two refusals, so a captured view that skipped the context
  // check or the operation check would show up as a different outcome.
  for (const char* rest : {R"("operation":"counting_count")", R"("operation":"counting_count","contextId":null)",
                           R"("operation":"nope")"})
    lumaro::testing::expect_captured_view_answers_as_without(
        book.snapshot, payload(rest), [](const auto& s, const auto& p) { return capture(s, p); },
        [](const auto& s, const auto& p, algebra::Budget& b, std::optional<json::Value> view) {
          if (!view) return operation(s, p, b);
          // The length is taken in a statement of its own, before the view is moved from. Inside
          // the call the order of the arguments is not fixed, and the text could be written from
          // an emptied value.
          const std::size_t size = json::write(*view).size();
          return operation(s, p, b, std::move(*view), size);
        });
}

TEST(CountingOperations, QuestionSelectsFromARun) {
  Notebook book;
  const json::Value asked = *question(book.snapshot, payload(),
                                      J(R"({"arguments":{"operation":"counting_count"},"resultPath":"/value"})"));
  // The resultPath starts inside the operation's result, so "/value" selects the count of 12. The
  // copied values in a review use a path that starts one level higher, at "/result".
  EXPECT_EQ(asked["interpretationState"], "accepted-counting");
  EXPECT_EQ(asked["selectedResult"], "12");
  EXPECT_EQ(operation_arguments("counting_count"), J(R"({"nodeId":"optional captured constructor ID"})"));
  EXPECT_EQ(operation_arguments(""), J(R"({"claim":"count, membership or outcomeList claim with captured IDs"})"));
}

// The proposal binds k to "003" on purpose: the reviews below expect "3", which shows that leading
// zeros are removed both in the values and in the context. Extra members are added as in
// payload().
json::Value proposal(std::string_view rest = "") {
  return J(std::string(R"({"specification":)") + std::string(kSpec) +
           R"(,"bindings":[{"parameterId":"k","binding":{"kind":"local","value":"003"},"sources":[]}],"text":"My codes")" +
           (rest.empty() ? "" : ",") + std::string(rest) + "}");
}

TEST(CountingReview, AnswersTheSevenMembers) {
  Notebook book;
  const json::Value answer = *review(book.snapshot, proposal(R"("baseDocumentId":"d1")"));
  // The names are joined in the order the value gives them, so this one comparison fails for a
  // member too many as well as for one missing.
  std::string keys;
  for (const auto& [key, _] : answer.items()) keys += key + " ";
  EXPECT_EQ(keys, "authoredText baseDocumentId baseDraftId context notation specification values ");
  EXPECT_EQ(answer["values"]["k"]["value"], "3");
  EXPECT_EQ(answer["context"]["bindings"][0]["binding"]["value"], "3");
  EXPECT_TRUE(answer["context"]["parentId"].is_null());
  EXPECT_EQ(answer["baseDraftId"], "draft");
  // Each review makes a new context identity, even for the same proposal, so a caller cannot use
  // the identity to recognise a repeated review.
  EXPECT_NE((*review(book.snapshot, proposal()))["context"]["id"], answer["context"]["id"]);

  // Leaving the base document out is allowed, as the review just above shows, but an explicit null
  // is compared with "d1" and found stale.
  EXPECT_EQ(review(book.snapshot, proposal(R"("baseDocumentId":null)")).error().code, "stale_document");
  json::Value two = proposal();
  two["bindings"].push_back(two["bindings"][0]);
  EXPECT_EQ(review(book.snapshot, two).error().message, "Supply exactly one binding for each parameter.");
  // The number of bindings is right here, so the count check passes and the refusal is about the
  // undeclared name "z".
  json::Value renamed = proposal();
  renamed["bindings"][0]["parameterId"] = "z";
  EXPECT_EQ(review(book.snapshot, renamed).error().message, "Choose declared parameter identities.");
  json::Value provenance = proposal();
  provenance["bindings"][0]["sources"] = J(R"([{"kind":"typed"}])");
  EXPECT_EQ(review(book.snapshot, provenance).error().message,
            "Source references are captured through the reviewed original.");
  json::Value linked = proposal();
  linked["bindings"][0]["binding"] = J(R"({"kind":"scalar","symbolId":"g:k"})");
  EXPECT_EQ(review(book.snapshot, linked).error().message, "Select a shared group for this binding.");
  json::Value number = proposal();
  number["bindings"][0]["binding"]["value"] = 3;
  EXPECT_EQ(review(book.snapshot, number).error().code, "invalid_data");
  // The limit is 32 * 1024 = 32768 bytes, so 33000 characters of padding exceed it on their own,
  // however short the rest of the proposal is.
  json::Value big = proposal(R"("pad":")" + std::string(33'000, 'x') + "\"");
  EXPECT_EQ(review(book.snapshot, big).error().message, "Keep a Counting review within 32 KiB.");
  EXPECT_EQ(review(book.snapshot, proposal(R"("replaceItem":{"itemId":"i","versionId":"v0"})")).error().code,
            "stale_item");
  // Replacing the current version keeps the item's scope and records c1 as the parent. The review
  // without a replacement, at the top of this test, has a null parent.
  const json::Value replacing = *review(book.snapshot, proposal(R"("replaceItem":{"itemId":"i","versionId":"v1"})"));
  EXPECT_EQ(replacing["context"]["parentId"], "c1");
  EXPECT_EQ(replacing["context"]["scopeId"], "s");
}

TEST(CountingReview, GroupedModelsForgetTheOrderOfADraw) {
  Notebook book;
  // The draw "w" is ordered in the specification, so there is an order to forget, and the new
  // context records where it was copied from and by which rule. A node that is not in the
  // specification, "q", gets the message about choosing a draw.
  const json::Value grouped =
      *review(book.snapshot, proposal(R"("sourceModel":{"item":{"itemId":"i","versionId":"v1"},"nodeId":"w"})"));
  EXPECT_EQ(grouped["context"]["copiedFrom"]["kind"], "groupedModel");
  EXPECT_EQ(grouped["context"]["copiedFrom"]["mapping"]["rule"], "forgetOrder");
  EXPECT_EQ(review(book.snapshot, proposal(R"("sourceModel":{"item":{"itemId":"i","versionId":"v1"},"nodeId":"q"})"))
                .error()
                .message,
            "Choose an unconstrained draw to forget its order.");
}

TEST(CountingReview, CopiedValuesComeFromAnotherResult) {
  Notebook book;
  // The text is left open after the path's name, so each case supplies the path, the receiving
  // parameter and the closing brace.
  const std::string source = R"("sourceValue":{"item":{"itemId":"i","versionId":"v1"},"operationArguments":{"operation":"counting_count"},"resultValuePath":)";
  // The source item counts 12 with k = 2, and that result replaces the "003" of the proposal. The
  // binding also keeps the copied value beside its origin.
  const json::Value copied = *review(book.snapshot, proposal(source + R"("/result/value","parameterId":"k"})"));
  EXPECT_EQ(copied["values"]["k"]["value"], "12");
  EXPECT_EQ(copied["context"]["bindings"][0]["copiedFrom"]["value"], "12");
  // A path has to lead below "/result": "/count" lies outside it and "/result" alone names nothing
  // inside it. "/result/none" is well formed but finds nothing, and so has a message of its own.
  EXPECT_EQ(review(book.snapshot, proposal(source + R"("/count","parameterId":"k"})")).error().message,
            "Choose a bounded result path.");
  EXPECT_EQ(review(book.snapshot, proposal(source + R"("/result/none","parameterId":"k"})")).error().message,
            "The selected exact value is unavailable.");
  EXPECT_EQ(review(book.snapshot, proposal(source + R"("/result","parameterId":"k"})")).error().message,
            "Choose a bounded result path.");
  // The whole count record is an exact object: its value is copied.
  EXPECT_EQ((*review(book.snapshot, proposal(source + R"("/result/value","parameterId":"k"})")))["values"]["k"]["value"], "12");
  // A text that is not a literal is refused by the literal reader.
  EXPECT_FALSE(review(book.snapshot, proposal(source + R"("/result/status","parameterId":"k"})")));
  EXPECT_EQ(review(book.snapshot, proposal(source + R"("/result/value","parameterId":"z"})")).error().message,
            "Choose the receiving parameter.");
}

// An edit's arguments sit under a payload member, unlike those of a review, which are given bare.
json::Value edit(std::string_view payload_text) {
  return J(std::string(R"({"payload":)") + std::string(payload_text) + "}");
}

TEST(CountingEdits, AcceptSetBranchAndStep) {
  Notebook book;
  // Confirmation must be the JSON boolean true. The text "true", tried below, is refused like a
  // missing confirmation would leave the mapping unconfirmed.
  json::Value accepted = proposal(R"("baseDocumentId":"d1","mappingConfirmed":true)");
  const Prepared made = *counting::prepare("accept_counting", json::Value{{"payload", accepted}}, book.snapshot);
  ASSERT_EQ(made.items.size(), 1u);
  EXPECT_EQ(made.items[0].authored_text, "My codes");
  // The accepted item joins the one already listed, 1 + 1 = 2, and the new document points back to
  // d1 as its parent.
  EXPECT_EQ(made.document->items.size(), 2u);
  EXPECT_EQ(made.document->parent_id, "d1");
  EXPECT_EQ(made.items[0].sources.size(), 1u);
  EXPECT_EQ(made.drafts.size(), 1u);
  accepted["mappingConfirmed"] = "true";
  EXPECT_EQ(counting::prepare("accept_counting", json::Value{{"payload", accepted}}, book.snapshot).error().message,
            "Confirm the names, counting values and bindings.");
  // An edit must name its base document: an empty payload is stale, whereas a review may leave the
  // document out.
  EXPECT_EQ(counting::prepare("accept_counting", edit("{}"), book.snapshot).error().code, "stale_document");
  // The current document is named so that a stale-document refusal cannot answer in place of the
  // unknown edit.
  EXPECT_EQ(counting::prepare("other", edit(R"({"baseDocumentId":"d1"})"), book.snapshot).error().message,
            "Unknown counting edit.");

  // Setting a parameter never rewrites the old context: it makes a new one with c1 as parent,
  // reduces "04" to "4", and puts the item's new version in the old one's place in the document.
  const Prepared set = *counting::prepare(
      "set_counting_parameters",
      edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c1","parameters":{"k":"04"}})"),
      book.snapshot);
  EXPECT_EQ(set.counting[0].parent_id, "c1");
  EXPECT_EQ(std::get<LocalBinding>(set.counting[0].bindings[0].binding).value, "4");
  EXPECT_EQ(set.document->items[0].version_id, set.items[0].id);
  // The item version is current and only the context, "c0", is wrong, which is still told as a
  // stale item.
  EXPECT_EQ(counting::prepare("set_counting_parameters",
                    edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c0","parameters":{}})"),
                    book.snapshot)
                .error()
                .code,
            "stale_item");
  EXPECT_EQ(counting::prepare("set_counting_parameters",
                    edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c1","parameters":{"k":4}})"),
                    book.snapshot)
                .error()
                .message,
            "Use exact counting text.");

  // A branch is a separate item: it has a new identity and scope, and its context has no parent.
  // The item keeps v1 as parent version, so its origin can still be followed, and it becomes the
  // selected one.
  const Prepared branched =
      *counting::prepare("branch_counting", edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"}})"), book.snapshot);
  EXPECT_NE(branched.items[0].item_id, "i");
  EXPECT_EQ(branched.items[0].parent_version_id, "v1");
  EXPECT_FALSE(branched.counting[0].parent_id);
  EXPECT_NE(branched.counting[0].scope_id, "s");
  EXPECT_EQ(branched.selected_item_id, branched.items[0].item_id);

  // The count is 12 although k = 4 was prepared above, which would give 24. Prepared edits are
  // returned and leave the snapshot as it was, so this step still counts with k = 2.
  const Prepared step = *counting::prepare(
      "append_working_step",
      edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"operation":"counting_count","explanation":"why"})"),
      book.snapshot);
  ASSERT_EQ(step.steps.size(), 1u);
  EXPECT_EQ(step.steps[0].relation, "countingResult");
  EXPECT_EQ(step.steps[0].conclusion["value"]["value"], "12");
  // The step refers to its evidence by identity, so both must be prepared together with matching
  // ids.
  EXPECT_EQ(step.evidence[0]["id"], step.steps[0].evidence_ids[0]);
  EXPECT_EQ(step.document->working_step_ids.size(), 1u);
}

TEST(CountingPropagation, RebindsOrMarksLinkedItems) {
  Notebook book(R"({"kind":"scalar","symbolId":"g:k"})");
  // The context and the document must start at the same group version, gv1, so that the later move
  // to gv2 or removal is the only difference propagation sees.
  book.context().scalar_scope = ScopeRef{"g", "gv1"};
  book.snapshot.document->algebra_scopes = {ScopeRef{"g", "gv1"}};

  Prepared moved;
  // The prepared edit has to hold its document before propagation, which compares it with the
  // snapshot's and then adds the rebound contexts and items to the same edit.
  moved.document = *book.snapshot.document;
  moved.document->algebra_scopes = {ScopeRef{"g", "gv2"}};
  ASSERT_TRUE(propagate(book.snapshot, moved));
  ASSERT_EQ(moved.counting.size(), 1u);
  EXPECT_EQ(moved.counting[0].scalar_scope->version_id, "gv2");
  EXPECT_EQ(moved.counting[0].parent_id, "c1");
  EXPECT_FALSE(moved.items[0].interpretation_diagnostic);
  // The document must list the item's new version; otherwise it would still show the one bound to
  // gv1.
  EXPECT_EQ(moved.document->items[0].version_id, moved.items[0].id);

  Prepared removed;
  removed.document = *book.snapshot.document;
  // With the group gone there is nothing to rebind to, so propagation succeeds and the item gets a
  // new version that carries the diagnostic.
  removed.document->algebra_scopes.clear();
  ASSERT_TRUE(propagate(book.snapshot, removed));
  ASSERT_EQ(removed.items.size(), 1u);
  EXPECT_EQ(removed.items[0].interpretation_diagnostic->code, "missing_dependency");

  // Marked once: while the group stays away the item is left alone, and its
  // linked input reads as removed.
  Notebook marked = book;
  marked.item().interpretation_diagnostic = removed.items[0].interpretation_diagnostic;
  Prepared again;
  again.document = *marked.snapshot.document;
  again.document->algebra_scopes.clear();
  ASSERT_TRUE(propagate(marked.snapshot, again));
  EXPECT_TRUE(again.items.empty());
  algebra::Budget budget = algebra::Budget::default_();
  // This context does record a shared group. One that records none, as in ValuesOfLocalInputs,
  // reads as "The linked scope is absent." instead.
  EXPECT_EQ((*values(marked.snapshot, marked.context(), budget))["k"]["diagnostic"]["message"],
            "The linked shared group was removed.");

  Notebook lost = book;
  // The item still names c1, but the record is gone, so propagation fails with an error instead of
  // passing over an item it cannot rebind.
  lost.snapshot.counting.contexts.clear();
  Prepared failing;
  failing.document = *lost.snapshot.document;
  EXPECT_EQ(propagate(lost.snapshot, failing).error().message, "The recorded Counting context is unavailable.");
}

}  // namespace
}  // namespace lumaro::foundation::counting
