// The edit pipeline on snapshots built by hand: routing, the base edits with
// their stale checks and limits, reviewed lines, contexts and the document's
// first item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/choice.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/edit/review.hpp"
#include "app/foundation/typed.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/interpret/statement.hpp"
#include "core/notation/notation.hpp"
#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation {
namespace foundation_edits_test {
namespace {

// Dereferences the parse result unchecked, so the text must be valid JSON. The callers in these
// tests pass literals, some joined with generated scope ids.
json::Value parse(std::string_view text) { return *json::parse(text); }

// Wraps the payload under the one key where the edits look for it. A null payload is still present
// under that key, which differs from arguments that are an empty object; the routing test tries
// both.
json::Value args_with(json::Value payload) { return json::Value{{"payload", std::move(payload)}}; }

// An item of the snapshot with a meaning of `family` (none for an empty one).
Item family_item(std::string version, std::string family) {
  // One short name yields both ids: family_item("v0", "") has version id "v0" and item id "i-v0".
  // The tests below write such ids by hand, so changing the prefix breaks their literals.
  Item item;
  item.id = version;
  item.item_id = "i-" + version;
  item.notebook_id = "n";
  item.scope_id = "s";
  // An empty family leaves the meaning unset rather than null, which makes a text item. The family
  // version is fixed at 1; a test that needs another version overwrites the meaning afterwards.
  if (!family.empty()) item.meaning = json::Value{{"family", {{"id", family}, {"version", 1}}}, {"payload", nullptr}};
  return item;
}

// The pair of stable item id and exact version id by which payloads point at an item. It is used
// for "item", "replaceItem" and "assumptions" alike.
json::Value named(const Item& item) { return json::Value{{"itemId", item.item_id}, {"versionId", item.id}}; }

// A notebook whose draft is `draft`, with the batch cut from it and no document.
Snapshot reviewing(std::string_view draft) {
  // The batch is cut from the same text and under the same draft id as the snapshot's draft, and
  // names no base document, so it is current as built. Tests for stale reviews then change one
  // side only, for example draft.id or the document.
  Snapshot snapshot;
  snapshot.notebook_id = "n";
  snapshot.draft.id = "draft-1";
  snapshot.draft.notebook_id = "n";
  snapshot.draft.text = std::string(draft);
  // This single source goes to every line of the batch and comes back in whatever is made from the
  // line, such as the sources of a supplied value.
  json::Value typed = {{"draftVersionId", "draft-1"}, {"kind", "typed"}};
  // The batch is dereferenced unchecked, so a draft passed here must stay within the limit of 32
  // lines.
  snapshot.batch = *batch("n", std::nullopt, "draft-1", draft, {typed});
  return snapshot;
}

// Accepts the snapshot's own batch, with one choice per line in the order of the lines. No
// baseDocumentId is sent, so only the base recorded in the batch is compared with the current
// document.
app::Result<Prepared> accept(const Snapshot& snapshot, json::Value choices) {
  return prepare("accept_math_items", args_with(json::Value{{"choices", std::move(choices)}}), snapshot);
}

// Folds success and refusal into one string, so a table can hold "ok" beside "code: message" and a
// failed assertion prints the reason. Comparing the whole string pins the wording as well as the
// code.
std::string failure(const app::Result<Prepared>& result) {
  return result ? std::string("ok") : result.error().code + ": " + result.error().message;
}

// The notebook once the accepted lines have become its document.
Snapshot accepted_notebook(const Prepared& accepted) {
  // Prepared holds only what the edit made. That is the whole notebook here because the reviewed
  // snapshot had no items before. Draft, batch and notation stay at their defaults, so a test that
  // depends on the notation must set it again.
  Snapshot after;
  after.notebook_id = "n";
  after.document = accepted.document;
  after.items = accepted.items;
  after.contexts = accepted.contexts;
  return after;
}

// Routing takes the action name first and, for append_working_step alone, also the item, the
// profile and the constructionRef of the payload. The second half sends nearly empty payloads
// through prepare and recognises the foundation reached by the words of its refusal.
TEST(EditRouting, EveryRowInItsOrder) {
  Snapshot snapshot;
  const Item data = family_item("d", "data-investigation-v1");
  const Item probability = family_item("p", "probability-investigation-v1");
  const Item counting = family_item("c", "counting-investigation-v1");
  const Item integer = family_item("z", "integer-investigation-v1");
  const Item sequence = family_item("q", "sequence-v1");
  Item function = family_item("f", "");
  // The family id is the same as that of the plain scalar item, but at version 3. The table
  // expects Geometry for this item and Base for version 1, so routing must read the version and
  // not the id alone.
  function.meaning = json::Value{{"family", {{"id", "scalar-v1"}, {"version", 3}}}, {"payload", nullptr}};
  const Item scalar = family_item("s", "scalar-v1");
  // The items are in the snapshot but no document lists them. Routing has to find them through the
  // snapshot, and the reference to "gone" matches nothing and falls to Base.
  snapshot.items = {data, probability, counting, integer, sequence, function, scalar};

  struct Case {
    std::string action;
    json::Value payload;
    Owner owner;
  };
  // A null payload for the rows where the action name alone must decide.
  const json::Value none;
  // Rows that satisfy two rules fix the order. A data item with the probability profile goes to
  // Data, and a probability item with the counting profile goes to Probability, so an earlier
  // foundation's item wins over a later one's profile. "xgeometry_y" shows that "geometry_" is
  // matched inside the name, a null constructionRef that the key's presence is enough, and
  // "Accept_data" and "Finite-Counting-v1" that case matters.
  const std::vector<Case> cases = {
      {"accept_data", none, Owner::Data},
      {"branch_data", none, Owner::Data},
      {"edit_data_rows", none, Owner::Data},
      {"append_data_import", none, Owner::Data},
      {"append_working_step", {{"item", named(data)}, {"profile", "finite-probability-v1"}}, Owner::Data},
      {"accept_probability", none, Owner::Probability},
      {"branch_probability", none, Owner::Probability},
      {"set_probability_inputs", none, Owner::Probability},
      {"append_working_step", {{"profile", "finite-probability-v1"}}, Owner::Probability},
      {"append_working_step", {{"item", named(probability)}, {"profile", "finite-counting-v1"}}, Owner::Probability},
      {"accept_counting", none, Owner::Counting},
      {"branch_counting", none, Owner::Counting},
      {"set_counting_parameters", none, Owner::Counting},
      {"append_working_step", {{"profile", "finite-counting-v1"}}, Owner::Counting},
      {"append_working_step", {{"item", named(counting)}}, Owner::Counting},
      {"accept_integer", none, Owner::Integers},
      {"branch_integer", none, Owner::Integers},
      {"set_integer_values", none, Owner::Integers},
      {"append_working_step", {{"profile", "integer-number-theory-v1"}}, Owner::Integers},
      {"append_working_step", {{"item", named(integer)}}, Owner::Integers},
      {"accept_sequence", none, Owner::Sequences},
      {"branch_sequence", none, Owner::Sequences},
      {"set_sequence_parameters", none, Owner::Sequences},
      {"append_working_step", {{"profile", "rational-sequences-v1"}}, Owner::Sequences},
      {"append_working_step", {{"item", named(sequence)}}, Owner::Sequences},
      {"accept_geometry_construction", none, Owner::Geometry},
      {"set_geometry_inputs", none, Owner::Geometry},
      {"preview_geometry_", none, Owner::Geometry},
      {"xgeometry_y", none, Owner::Geometry},
      {"accept_function_specification", none, Owner::Geometry},
      {"append_working_step", {{"profile", "functions-geometry"}}, Owner::Geometry},
      {"append_working_step", {{"constructionRef", nullptr}}, Owner::Geometry},
      {"append_working_step", {{"item", named(function)}}, Owner::Geometry},
      {"append_working_step", {{"item", named(scalar)}}, Owner::Base},
      {"append_working_step", {{"item", {{"itemId", "i-gone"}, {"versionId", "gone"}}}}, Owner::Base},
      {"append_working_step", {{"profile", "Finite-Counting-v1"}}, Owner::Base},
      // Only a working step is routed by its item or profile.
      {"remove_math_item", {{"item", named(data)}, {"profile", "finite-counting-v1"}}, Owner::Base},
      {"accept_math_items", none, Owner::Base},
      {"Accept_data", none, Owner::Base},
      {"create_logic_proof", none, Owner::Base},
  };
  for (const Case& c : cases)
    EXPECT_EQ(route(c.action, args_with(c.payload), snapshot), c.owner) << c.action << " " << json::write(c.payload);
  // Arguments without a payload route by the action alone.
  EXPECT_EQ(route("append_working_step", json::Value::object(), snapshot), Owner::Base);

  // The counting and probability edits reach their foundations.
  EXPECT_EQ(failure(prepare("accept_counting", args_with(json::Value::object()), snapshot)),
            "invalid_request: Confirm the names, counting values and bindings.");
  // The algebra group edits reach theirs.
  EXPECT_EQ(failure(prepare("accept_algebra_scope", args_with(json::Value::object()), snapshot)),
            "invalid_request: Confirm the shared-symbol mapping before connecting.");
  // An empty payload is enough here: the refusal comes from the first thing the algebra edit
  // misses, the group version, and its wording shows where the call arrived.
  EXPECT_EQ(failure(prepare("set_algebra_context", args_with(json::Value::object()), snapshot)),
            "invalid_request: Choose the exact algebra group version.");
  // The functions-and-geometry edits reach theirs.
  EXPECT_EQ(failure(prepare("branch_geometry_construction", args_with(json::Value::object()), snapshot)),
            "invalid_request: Capture the document version before applying this edit.");
  EXPECT_EQ(failure(prepare("accept_probability", args_with(json::Value::object()), snapshot)),
            "invalid_request: Confirm the names, probability values and bindings.");
  // The logic edits reach theirs: a proof needs its signature, a formula read
  // again the item it names.
  EXPECT_EQ(failure(prepare("create_logic_proof", args_with(json::Value::object()), snapshot)),
            "invalid_data: The notebook command or stored record is invalid.");
  // The name differs from accept_math_items only by its ending. With an empty payload it is
  // refused as an unknown edit, while the plural form goes on to check its choices.
  EXPECT_EQ(failure(prepare("accept_math_item", args_with(json::Value::object()), snapshot)),
            "invalid_request: Unknown mathematical edit.");
  EXPECT_EQ(failure(prepare("remove_math_item", args_with(json::Value{{"scope", json::Value::object()}}), snapshot)),
            "invalid_data: The notebook command or stored record is invalid.");
  EXPECT_EQ(failure(prepare("set_math_context", args_with(json::Value{{"family", "logic-v1"}}), snapshot)),
            "invalid_data: The notebook command or stored record is invalid.");
}

// Covers the cutting itself, without reading any mathematics, and then the batch built from the
// cut: its limit, its scopes and its sources.
TEST(ReviewBatch, CutsTheDraftIntoTrimmedLines) {
  struct Case {
    std::string draft;
    std::vector<std::string> lines;
  };
  // In the first row the double backslash ends a line and the alignment signs vanish, giving
  // "x+1=2" and "x=1". Dollar signs go only when they enclose the whole line: "$P \& Q$" loses
  // them but "and $y$" keeps them. The third row holds only delimiters, line ends and blanks,
  // among them a Unicode space, and yields no lines at all. In the last row the environment is
  // never closed, yet its "&" is still removed.
  const std::vector<Case> cases = {
      {"\\begin{aligned}x+1&=2\\\\x&=1\\end{aligned}", {"x+1=2", "x=1"}},
      {"$$x=2$$ and $y$", {"x=2", "and $y"}},
      {"  \u2003\\[ \\]\r\n $$ $ \n", {}},
      {"a\r\nb\n\n\\(c\\)", {"a", "b", "c"}},
      // Only the aligned environments' markers go: elsewhere "&" is the
      // learner's own sign, a logic line's conjunction.
      {"R & P\n\\begin{aligned}x+1&=2\\\\x&=1\\end{aligned}\nR", {"R & P", "x+1=2", "x=1", "R"}},
      {"\\begin{align}a&=b\\end{align} P&Q \\begin{aligned}c&=d\\end{aligned}&", {"a=b", "P&Q", "c=d", "&"}},
      {"$P \\& Q$\n\\begin{aligned}y&=2", {"P \\& Q", "y=2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(review_lines(c.draft), c.lines) << c.draft;

  // Exactly 32 lines, the most a batch takes. Each ends with a newline, and the last newline must
  // not count as a line of its own, or this batch would already be refused.
  std::string many;
  for (int i = 0; i < 32; ++i) many += "x+" + std::to_string(i) + "\n";
  app::Result<Batch> made = batch("n", "doc", "draft", many, {json::Value{{"kind", "typed"}}});
  ASSERT_TRUE(made);
  ASSERT_EQ(made->items.size(), 32U);
  // Each line gets a scope of its own, so the x of one line is a different symbol from the x of
  // the next until an edit joins them. The sources, by contrast, are the same for the first and
  // the last line.
  EXPECT_NE(made->items[0]["scopeId"], made->items[1]["scopeId"]);
  EXPECT_EQ(made->items[0]["sources"], made->items[31]["sources"]);
  EXPECT_EQ(*made->base_document_id, "doc");
  app::Result<Batch> refused = batch("n", std::nullopt, std::nullopt, many + "y", {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "review_limit");
}

// A review returns an answer even when a line cannot be read: the entry then carries a diagnostic
// in place of a meaning, and the lines around it are unaffected.
TEST(ReviewBatch, ReviewsEachLineUnderItsChoice) {
  const Snapshot snapshot = reviewing("x^2 - 4 = 0\nx +\ny = c*x");
  // Choices run parallel to the lines, and an empty object takes the defaults. The third names its
  // symbol by the bare letter "x", which the review has to turn into the full id of that line's
  // scope.
  const std::vector<json::Value> choices = {json::Value::object(), json::Value::object(),
                                            json::Value{{"givenValues", {{{"symbolId", "x"}, {"value", {{"numerator", "1"}, {"denominator", "1"}}}}}}}};
  const json::Value answer = review(*snapshot.batch, choices);
  EXPECT_EQ(answer["draftText"], "x^2 - 4 = 0\nx +\ny = c*x");
  EXPECT_EQ(answer["draftVersionId"], "draft-1");
  ASSERT_EQ(answer["items"].size(), 3U);
  const json::Value& read = answer["items"][0];
  // The notation is written anew from the meaning, so "x^2" comes back as "x^{2}", while draftText
  // above keeps the typed form.
  EXPECT_EQ(read["notation"], "x^{2} - 4 = 0");
  EXPECT_TRUE(read["capability"].is_object());
  // Symbol ids are the scope id, a colon and the letter. Since the batch generates the scope ids,
  // the expected id is built from the batch and cannot be a fixed literal.
  EXPECT_EQ(read["context"]["targetSymbolId"], snapshot.batch->items[0]["scopeId"].get<std::string>() + ":x");
  EXPECT_TRUE(answer["items"][1]["meaning"].is_null());
  EXPECT_TRUE(answer["items"][1]["diagnostic"].is_object());
  // The default target is y, so x may take a value given by its letter.
  ASSERT_TRUE(answer["items"][2].contains("context")) << json::write(answer["items"][2]);
  EXPECT_EQ(answer["items"][2]["context"]["givenValues"][0]["symbolId"],
            snapshot.batch->items[2]["scopeId"].get<std::string>() + ":x");
}

TEST(ReviewBatch, ReadsLinesInTheNotebooksNotation) {
  Snapshot snapshot = reviewing("f(x) = a*x - 2,5\na = 0,5");
  // The same batch and the same choices serve both notations, so any difference in the answers
  // comes from the notation alone.
  const std::vector<json::Value> choices = {json::Value::object(), json::Value::object()};
  // Read in the Portuguese notation the lines have a meaning; their text stays
  // as typed.
  const json::Value read = review(*snapshot.batch, choices, &notation::Notation::of("pt"));
  ASSERT_EQ(read["items"].size(), 2U);
  for (const json::Value& entry : read["items"]) EXPECT_TRUE(entry["meaning"].is_object()) << json::write(entry);
  EXPECT_EQ(read["items"][1]["text"], "a = 0,5");
  // Where the decimal mark is a point the comma is no number.
  EXPECT_TRUE(review(*snapshot.batch, choices, &notation::Notation::of("en"))["items"][1]["meaning"].is_null());

  // Accepted in a notebook of either notation: a meaning only where the
  // notation writes the comma.
  for (const std::string row : {"pt", "en"}) {
    snapshot.notation = row;
    // The second line is a value for the definition at index 0. It adds to that line's context and
    // makes no item of its own, which is why one item and one context are expected further down.
    const app::Result<Prepared> accepted =
        accept(snapshot, parse(R"([{}, {"mode": "given", "forIndex": 0}])"));
    // With a decimal point "a = 0,5" yields no value to supply, so the whole edit is refused. Only
    // the refusal is checked, not its wording.
    if (row == "en") {
      EXPECT_FALSE(accepted) << row;
      continue;
    }
    ASSERT_TRUE(accepted) << failure(accepted);
    ASSERT_EQ(accepted->items.size(), 1U);
    EXPECT_TRUE(accepted->items[0].meaning);
    // The authored text keeps the comma. Only the meaning and the supplied value are built from
    // the converted reading.
    EXPECT_EQ(accepted->items[0].authored_text, "f(x) = a*x - 2,5");
    ASSERT_EQ(accepted->contexts.size(), 1U);
    ASSERT_EQ(accepted->contexts[0].given_values.size(), 1U);
    // Values are stored exactly, as a fraction in lowest terms with both parts as strings: 0,5
    // becomes 1 over 2 and not a binary floating-point number.
    EXPECT_EQ(json::write(accepted->contexts[0].given_values[0]["value"]), R"({"denominator":"2","numerator":"1"})");
  }
}

// The current document of `snapshot` becomes one listing `count` text items.
void with_document(Snapshot& snapshot, std::size_t count) {
  // Adds text items v0, v1 and so on behind the items already in the snapshot, and replaces the
  // document. The id is always "doc-1", so the batch of a snapshot changed this way is stale until
  // its base_document_id is set to match.
  Document document;
  document.id = "doc-1";
  document.notebook_id = "n";
  for (std::size_t i = 0; i < count; ++i) {
    Item item = family_item("v" + std::to_string(i), "");
    // The reference has to be taken before the item is moved into the snapshot on the next line;
    // afterwards the local item no longer holds its ids.
    document.items.push_back(item.reference());
    snapshot.items.push_back(std::move(item));
  }
  snapshot.document = std::move(document);
}

// Follows six lines, each in a different role, into one new document. Three make items; the
// supplied value and the evaluation go into the context of the definition at index 1, and the
// retained line leaves nothing in the document.
TEST(BaseEdits, AcceptsEachLineInItsRole) {
  const Snapshot snapshot = reviewing("x^2 - 4 = 0\nf(x) = a*x + 1\na = 2\nx = 3\nx +\nkept only in the draft");
  const json::Value choices = parse(R"([{}, {"mode": "acceptMeaning"}, {"mode": "given", "forIndex": 1},
      {"mode": "evaluation", "forIndex": 1}, {"mode": "keepText"}, {"mode": "retainDraft"}])");
  const app::Result<Prepared> prepared = accept(snapshot, choices);
  ASSERT_TRUE(prepared) << failure(prepared);
  const std::string definition_scope = snapshot.batch->items[1]["scopeId"];
  ASSERT_TRUE(prepared->document);
  const Document& document = *prepared->document;
  // The snapshot had no document, so the new one has neither a parent nor a base to compare with.
  EXPECT_FALSE(document.parent_id);
  EXPECT_FALSE(prepared->base_document_id);
  EXPECT_EQ(document.review_batch_id, snapshot.batch->id);
  ASSERT_EQ(prepared->items.size(), 3U);
  ASSERT_EQ(document.items.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(document.items[i], prepared->items[i].reference());
  // There is one source check for each reviewed line, including those that make no item: six
  // checks beside three items. The retained line is therefore still accounted for.
  EXPECT_EQ(prepared->source_checks.size(), 6U);
  // Only the two lines with a meaning get a context. Index 1 is the definition's, since contexts
  // follow the order of their items.
  ASSERT_EQ(prepared->contexts.size(), 2U);
  const Context& definition = prepared->contexts[1];
  EXPECT_EQ(definition.target_symbol_id, definition_scope + ":x");
  ASSERT_EQ(definition.given_values.size(), 1U);
  // "a = 2" becomes the exact fraction 2 over 1, filed under the definition's symbol a, and keeps
  // the typed source of the line it came from.
  EXPECT_EQ(json::write(definition.given_values[0]),
            R"({"sources":[{"draftVersionId":"draft-1","kind":"typed"}],"symbolId":")" + definition_scope +
                R"(:a","value":{"denominator":"1","numerator":"2"}})");
  ASSERT_TRUE(definition.evaluation_argument);
  // The evaluation "x = 3" names the target symbol, so it goes into evaluation_argument. The
  // single entry in given_values above shows that it was not filed there too.
  EXPECT_EQ((*definition.evaluation_argument)["value"]["numerator"], "3");
  // A line kept as text carries no meaning and no context, but its diagnostic stays, so the reason
  // "x +" did not read is not lost.
  const Item& kept = prepared->items[2];
  EXPECT_FALSE(kept.meaning);
  EXPECT_FALSE(kept.context_version_id);
  ASSERT_TRUE(kept.interpretation_diagnostic);
  EXPECT_EQ(prepared->selected_item_id, kept.item_id);

  // Only retained lines: the new version differs in its identity alone.
  const Snapshot retained = reviewing("x + 1");
  // With nothing but retained lines the edit still succeeds and produces a document version. There
  // is no new item to select, so the selection stays unset.
  const app::Result<Prepared> nothing = accept(retained, parse(R"([{"mode": "retainDraft"}])"));
  ASSERT_TRUE(nothing) << failure(nothing);
  EXPECT_TRUE(nothing->document->items.empty());
  EXPECT_TRUE(nothing->items.empty());
  EXPECT_FALSE(nothing->selected_item_id);
}

TEST(BaseEdits, RefusesWhatCannotBeAccepted) {
  const std::string lines = "f(x) = a*x + 1\nx + 1\nline";
  // In the failure field "<engine>" stands for any refusal. It marks the row whose wording comes
  // from reading the line, which this test does not pin.
  struct Case {
    const char* name;
    std::string draft;
    json::Value choices;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"count", lines, parse(R"([{}, {}])"), "invalid_request: Confirm a role for every review item."},
      {"not a list", "x", parse(R"({"0": {}})"), "invalid_request: Confirm a role for every review item."},
      {"case of a role", "x", parse(R"([{"mode": "AcceptMeaning"}])"), "invalid_request: Choose an explicit review role."},
      {"unreadable line", "x +", parse(R"([{"mode": 3}])"), "<engine>"},
      {"first line for itself", "a = 2", parse(R"([{"mode": "given", "forIndex": 0}])"),
       "invalid_request: Choose a preceding definition or an existing item."},
      {"fractional index", lines, parse(R"([{}, {}, {"mode": "given", "forIndex": 1.0, "text": "a = 2"}])"),
       "invalid_request: Choose an item for this supplied value."},
      {"negative index", lines, parse(R"([{}, {}, {"mode": "given", "forIndex": -1, "text": "a = 2"}])"),
       "invalid_request: Choose an item for this supplied value."},
      {"text line", lines, parse(R"([{}, {"mode": "keepText"}, {"mode": "given", "forIndex": 1, "text": "a = 2"}])"),
       "invalid_request: Choose an interpreted definition."},
      {"value on the left", lines, parse(R"([{}, {}, {"mode": "given", "forIndex": 0, "text": "2 = a"}])"),
       "invalid_request: Use an exact assignment such as a = 2."},
      {"inequality", lines, parse(R"([{}, {}, {"mode": "given", "forIndex": 0, "text": "a < 2"}])"),
       "invalid_request: Use an equality for a supplied value."},
      {"target given", lines, parse(R"([{}, {}, {"mode": "given", "forIndex": 0, "text": "x = 2"}])"),
       "invalid_request: Choose a free symbol of the selected definition."},
      {"symbol not in the definition", lines, parse(R"([{}, {}, {"mode": "given", "forIndex": 0, "text": "b = 2"}])"),
       "invalid_request: Choose a free symbol of the selected definition."},
      {"evaluation of another symbol", lines,
       parse(R"([{}, {}, {"mode": "evaluation", "forIndex": 0, "text": "a = 2"}])"),
       "invalid_request: The evaluation input must name the selected argument."},
      {"twice by index", "f(x) = a*x + 1\na = 2\na = 3",
       parse(R"([{}, {"mode": "given", "forIndex": 0}, {"mode": "given", "forIndex": 0}])"),
       "invalid_request: This value has already been supplied."},
      {"replacement of null", "x + 1", parse(R"([{"replaceItem": null}])"),
       "stale_item: This item version is absent from the selected document."},
  };
  for (const Case& c : cases) {
    // Every row reviews a fresh snapshot, so no case depends on what an earlier one did.
    const app::Result<Prepared> prepared = accept(reviewing(c.draft), c.choices);
    if (c.failure == "<engine>") {
      EXPECT_FALSE(prepared) << c.name;
      continue;
    }
    EXPECT_EQ(failure(prepared), c.failure) << c.name;
  }

  Snapshot none = reviewing("x");
  none.batch.reset();
  EXPECT_EQ(failure(accept(none, parse("[{}]"))), "invalid_request: Prepare this review before accepting.");
  Snapshot redrafted = reviewing("x");
  // Only the id differs; the text is still "x". The comparison is by draft version, so a new draft
  // with the same words makes the review stale too.
  redrafted.draft.id = "draft-2";
  EXPECT_EQ(failure(accept(redrafted, parse("[{}]"))),
            "stale_draft: The transcription changed. Review the current text again.");
  Snapshot moved = reviewing("x");
  // The batch was cut when there was no document, and now "doc-1" is current. Having no base is a
  // definite state that must still hold, not a wildcard.
  with_document(moved, 1);
  EXPECT_EQ(failure(accept(moved, parse("[{}]"))), "stale_document: This review belongs to an earlier document.");
  // An empty draft gives a batch without lines. The empty list of choices matches its count, so
  // the edit gets past the check on roles and is refused for having nothing to accept.
  Snapshot empty = reviewing("");
  EXPECT_EQ(failure(accept(empty, parse("[]"))), "invalid_request: This review has no material to accept.");
  EXPECT_EQ(failure(prepare("accept_math_items",
                            args_with(json::Value{{"choices", parse("[{}]")}, {"baseDocumentId", "doc-0"}}),
                            reviewing("x"))),
            "stale_document: The document changed; reopen the review.");
  // An explicit null claims that there is no document yet, which is false here and therefore
  // stale. Leaving the key out makes no claim: the removal in the limit test below sends no base
  // and succeeds.
  EXPECT_EQ(failure(prepare("remove_math_item", args_with(json::Value{{"baseDocumentId", nullptr}}), moved)),
            "stale_document: The document changed; reopen the review.");
}

// A replacement is a new version of the same item: it keeps the item id and the position, points
// at its predecessor, and takes over from the old context what still names a symbol of the new
// line.
TEST(BaseEdits, ReplacementsKeepTheirPlaceAndWhatStillFits) {
  Snapshot snapshot = reviewing("y = a*x + 1");
  with_document(snapshot, 3);
  // The batch was cut before the document existed. Without this line the edit would end at the
  // stale document check and never reach the replacement.
  snapshot.batch->base_document_id = "doc-1";
  Context old;
  old.id = "ctx-old";
  old.notebook_id = "n";
  old.scope_id = "s";
  // The old context's symbols are written in the scope of the new line on purpose. Ids are
  // compared as whole strings, so with another scope nothing could carry over.
  old.target_symbol_id = std::string(snapshot.batch->items[0]["scopeId"]) + ":x";
  // Two values with opposite fates: a = 5 names a symbol of "y = a*x + 1" and is kept, while
  // "s:gone" names none and is dropped.
  old.given_values = {parse(R"({"sources": [], "symbolId": ")" + std::string(snapshot.batch->items[0]["scopeId"]) +
                            R"(:a", "value": {"numerator": "5", "denominator": "1"}})"),
                      parse(R"({"sources": [], "symbolId": "s:gone", "value": {"numerator": "1", "denominator": "1"}})")};
  old.domain = Domain::Complex;
  // The middle item of three gets the old context, so that keeping the place can be told apart
  // from moving to the front or to the end.
  snapshot.items.edit()[1].context_version_id = "ctx-old";
  snapshot.contexts = {old};
  // The first scalar symbol (a) would be the target, whose value is never kept.
  const json::Value choices = json::Value::array(
      {json::Value{{"replaceItem", named(snapshot.items[1])}, {"targetSymbolId", *old.target_symbol_id}}});
  const app::Result<Prepared> prepared = accept(snapshot, choices);
  ASSERT_TRUE(prepared) << failure(prepared);
  const Item& version = prepared->items[0];
  EXPECT_EQ(version.item_id, snapshot.items[1].item_id);
  EXPECT_EQ(version.parent_version_id, snapshot.items[1].id);
  ASSERT_EQ(prepared->document->items.size(), 3U);
  EXPECT_EQ(prepared->document->items[1], version.reference());
  // The item and the document each record their own predecessor, and the document gets a fresh id
  // although its list is as long as before.
  EXPECT_EQ(prepared->document->parent_id, "doc-1");
  EXPECT_NE(prepared->document->id, "doc-1");
  // The old context is not changed in place. A new version is made with the old one as its parent,
  // and it inherits the Complex domain, which the choice did not mention.
  const Context& renewed = prepared->contexts[0];
  EXPECT_EQ(renewed.parent_id, "ctx-old");
  EXPECT_EQ(renewed.domain, Domain::Complex);
  ASSERT_EQ(renewed.given_values.size(), 1U);
  EXPECT_EQ(renewed.given_values[0]["value"]["numerator"], "5");
}

// The limit applies to the document an edit would produce, not to the one it starts from, so a
// notebook that is already over the limit can still be brought back under it.
TEST(BaseEdits, OrderRemovalAndTheDocumentLimit) {
  Snapshot full;
  full.notebook_id = "n";
  // One item more than the 100 allowed.
  with_document(full, 101);
  // The same ids in their present order make a valid reordering, so the only thing left to refuse
  // it is the limit: the result would still list 101 items.
  std::vector<std::string> ids;
  for (const ItemRef& ref : full.document->items) ids.push_back(ref.item_id);
  const app::Result<Prepared> reordered = prepare("reorder_math_items", args_with(json::Value{{"itemIds", ids}}), full);
  EXPECT_EQ(failure(reordered),
            "document_limit: Keep at most 100 active items and 100 working steps; history and drafts remain saved.");
  const app::Result<Prepared> removed =
      prepare("remove_math_item", args_with(json::Value{{"item", named(full.items[5])}}), full);
  ASSERT_TRUE(removed) << failure(removed);
  // Going from 101 to 100 items passes, since 100 itself is allowed.
  EXPECT_EQ(removed->document->items.size(), 100U);
  EXPECT_EQ(removed->base_document_id, "doc-1");
  // Preparing a review is not held to the limit on items, even while the document lists 101.
  EXPECT_TRUE(prepare("prepare_math_items", args_with(json::Value::object()), full));

  Snapshot three;
  three.notebook_id = "n";
  with_document(three, 3);
  // The second order has two faults, a repeated id and an unknown one, and the repetition is the
  // one reported. The third is too short, the fourth has the right length but a foreign id, and
  // the number in the fifth is refused as malformed data, not as an absent item.
  const std::vector<std::pair<json::Value, std::string>> orders = {
      {parse(R"(["i-v2", "i-v0", "i-v1"])"), "ok"},
      {parse(R"(["i-v0", "i-v0", "i-zz"])"), "invalid_request: Each item occurs once."},
      {parse(R"(["i-v0", "i-v1"])"), "invalid_request: Include every active item exactly once."},
      {parse(R"(["i-v0", "i-v1", "i-x"])"), "invalid_request: This item is absent."},
      {parse(R"(["i-v0", 1, "i-v2"])"), "invalid_data: The notebook command or stored record is invalid."},
  };
  for (const auto& [order, expected] : orders) {
    const app::Result<Prepared> result = prepare("reorder_math_items", args_with(json::Value{{"itemIds", order}}), three);
    EXPECT_EQ(failure(result), expected) << json::write(order);
    // The message "ok" alone would not show that the new order was applied, so the first item is
    // checked as well.
    if (result) { EXPECT_EQ(result->document->items[0].item_id, "i-v2"); }
  }
  EXPECT_EQ(failure(prepare("remove_working_step", args_with(json::Value{{"stepId", "s-1"}}), three)),
            "invalid_request: This working step is absent.");
  // A missing stepId is told apart from an id that matches no step, as in the check before it.
  EXPECT_EQ(failure(prepare("remove_working_step", args_with(json::Value::object()), three)),
            "invalid_request: Missing stepId.");
}

// One limit of 100 working steps for every foundation that files them, each
// refusing the 101st in its own words; the edit pipeline's own refusal is
// document_limit. The hundredth step passes the limit: it is filed where the
// edit is complete, and elsewhere what stops it is the payload, not the limit.
TEST(WorkingSteps, EveryFoundationRefusesTheStepPastTheLimitInItsOwnWords) {
  // Takes the snapshot by value, so the original stays uncrowded. Only ids are added, without step
  // records behind them, because the limit counts the ids listed in the document. The snapshot
  // must already have a document.
  const auto full = [](Snapshot snapshot) {
    for (int i = 0; i < 100; ++i) snapshot.document->working_step_ids.push_back("w" + std::to_string(i));
    return snapshot;
  };
  // A scalar line, and an item of each topic for the routing to find.
  const app::Result<Prepared> accepted = accept(reviewing("2x + 4 = 10"), parse(R"([{}])"));
  ASSERT_TRUE(accepted) << failure(accepted);
  Snapshot notebook = accepted_notebook(*accepted);
  const Item scalar = notebook.items[0];
  const Item data = family_item("d", "data-investigation-v1");
  // The data item is added to the snapshot but not listed in the document. That is enough for
  // routing, which is all its row needs before the limit stops it.
  notebook.items.push_back(data);
  const std::string document = notebook.document->id;
  // A line of a shared group.
  connected::testing::Group group;
  group.snapshot.notebook_id = "n";
  Document listing;
  listing.id = "d1";
  listing.notebook_id = "n";
  listing.algebra_scopes = {ScopeRef{"g", "gv"}};
  group.snapshot.document = listing;
  group.context().symbols = {{"g:x", "x", "scalar"}, {"g:y", "y", "scalar"}};
  const ItemRef sum = group.line("s", *algebra::parse("x + y = 3", "g", "s:bound", false));
  // The snapshot took its own copy of the listing earlier, so the line is added there; a change to
  // the local listing would no longer have any effect.
  group.snapshot.document->items.push_back(sum);

  // The snapshot is held by pointer, so crowded and crowded_group have to outlive the table. The
  // complete flag says whether the payload would succeed with room for one more step.
  struct Case {
    std::string foundation;
    json::Value payload;
    const Snapshot* snapshot;
    std::string refusal;  // at 100 steps
    bool complete = false;  // the payload makes a whole step
  };
  const Snapshot crowded = full(notebook);
  const Snapshot crowded_group = full(group.snapshot);
  // The document id was generated on acceptance, so it has to be read from the notebook. Each
  // payload names the current base so that a stale document cannot be what refuses it.
  const json::Value base = {{"baseDocumentId", document}};
  const auto with = [&](json::Value extra) {
    json::Value payload = base;
    for (const auto& [key, value] : extra.items()) payload[key] = value;
    return payload;
  };
  const std::string topic = "invalid_request: Keep at most 100 active Working steps.";
  // The topic rows carry just enough to be routed: a profile, or for data an item. The scalar and
  // group rows also state a conclusion, which makes them whole steps that can be filed once there
  // is room.
  const std::vector<Case> cases = {
      {"scalar", with({{"item", named(scalar)}, {"conclusion", "2x = 6"}}), &crowded,
       "document_limit: Keep at most 100 active items and 100 working steps; history and drafts remain saved.", true},
      {"counting", with({{"profile", "finite-counting-v1"}}), &crowded, topic},
      {"integers", with({{"profile", "integer-number-theory-v1"}}), &crowded, topic},
      {"sequences", with({{"profile", "rational-sequences-v1"}}), &crowded, topic},
      {"probability", with({{"profile", "finite-probability-v1"}}), &crowded, topic},
      {"functions and geometry", with({{"profile", "functions-geometry"}}), &crowded,
       "invalid_request: Use at most 100 Working steps."},
      {"data", with({{"item", named(data)}}), &crowded, "invalid_request: Keep at most 100 Working steps."},
      {"connected algebra",
       {{"baseDocumentId", "d1"},
        {"scope", {{"scopeId", "g"}, {"versionId", "gv"}}},
        {"item", json::to_value(sum)},
        {"conclusion", "y + x"}},
       &crowded_group, "document_limit: Use at most 100 items, 100 steps, eight groups and eight systems.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.foundation);
    EXPECT_EQ(failure(prepare("append_working_step", args_with(c.payload), *c.snapshot)), c.refusal);
    // A copy with one id fewer has 99 steps, so the appended one is the hundredth and sits exactly
    // on the limit.
    Snapshot room = *c.snapshot;
    room.document->working_step_ids.pop_back();
    const app::Result<Prepared> kept = prepare("append_working_step", args_with(c.payload), room);
    if (!c.complete) {
      // An incomplete payload may still be refused here. All that is asserted is that the refusal
      // is no longer the one about the limit.
      EXPECT_NE(failure(kept), c.refusal);
      continue;
    }
    ASSERT_TRUE(kept) << failure(kept);
    EXPECT_EQ(kept->document->working_step_ids.size(), 100U);
  }
}

// An assumption must pass two checks: it has to lie in the scope of the item, and it has to be a
// relation. The test meets them one at a time by aligning the scopes by hand between the attempts.
TEST(BaseEdits, ContextChangesAreCheckedInTheItemsScope) {
  Snapshot snapshot = reviewing("y = x + 1\nx > 0\nx + 1");
  app::Result<Prepared> accepted = accept(snapshot, parse(R"([{}, {}, {}])"));
  ASSERT_TRUE(accepted) << failure(accepted);
  // The accepted lines become the notebook's document.
  Snapshot after = accepted_notebook(*accepted);
  // Scopes differ between lines of a review, so the inequality is of another scope.
  const json::Value assume_other = json::Value{{"item", named(after.items[0])}, {"assumptions", {named(after.items[1])}}};
  EXPECT_EQ(failure(prepare("set_math_context", args_with(assume_other), after)),
            "invalid_request: Assumptions must name a relation in the item's scope.");
  // From here on the three items share one scope. What is refused next can then only be the kind
  // of statement: "x + 1" is an expression, while "x > 0" is accepted.
  after.items.edit()[2].scope_id = after.items.edit()[0].scope_id;
  after.items.edit()[1].scope_id = after.items.edit()[0].scope_id;
  const json::Value expression = json::Value{{"item", named(after.items[0])}, {"assumptions", {named(after.items[2])}}};
  EXPECT_EQ(failure(prepare("set_math_context", args_with(expression), after)),
            "invalid_request: An assumption must be a relation.");
  const json::Value fine = json::Value{{"item", named(after.items[0])}, {"assumptions", {named(after.items[1])}}};
  const app::Result<Prepared> changed = prepare("set_math_context", args_with(fine), after);
  ASSERT_TRUE(changed) << failure(changed);
  ASSERT_EQ(changed->contexts.size(), 1U);
  // Contexts are versioned, and an item stores the id of its context, so a changed context also
  // means a new version of the item and a document that refers to it. The item id stays the same
  // and is what gets selected.
  EXPECT_EQ(changed->contexts[0].parent_id, after.contexts[0].id);
  EXPECT_EQ(changed->items[0].context_version_id, changed->contexts[0].id);
  EXPECT_EQ(changed->document->items[0], changed->items[0].reference());
  EXPECT_EQ(changed->selected_item_id, after.items[0].item_id);
  // An explicit null claims that the item has no recorded context, but it has one, so the edit is
  // stale, just as with a null base document.
  EXPECT_EQ(failure(prepare("set_math_context", args_with(json::Value{{"item", named(after.items[0])}, {"contextVersionId", nullptr}}), after)),
            "stale_context: Use this item's recorded context.");
}

// The conclusion of a step may be typed text, which becomes a line of the document, or a
// structured result, which is stored inside the step. Both are checked, and the outcome of the
// check is filed as evidence.
TEST(BaseEdits, WorkingStepsRecordTheirCheckAndTheirConclusion) {
  Snapshot snapshot = reviewing("2x + 4 = 10");
  app::Result<Prepared> accepted = accept(snapshot, parse(R"([{}])"));
  ASSERT_TRUE(accepted) << failure(accepted);
  Snapshot after = accepted_notebook(*accepted);
  const Item& premise = after.items[0];

  // A typed line that does not read is kept as text, in the premise's scope
  // and context, with a typed draft as its source.
  const app::Result<Prepared> typed = prepare(
      "append_working_step",
      args_with(json::Value{{"item", named(premise)}, {"conclusion", "2x ="}, {"explanation", 4}}), after);
  ASSERT_TRUE(typed) << failure(typed);
  // The typed conclusion is saved as a draft first, so that the new line has a source to point at
  // even though "2x =" has no meaning.
  ASSERT_EQ(typed->drafts.size(), 1U);
  ASSERT_EQ(typed->items.size(), 1U);
  const Item& line = typed->items[0];
  EXPECT_FALSE(line.meaning);
  EXPECT_EQ(line.scope_id, premise.scope_id);
  EXPECT_EQ(line.context_version_id, premise.context_version_id);
  EXPECT_EQ(json::write(line.sources[0]),
            R"({"draftVersionId":")" + typed->drafts[0].id + R"(","kind":"typed"})");
  ASSERT_EQ(typed->steps.size(), 1U);
  const Step& step = typed->steps[0];
  // The payload names no relation, so "equivalent" is filled in.
  EXPECT_EQ(step.relation, "equivalent");
  EXPECT_FALSE(step.rule);
  // The explanation was sent as the number 4. A value that is not text is left out and does not
  // refuse the step.
  EXPECT_FALSE(step.explanation);
  EXPECT_EQ(step.context_version_id, *premise.context_version_id);
  EXPECT_EQ(json::write(step.conclusion), R"({"kind":"item","ref":)" + json::write(json::to_value(line.reference())) + "}");
  ASSERT_EQ(typed->evidence.size(), 1U);
  // The step refers to its evidence by id, and the evidence record travels beside it in the same
  // result.
  EXPECT_EQ(step.evidence_ids, std::vector<std::string>{typed->evidence[0]["id"].get<std::string>()});
  EXPECT_EQ(typed->evidence[0]["notebookId"], "n");
  // The new line goes to the end of the document and the step id into the separate list of steps,
  // so one edit adds to both.
  EXPECT_EQ(typed->document->items.back(), line.reference());
  EXPECT_EQ(typed->document->working_step_ids, std::vector<std::string>{step.id});

  // A result value, without the learner's text and notation, is kept as the
  // step's conclusion; no line is made.
  const app::Result<Prepared> value = prepare(
      "append_working_step",
      args_with(json::Value{{"item", named(premise)},
                            {"conclusion", {{"kind", "scalar"}, {"exact", {{"numerator", "3"}, {"denominator", "1"}}},
                                            {"notation", "x"}, {"authoredText", "x"}}},
                            {"rule", nullptr}}),
      after);
  ASSERT_TRUE(value) << failure(value);
  EXPECT_TRUE(value->items.empty());
  // Only kind and exact remain: the display notation and the authored text sent with the value are
  // removed before it is stored.
  EXPECT_EQ(json::write(value->steps[0].conclusion),
            R"({"kind":"result","value":{"exact":{"denominator":"1","numerator":"3"},"kind":"scalar"}})");
  // The payload sent "rule" as null, and the step holds that null as a present value. In the typed
  // step above the key was missing and the rule is unset, so the two forms are not the same.
  EXPECT_TRUE(value->steps[0].rule);
  // A check that cannot decide is still evidence.
  EXPECT_EQ(value->evidence[0]["outcome"], "prerequisiteMissing");
  // A check that refuses the request refuses the edit.
  EXPECT_EQ(failure(prepare("append_working_step",
                            args_with(json::Value{{"item", named(premise)}, {"conclusion", {{"kind", "value"}}}}), after)),
            "invalid_request: Record a statement or a structured solution result.");

  // An expression conclusion must carry a scalar meaning.
  EXPECT_EQ(failure(prepare("append_working_step",
                            args_with(json::Value{{"item", named(premise)},
                                                  {"conclusion", {{"kind", "expression"}, {"meaning", {{"payload", 1}}}}}}),
                            after)),
            "invalid_data: The notebook command or stored record is invalid.");
  // Without an item there is no premise to reason from, and the edit stops with the same refusal
  // as for a version that is not in the document.
  EXPECT_EQ(failure(prepare("append_working_step", args_with(json::Value{{"conclusion", "x = 3"}}), after)),
            "stale_item: This item version is absent from the selected document.");
}

// Tests the conversion of the typed text on its own, before any parsing. The result uses decimal
// points and comma separators whatever the notebook's notation.
TEST(TypedLines, AreReadInTheNotebooksNotation) {
  struct Case {
    std::string row;
    std::string typed;
    std::string read;
  };
  // Inside a call the two signs trade roles: "f (0,5; 2)" becomes "f (0.5, 2)", and the space
  // before the bracket does not stop it from being a call. The English rows come back unchanged,
  // so "2,0" is left for the reader to reject.
  const std::vector<Case> cases = {
      {"pt", "x = 2,0", "x = 2.0"},
      {"pt", "x = -1,25 + 0,5", "x = -1.25 + 0.5"},
      {"pt", "mdc(84; 126)", "mdc(84, 126)"},
      {"pt", "f (0,5; 2)", "f (0.5, 2)"},
      // The commas between a divisor word's arguments are no decimal marks;
      // a bracket that opens no call keeps its semicolon.
      {"pt", "mmc(4,6) = 12", "mmc(4,6) = 12"},
      {"pt", "(2; 3)", "(2; 3)"},
      {"fr", "x = 0,5", "x = 0.5"},
      {"en", "x = 2,0", "x = 2,0"},
      {"en", "gcd(12,18) = 6", "gcd(12,18) = 6"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(typed_reading(c.typed, notation::Notation::of(c.row)), c.read) << c.row << " " << c.typed;
}

// The notation has to reach the conclusion, the check and the arguments of a rule. A false
// conclusion does not refuse the edit: the step is filed with its outcome recorded.
TEST(BaseEdits, WorkingStepsReadTheirLineInTheNotebooksNotation) {
  Snapshot snapshot = reviewing("x + 1 = 3");
  app::Result<Prepared> accepted = accept(snapshot, parse(R"([{}])"));
  ASSERT_TRUE(accepted) << failure(accepted);
  Snapshot after = accepted_notebook(*accepted);
  const Item& premise = after.items[0];

  struct Case {
    std::string row;
    json::Value payload;
    std::string outcome;
    bool meaning;
  };
  // The term of the rule is typed text as well and uses the comma. Adding 0,5 to both sides of "x
  // + 1 = 3" gives "x + 1,5 = 3,5", which can be established only if both the term and the line
  // are read in the same notation.
  const json::Value add_half = {{"id", "add_both_sides"}, {"version", 1}, {"arguments", {{"term", "0,5"}}}};
  // The premise has the solution x = 2, so "2,0" and "2" are both established, while 0,5 and -1,25
  // read as numbers but are refuted. In the English row the line has no meaning, so the check has
  // nothing to judge and reports "unavailable".
  const std::vector<Case> cases = {
      {"pt", {{"conclusion", "x = 2,0"}}, "established", true},
      {"pt", {{"conclusion", "x = 2"}}, "established", true},
      {"pt", {{"conclusion", "x = 0,5"}}, "refuted", true},
      {"pt", {{"conclusion", "x = -1,25"}}, "refuted", true},
      {"pt", {{"conclusion", "x + 1,5 = 3,5"}, {"rule", add_half}}, "established", true},
      // Where the decimal mark is a point, "2,0" is no number.
      {"en", {{"conclusion", "x = 2,0"}}, "unavailable", false},
  };
  for (const Case& c : cases) {
    // The same notebook is used for every row with only its notation changed. The edit leaves the
    // snapshot as it was, so premise stays a valid reference.
    after.notation = c.row;
    json::Value payload = c.payload;
    payload["item"] = named(premise);
    const app::Result<Prepared> kept = prepare("append_working_step", args_with(payload), after);
    ASSERT_TRUE(kept) << failure(kept);
    const std::string typed = c.payload["conclusion"].get<std::string>();
    ASSERT_EQ(kept->evidence.size(), 1U);
    EXPECT_EQ(kept->evidence[0]["outcome"], c.outcome) << c.row << " " << typed << " " << json::write(kept->evidence[0]);
    ASSERT_EQ(kept->items.size(), 1U);
    // The line keeps the learner's text as typed.
    EXPECT_EQ(kept->items[0].authored_text, typed);
    EXPECT_EQ(kept->items[0].meaning.has_value(), c.meaning) << c.row << " " << typed;
  }
}

TEST(BaseEdits, AlgebraGroupLinesReadInTheNotebooksNotation) {
  // Two typed lines connected into a new group: a relation, and a given value
  // of one of its symbols.
  struct Case {
    std::string row;
    std::string relation;
    std::string given;
    bool accepted;
    std::string numerator;
    std::string denominator;
  };
  // The sign belongs to the numerator: -1,25 is stored as -5 over 4. In the refused row the given
  // value "y = 1" reads in any notation, so it is the relation with "3,5" that fails, and it takes
  // the whole edit with it.
  const std::vector<Case> cases = {
      {"pt", "x + y = 3,5", "y = 0,5", true, "1", "2"},
      {"pt", "x + y = 3", "y = -1,25", true, "-5", "4"},
      {"pt", "x + y = 3", "y = 2", true, "2", "1"},
      // Where the decimal mark is a point, "3,5" is no number.
      {"en", "x + y = 3,5", "y = 1", false, "", ""},
      {"en", "x + y = 3.5", "y = 0.5", true, "1", "2"},
  };
  for (const Case& c : cases) {
    Snapshot snapshot = reviewing(c.relation + "\n" + c.given);
    snapshot.notation = c.row;
    // The mapping has to be confirmed, or the edit is refused before it reads anything. The given
    // line needs no forIndex, because the lines are joined into one group in which y is shared.
    const json::Value payload = {{"batchId", snapshot.batch->id},
                                 {"choices", {json::Value::object(), json::Value{{"mode", "given"}}}},
                                 {"mappingConfirmed", true}};
    const app::Result<Prepared> kept = prepare("accept_algebra_scope", args_with(payload), snapshot);
    ASSERT_EQ(kept.has_value(), c.accepted) << c.row << " " << c.relation << " " << failure(kept);
    // For a refused row there is no result to look into, so the remaining checks are skipped.
    if (!c.accepted) continue;
    // The relation keeps the learner's text as typed, with its meaning.
    ASSERT_EQ(kept->items.size(), 1U) << c.row << " " << c.relation;
    EXPECT_EQ(kept->items[0].authored_text, c.relation);
    EXPECT_TRUE(kept->items[0].meaning.has_value());
    ASSERT_EQ(kept->contexts.size(), 1U);
    const std::vector<json::Value>& given = kept->contexts[0].given_values;
    ASSERT_EQ(given.size(), 1U) << c.row << " " << c.given;
    // Compared as values and not as text, so the order of the keys does not matter.
    EXPECT_EQ(given[0]["value"], (json::Value{{"denominator", c.denominator}, {"numerator", c.numerator}}))
        << c.row << " " << c.given << " " << json::write(given[0]);
  }
}

// A notebook without a document starts from its seed: the typed expression becomes item one
// whether or not it can be read, and the draft it came from is carried along as its source.
TEST(DocumentStart, TheTypedMathematicsBecomesTheFirstItem) {
  struct Case {
    std::string expression;
    bool meaning;
    bool given_c;
  };
  // The parameter is the value of c only where c is a symbol of the line.
  const std::vector<Case> cases = {
      {"x^2 + c", true, true},
      {"\\frac{x}{2} + 1", true, false},
      {"x^2 - 1", true, false},
      {"y = 2x + 1", true, false},
      {"x^2 +", false, false},
  };
  for (const Case& c : cases) {
    Snapshot snapshot;
    snapshot.notebook_id = "n";
    Seed seed;
    seed.revision.expression = c.expression;
    // Every case gets the same parameter of 3, so a context without a given value shows that the
    // line has no symbol c. The c inside "\frac" belongs to the command and must not count.
    seed.revision.parameter = *Rational::make("3", "1");
    seed.sources = {json::Value{{"draftVersionId", "d-0"}, {"kind", "typed"}}};
    // The draft has the id that the source above names, so the item's source leads to a draft that
    // is filed with it.
    seed.draft = model::DraftVersion{.id = "d-0", .notebook_id = "n", .parent_id = {}, .text = c.expression, .origin = {}};
    snapshot.mathematics = seed;
    Prepared prepared;
    // The document is returned, while the item, its context and the draft are added to prepared,
    // which starts empty; the counts below are therefore those of this one call.
    const app::Result<Document> document = materialize(snapshot, prepared);
    ASSERT_TRUE(document) << c.expression;
    ASSERT_EQ(prepared.items.size(), 1U);
    EXPECT_EQ(prepared.drafts.size(), 1U);
    const Item& first = prepared.items[0];
    EXPECT_EQ(first.authored_text, c.expression);
    EXPECT_EQ(first.meaning.has_value(), c.meaning) << c.expression;
    // A line has either a meaning or a diagnostic, never both and never neither.
    EXPECT_EQ(first.interpretation_diagnostic.has_value(), !c.meaning) << c.expression;
    if (!c.meaning) continue;
    ASSERT_EQ(prepared.contexts.size(), 1U);
    const Context& context = prepared.contexts[0];
    ASSERT_EQ(context.given_values.size(), c.given_c ? 1U : 0U) << c.expression;
    // The symbol id is built from the scope of the new item, which ties the seed's parameter to
    // the c of this line.
    if (c.given_c) { EXPECT_EQ(context.given_values[0]["symbolId"], first.scope_id + ":c"); }
  }
}

}  // namespace
}  // namespace foundation_edits_test
}  // namespace lumaro::foundation
