// Numbers investigations in the notebook: the records and their reading
// rules, validation and notation, reading items, values, capture and restore,
// operations, questions, proposals, edits and propagation, on small in-memory
// snapshots.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "app/foundation/records/counting/context.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/records/integers/records.hpp"
#include "app/foundation/integers/review.hpp"
#include "core/json/json.hpp"
#include "tests/app/foundation/captured_view.hpp"

namespace lumaro::foundation::integers {
namespace {

// A text that does not parse is recorded as a test failure with the text shown, but the helper
// still returns a default Value, so the test runs on and may report follow-on failures. Look at
// the first failure when a literal has been mistyped.
json::Value J(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// The family must match as a whole for a specification to be read. The recognition table below
// shows that version 2, version 1.0 and an extra member next to the version are refused as
// incompatible, although the id alone is enough for is_integer.
constexpr std::string_view kFamily = R"({"id":"integer-investigation-v1","version":1})";
// The input identities differ from the names on purpose. Bindings, value cells and operation
// arguments go by "ia" and "ib", while notation and proposal rows go by "a" and "b", so a mix-up
// of the two shows up in the expectations.
constexpr std::string_view kSpec =
    R"({"kind":"integerInvestigation","name":"Pair","inputs":[{"id":"ia","name":"a"},{"id":"ib","name":"b"}]})";

// One Numbers item i (version v1) in document d1, whose context c1 binds a
// and b, and a shared group g (version gv1) whose symbol g:p is 84.
struct Notebook {
  Snapshot snapshot;

  // The argument is spliced as raw JSON text into the second binding, so it has to be one complete
  // binding object. It also has to be one that the context reader accepts, because the result is
  // dereferenced without a check. Passing a local binding without a value gives an input with a
  // gap, and a scalar binding gives a linked input.
  explicit Notebook(std::string_view b_binding = R"({"kind":"local","value":"36"})") {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.source_revision_id = "src";
    // The notebook, scope and context version set here have to agree with the context built at the
    // end of the constructor. If one of them drifts, looking up the item's context fails, and
    // nearly every test that uses this fixture fails with it.
    Item item;
    item.id = "v1";
    item.notebook_id = "n";
    item.item_id = "i";
    item.authored_text = "a = 84, b = 36";
    item.scope_id = "s";
    item.meaning = json::Value{{"family", J(kFamily)}, {"payload", J(kSpec)}};
    item.context_version_id = "c1";
    snapshot.items.push_back(item);
    // The document holds a reference to the item, not the item itself. The reference is taken from
    // the finished item, so item_id and id must be set before this line. A later change of those
    // fields in a test would leave the document pointing at the old version.
    snapshot.document = Document{.id = "d1", .notebook_id = "n", .items = {item.reference()}};
    snapshot.integer.push_back(*IntegerContext::from_value(J(
        std::string(
            R"({"id":"c1","notebookId":"n","scopeId":"s","profile":{"id":"integer-number-theory-v1","version":1},"bindings":[{"inputId":"ia","binding":{"kind":"local","value":"84"},"sources":[]},{"inputId":"ib","binding":)") +
        std::string(b_binding) + R"(,"sources":[]}]})")));
  }
  // Gives tests a mutable view of the one integer context, so they can change its profile, sources
  // or scope in place before calling the code under test.
  IntegerContext& context() { return snapshot.integer.front(); }
  // The items are changed through edit(). The front stays item i even after with_counting, because
  // that method appends its item at the back.
  Item& item() { return snapshot.items.edit().front(); }

  // Adds a counting item ci (version cv) whose count is 12: the source of a
  // copied value.
  void with_counting() {
    // The source item has its own scope "cs" and context "cc", apart from those of item i. The
    // proposal tests rely on this: a copied value must record "cc" as where it came from, while
    // the new integer context stays in scope "s".
    Item source;
    source.id = "cv";
    source.notebook_id = "n";
    source.item_id = "ci";
    source.authored_text = "codes";
    source.scope_id = "cs";
    source.meaning = json::Value{{"family", J(R"({"id":"counting-investigation-v1","version":1})")},
                                 {"payload", J(kCountingSpec)}};
    source.context_version_id = "cc";
    // The item goes into the snapshot and its reference into the document, as for item i, so that
    // it counts as part of the current document when a proposal names it as a source.
    snapshot.items.push_back(source);
    snapshot.document->items.push_back(source.reference());
    snapshot.counting.contexts.push_back(*counting::CountingContext::from_value(J(
        R"({"id":"cc","notebookId":"n","scopeId":"cs","profile":{"id":"finite-counting-v1","version":1},"bindings":[{"parameterId":"k","binding":{"kind":"local","value":"2"},"sources":[]}]})")));
  }
  // The count follows from drawing k letters in order from four without repetition. The context
  // binds k to 2, so there are 4 choices and then 3, which gives 4 * 3 = 12. Changing the pool,
  // the binding of k, the order or the repetition rule changes the value that the copying test
  // expects.
  static constexpr std::string_view kCountingSpec =
      R"({"kind":"countingInvestigation","name":"Codes","parameters":[{"id":"k","name":"k"}],"pools":[{"kind":"named","id":"p","name":"Letters","members":[{"id":"a","label":"A"},{"id":"b","label":"B"},{"id":"c","label":"C"},{"id":"d","label":"D"}]}],"root":{"kind":"draw","id":"w","poolId":"p","length":{"kind":"parameter","parameterId":"k"},"order":"ordered","repetition":"forbidden"}})";
};

// Builds a request for item i at version v1 and splices further members in as raw JSON text. With
// "a":"ia" as the rest, the result has the members item and a. The comma is added only when there
// is a rest, since a trailing comma would not be valid JSON.
json::Value payload(std::string_view rest = "") {
  return J(std::string(R"({"item":{"itemId":"i","versionId":"v1"})") + (rest.empty() ? "" : ",") + std::string(rest) +
           "}");
}

// Turns success into the text "ok" so that a table can hold accepted and refused cases in one
// column and compare a single string. The overload for results drops the value, so tests that need
// it must keep the result themselves.
std::string message_of(const app::Status& status) { return status ? std::string("ok") : status.error().message; }
template <class T>
std::string message_of(const app::Result<T>& result) {
  return result ? std::string("ok") : result.error().message;
}

// ---- records ----

TEST(IntegerRecords, ContextTextWritesAbsentMembersAsNullAndSkipsUnknownKeys) {
  // An unknown member beside the context's own fields, here "note", is dropped, while the same
  // member inside a binding is refused in the next test. The written text also has a fixed member
  // order starting with the id, unlike json::write, whose expected texts in these tests are in
  // alphabetical order.
  auto read = IntegerContext::from_text(
      R"({"id":"c","notebookId":"n","scopeId":"s","profile":null,"bindings":[{"inputId":"x","binding":{"kind":"local"},"sources":[]}],"note":1})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->to_text(),
            R"({"id":"c","notebookId":"n","scopeId":"s","parentId":null,"profile":null,"scalarScope":null,"bindings":[{"inputId":"x","binding":{"kind":"local","value":null},"sources":[]}]})");
}

TEST(IntegerRecords, StrictPartsRefuseWhatTheyDoNotKnow) {
  // The text is left open inside the bindings array, and the loop closes it with "]}" after adding
  // one binding. The rest of the context is acceptable, so a refusal comes from the binding under
  // test.
  const std::string head = R"({"id":"c","notebookId":"n","scopeId":"s","profile":{},"bindings":[)";
  for (std::string_view binding : {
           R"({"inputId":"x","binding":{"kind":"local"},"sources":[],"note":1})",  // extra key
           R"({"inputId":"x","binding":{"kind":"local"}})",                         // no sources
           R"({"inputId":"x","binding":{"kind":"scalar"},"sources":[]})",           // no symbol
           R"({"inputId":"x","binding":{"kind":"other"},"sources":[]})",
           R"({"inputId":"x","binding":{"value":"1"},"sources":[]})",
       })
    EXPECT_FALSE(IntegerContext::from_text(head + std::string(binding) + "]}").has_value()) << binding;
  // The profile member has to be present. It may be null, as in the test above, or an empty
  // object, as in the texts around this one, but leaving it out is refused.
  EXPECT_FALSE(IntegerContext::from_text(R"({"id":"c","notebookId":"n","scopeId":"s","bindings":[]})").has_value());
  // Strictness applies at both levels of a specification: first an unknown member beside the
  // inputs, then one inside an input.
  EXPECT_FALSE(Specification::from_value(J(R"({"kind":"integerInvestigation","name":"x","inputs":[],"note":1})")));
  EXPECT_FALSE(Specification::from_value(J(R"({"kind":"integerInvestigation","name":"x","inputs":[{"id":"a","name":"a","x":1}]})")));

  // Sources are the exception to the strict reading. Their entries are carried through unchanged,
  // so an entry with nothing but a kind survives the round trip. The profile is not judged here
  // either, since an empty one is accepted; an unsupported profile shows up when values are
  // computed.
  auto kept = IntegerContext::from_text(
      R"({"id":"c","notebookId":"n","scopeId":"s","profile":{},"bindings":[{"inputId":"x","binding":{"kind":"local","value":"1"},"sources":[{"kind":"typed"}]}]})");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(json::write(kept->to_value()["bindings"][0]),
            R"({"binding":{"kind":"local","value":"1"},"inputId":"x","sources":[{"kind":"typed"}]})");
}

TEST(IntegerRecords, ValidationStopsAtTheFirstBrokenRule) {
  const std::string sizes = "Name this investigation and supply one to sixteen inputs.";
  const std::string names = "Use distinct input identities and valid unique names.";
  std::string twobyte;
  // The letter takes two bytes in UTF-8, so 65 of them make 130 bytes. The name is refused
  // although it has far fewer than 128 characters, which shows that the limit counts bytes.
  for (int i = 0; i < 65; ++i) twobyte += "é";
  const auto spec = [](std::string kind, std::string name, std::vector<NamedInput> inputs) {
    return Specification{std::move(kind), std::move(name), std::move(inputs)};
  };
  const std::vector<NamedInput> one{{"a", "a"}};
  std::vector<NamedInput> sixteen, seventeen;
  // The first 16 inputs go to one list and the last to the other. Putting the 16 in front of that
  // one then gives 17 inputs with distinct identities and valid names x0 to x16, so that list can
  // fail on its count alone.
  for (int i = 0; i < 17; ++i) (i < 16 ? sixteen : seventeen).push_back({std::to_string(i), "x" + std::to_string(i)});
  seventeen.insert(seventeen.begin(), sixteen.begin(), sixteen.end());
  // The rows come in pairs around each limit: a name of 128 bytes passes and one of 129 fails, 16
  // inputs pass and 17 fail. Input names start with a letter, go on with letters, digits or
  // underscores, and are unique with case counted, so "a" and "A" can stand together. PrevTerm is
  // refused also as the start of a longer name. Identities need only be distinct: an empty one and
  // one with spaces are accepted.
  const struct {
    Specification given;
    std::string expected;
  } cases[] = {
      {spec("integerInvestigation", std::string(128, 'n'), one), "ok"},
      {spec("integerInvestigation", std::string(129, 'n'), one), sizes},
      {spec("integerInvestigation", "", one), sizes},
      {spec("integerInvestigation", twobyte, one), sizes},
      {spec("integerinvestigation", "N", one), sizes},
      {spec("integerInvestigation", "N", {}), sizes},
      {spec("integerInvestigation", "N", sixteen), "ok"},
      {spec("integerInvestigation", "N", seventeen), sizes},
      {spec("integerInvestigation", "N", {{"1", "x"}, {"2", "x_1"}, {"3", "Total2"}}), "ok"},
      {spec("integerInvestigation", "N", {{"1", "1x"}}), names},
      {spec("integerInvestigation", "N", {{"1", "_x"}}), names},
      {spec("integerInvestigation", "N", {{"1", "x-y"}}), names},
      {spec("integerInvestigation", "N", {{"1", ""}}), names},
      {spec("integerInvestigation", "N", {{"1", std::string(33, 'x')}}), names},
      {spec("integerInvestigation", "N", {{"1", "PrevTerm"}}), names},
      {spec("integerInvestigation", "N", {{"1", "PrevTermX"}}), names},
      {spec("integerInvestigation", "N", {{"1", "a"}, {"2", "a"}}), names},
      {spec("integerInvestigation", "N", {{"1", "a"}, {"1", "b"}}), names},
      {spec("integerInvestigation", "N", {{"1", "a"}, {"2", "A"}}), "ok"},
      {spec("integerInvestigation", "N", {{"", "a"}, {" weird id ", "b"}}), "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.given.validate()), c.expected) << c.given.name.size();
}

TEST(IntegerRecords, NotationShowsValuesLinksAndGaps) {
  // The four inputs cover the four outcomes. The first has two bindings, and the earlier one wins,
  // so 12 is shown and not 99. The second is linked, and its underscore is escaped for LaTeX. The
  // third has a binding without a value and the fourth has no binding at all; both show a question
  // mark.
  const Specification spec{"integerInvestigation", "N", {{"1", "a"}, {"2", "b_2"}, {"3", "c"}, {"4", "d"}}};
  auto context = IntegerContext::from_value(J(R"({"id":"c","notebookId":"n","scopeId":"s","profile":null,"bindings":[
      {"inputId":"1","binding":{"kind":"local","value":"12"},"sources":[]},
      {"inputId":"1","binding":{"kind":"local","value":"99"},"sources":[]},
      {"inputId":"2","binding":{"kind":"scalar","symbolId":"g:b"},"sources":[]},
      {"inputId":"3","binding":{"kind":"local"},"sources":[]}]})"));
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(spec.notation(*context), "a=12,\\quad b\\_2=\\text{linked},\\quad c=?,\\quad d=?");
}

// ---- items ----

TEST(IntegerItems, RecognitionAndTheStrictSpecificationReader) {
  // Two questions are asked of each item. Being recognised depends on the family id alone, so an
  // item with an unsupported version still counts as an integer. Reading the specification goes
  // further in steps: the whole family, then the shape of the payload, then the validation rules,
  // each with its own message. The last row shows that inputs need not be sorted by identity.
  const struct {
    std::optional<std::string_view> meaning;
    bool recognised;
    std::string expected;
  } cases[] = {
      {std::nullopt, false, "Review the integer's meaning."},
      {R"({"family":{"id":"integer-investigation-v1","version":2},"payload":{}})", true,
       "This integer needs a compatible family reader."},
      {R"({"family":{"id":"integer-investigation-v1","version":1.0},"payload":{}})", true,
       "This integer needs a compatible family reader."},
      {R"({"family":{"id":"integer-investigation-v1","version":1,"x":0},"payload":{}})", true,
       "This integer needs a compatible family reader."},
      {R"({"family":{"id":"sequence-v1","version":1}})", false, "This integer needs a compatible family reader."},
      {R"({"family":{"id":7,"version":1}})", false, "This integer needs a compatible family reader."},
      {R"({"family":{"id":"integer-investigation-v1","version":1}})", true,
       "The notebook command or stored record is invalid."},
      {R"({"family":{"id":"integer-investigation-v1","version":1},"payload":{"kind":"integerInvestigation","name":"N"}})",
       true, "The notebook command or stored record is invalid."},
      {R"({"family":{"id":"integer-investigation-v1","version":1},"payload":{"kind":"integerInvestigation","name":"N","inputs":[{"id":"1","name":"a"},{"id":"2","name":"a"}]}})",
       true, "Use distinct input identities and valid unique names."},
      {R"({"family":{"id":"integer-investigation-v1","version":1},"payload":{"kind":"integerInvestigation","name":"N","inputs":[{"id":"2","name":"b"},{"id":"1","name":"a"}]}})",
       true, "ok"},
  };
  for (const auto& c : cases) {
    // An item without a meaning is a case of its own: it asks for a review of the meaning and does
    // not blame the family reader.
    Item item;
    if (c.meaning) item.meaning = J(*c.meaning);
    EXPECT_EQ(is_integer(item), c.recognised) << c.meaning.value_or("none");
    EXPECT_EQ(message_of(specification(item)), c.expected) << c.meaning.value_or("none");
  }
}

TEST(IntegerItems, ContextMustMatchVersionNotebookAndScope) {
  Notebook book;
  EXPECT_TRUE(integers::context(book.snapshot, book.item()).has_value());
  // The unary plus turns each lambda into a plain function pointer. Without it the three lambdas
  // would have three different types, and the braced list could not be looped over.
  for (auto change : {+[](Item& i) { i.context_version_id.reset(); }, +[](Item& i) { i.notebook_id = "other"; },
                      +[](Item& i) { i.scope_id = "other"; }}) {
    // The change is made to a copy, so the snapshot stays intact and each round breaks exactly one
    // of the three matches.
    Item item = book.item();
    change(item);
    EXPECT_EQ(message_of(integers::context(book.snapshot, item)), "This integer's recorded context is unavailable.");
  }
}

// ---- values, read, capture ----

TEST(IntegerValues, EachInputBecomesACellAndOnlyTheProfileFails) {
  // Input b gets a binding without a value. That gap is reported inside b's own cell, with a
  // status and a diagnostic, and does not disturb the exact cell of a. Callers therefore have to
  // look at the status of a cell and cannot rely on the call having succeeded.
  Notebook book(R"({"kind":"local"})");
  algebra::Budget budget = algebra::Budget::default_();
  auto cells = values(book.snapshot, book.context(), budget);
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(json::write(*cells),
            R"({"ia":{"latex":"84","status":"exact","value":"84"},"ib":{"diagnostic":{"code":"missing_input","message":"This input has no value."},"status":"missingInput"}})");

  // This context has a linked binding but no shared group recorded, so the link cannot be
  // resolved. The message depends on the item: once the item in the snapshot carries a
  // missing_dependency diagnostic, the same gap is explained as a removed group. The local input
  // stays exact in both cases.
  Notebook linked(R"({"kind":"scalar","symbolId":"g:b"})");
  cells = values(linked.snapshot, linked.context(), budget);
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ((*cells)["ib"]["diagnostic"]["message"], "The linked scope is absent.");
  linked.item().interpretation_diagnostic = model::AppError("missing_dependency", "gone");
  cells = values(linked.snapshot, linked.context(), budget);
  EXPECT_EQ((*cells)["ib"]["diagnostic"]["message"], "The linked shared group was removed.");
  EXPECT_EQ((*cells)["ia"]["status"], "exact");

  // An unsupported profile makes the whole calculation of values fail, but read does not pass that
  // failure on. It answers with an unavailable capability and an empty values object and still
  // describes the inputs, so the item can be shown.
  book.context().profile = J(R"({"id":"integer-number-theory-v1","version":2})");
  EXPECT_EQ(message_of(values(book.snapshot, book.context(), budget)), "This integer profile needs a compatible reader.");
  auto model = read(book.snapshot, payload());
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ((*model)["capability"]["status"], "unavailable");
  EXPECT_EQ((*model)["values"], json::Value::object());
  EXPECT_TRUE(model->contains("inputs") && model->contains("specification") && model->contains("notation"));
}

TEST(IntegerRead, ReducedModelForAnUnreadableSpecificationAndCurrency) {
  Notebook book;
  auto model = read(book.snapshot, payload());
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ((*model)["dependenciesCurrent"], true);
  EXPECT_EQ((*model)["notation"], "a=84,\\quad b=36");
  EXPECT_EQ(json::write((*model)["capability"]),
            R"({"availableViews":["numbers","factors","euclid","remainders","working","connections"],"diagnostic":null,"status":"ready"})");
  // Without a document, there is nothing that lists this item version as current, so the same
  // model is read but its dependencies are reported as not current.
  book.snapshot.document.reset();
  EXPECT_EQ((*read(book.snapshot, payload()))["dependenciesCurrent"], false);

  // When the specification cannot be read, the model falls back to the authored text for its
  // notation, which is why the spaces around the equals signs return. The members that depend on
  // the specification are left out altogether, not set to null, so readers must test for their
  // presence.
  book.item().meaning = J(R"({"family":{"id":"integer-investigation-v1","version":2}})");
  model = read(book.snapshot, payload());
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ((*model)["notation"], "a = 84, b = 36");
  EXPECT_FALSE(model->contains("values") || model->contains("specification") || model->contains("inputs"));
  EXPECT_EQ((*model)["capability"]["diagnostic"]["code"], "family_unavailable");
}

TEST(IntegerCapture, RoundTripsThroughRestore) {
  Notebook book;
  // With no document and no shared group, the view holds null for the document and scope and an
  // empty list of members. These gaps must survive the round trip as well.
  book.snapshot.document.reset();
  auto view = capture(book.snapshot, payload());
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ((*view)["scope"], nullptr);
  EXPECT_EQ((*view)["members"], json::Value::array());
  EXPECT_EQ((*view)["documentId"], nullptr);
  auto restored = restore(*view);
  ASSERT_TRUE(restored.has_value());
  // Capturing the restored snapshot has to give the same text as the first view. This shows that
  // the view holds what capture needs, and it would fail if restore dropped or reshaped a captured
  // member.
  auto again = capture(*restored, payload());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(json::write(*again), json::write(*view));

  // Each member is removed from a new copy of the view, so each one is shown to be required by
  // itself. The members list was empty above, yet leaving it out is still an error.
  for (std::string_view without : {"members", "item", "context"}) {
    json::Value broken = *view;
    broken.erase(std::string(without));
    EXPECT_EQ(message_of(restore(broken)), "The notebook command or stored record is invalid.") << without;
  }
  // Restoring is loose about other parts: an unfamiliar profile text and a missing source revision
  // do not stop it.
  json::Value other = *view;
  other["profile"] = "elsewhere";
  other.erase("sourceRevisionId");
  auto loose = restore(other);
  ASSERT_TRUE(loose.has_value());
  EXPECT_EQ(loose->source_revision_id, "");
}

// ---- operations and questions ----

TEST(IntegerOperation, ChecksInOrderAndWrapsTheEngineResult) {
  Notebook book;
  algebra::Budget budget = algebra::Budget::default_();
  // The divisor found is 12, since 84 = 2 * 36 + 12 and 36 = 3 * 12. The arguments name inputs by
  // identity, not by value, and the unknown member "extra" is neither refused nor dropped but
  // returned among the arguments.
  auto euclid = operation(book.snapshot, payload(R"("operation":"integer_euclid","a":"ia","b":"ib","extra":true)"), budget);
  ASSERT_TRUE(euclid.has_value()) << euclid.error().message;
  EXPECT_EQ((*euclid)["result"]["gcd"], "12");
  EXPECT_EQ((*euclid)["arguments"]["extra"], true);
  EXPECT_EQ((*euclid)["profile"], J(R"({"id":"integer-number-theory-v1","version":1})"));

  // Leaving contextId out is accepted, as the call above shows, but a null is treated as a context
  // that differs. An operation that is not text is reported in the same way as one that is absent.
  const struct {
    std::string_view rest;
    std::string expected;
  } cases[] = {
      {R"("operation":"integer_euclid","a":"ia","b":"ib","contextId":null)",
       "The requested context differs from this immutable item."},
      {R"("operation":"integer_euclid","a":"ia","b":"ib","contextId":7)",
       "The requested context differs from this immutable item."},
      {R"("operation":"integer_euclid","a":"ia","b":"ib","contextId":"c1")", "ok"},
      {R"("operation":7)", "Missing operation."},
      {R"("a":"ia")", "Missing operation."},
  };
  for (const auto& c : cases) {
    // Each row gets its own budget, so nothing left over from one call can change the outcome of
    // the next.
    algebra::Budget fresh = algebra::Budget::default_();
    EXPECT_EQ(message_of(operation(book.snapshot, payload(c.rest), fresh)), c.expected) << c.rest;
  }

  // Not every diagnostic on the item blocks a calculation. One that asks for a source review is
  // returned as the error of the operation, while a missing dependency lets this operation
  // through, because both of its inputs have local values.
  book.item().interpretation_diagnostic = model::AppError("source_review_required", "Review the source.");
  algebra::Budget fresh = algebra::Budget::default_();
  auto gated = operation(book.snapshot, payload(R"("operation":"integer_euclid","a":"ia","b":"ib")"), fresh);
  ASSERT_FALSE(gated.has_value());
  EXPECT_EQ(gated.error().code, "source_review_required");
  book.item().interpretation_diagnostic = model::AppError("missing_dependency", "gone");
  algebra::Budget again = algebra::Budget::default_();
  EXPECT_TRUE(operation(book.snapshot, payload(R"("operation":"integer_euclid","a":"ia","b":"ib")"), again));

  // An investigation that does not read is reported before a missing operation.
  book.item().meaning = J(R"({"family":{"id":"integer-investigation-v1","version":2}})");
  algebra::Budget last = algebra::Budget::default_();
  EXPECT_EQ(message_of(operation(book.snapshot, payload(), last)), "This integer needs a compatible family reader.");
}

TEST(IntegerOperation, ACancelledBudgetFailsEvenWithAnAnswer) {
  Notebook book;
  // The flag is already raised before the call. The same arguments give an answer in the test
  // above, so the failure here comes from the cancellation alone, and no result may slip through.
  auto flag = std::make_shared<std::atomic<bool>>(true);
  algebra::Budget budget = algebra::Budget::new_(flag);
  auto result = operation(book.snapshot, payload(R"("operation":"integer_euclid","a":"ia","b":"ib")"), budget);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "canceled");
}

// The runner hands the operation the view it captured for its cache key,
// with the length of its text.
TEST(IntegerOperation, GivenItsCapturedViewAnswersAsWithout) {
  Notebook book;
  // The four requests are one with an extra argument, one for another operation, one with a wrong
  // context and one with an unusable operation name. The last two fail, so errors are compared
  // between the two ways of calling as well as answers.
  for (const char* rest : {R"("operation":"integer_euclid","a":"ia","b":"ib","extra":true)", R"("operation":"integer_primality","n":"ia")",
                           R"("operation":"integer_euclid","a":"ia","b":"ib","contextId":7)", R"("operation":7)"})
    lumaro::testing::expect_captured_view_answers_as_without(
        book.snapshot, payload(rest), [](const auto& s, const auto& p) { return capture(s, p); },
        [](const auto& s, const auto& p, algebra::Budget& b, std::optional<json::Value> view) {
          if (!view) return operation(s, p, b);
          // The length has to be taken before the view is moved into the call. Measured inside the
          // argument list, it could be the length of a value that has already been moved from.
          const std::size_t size = json::write(*view).size();
          return operation(s, p, b, std::move(*view), size);
        });
}

TEST(IntegerQuestion, SelectionsOfInputsAndOfResults) {
  Notebook book;
  auto plain = question(book.snapshot, payload(), std::nullopt);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->size(), 5U);
  EXPECT_EQ((*plain)["interpretationState"], "accepted-integers");

  // Selecting an input gives the value cell of that input, with no operation run and so no
  // operationResult.
  auto input = question(book.snapshot, payload(), J(R"({"kind":"input","inputId":"ia"})"));
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ((*input)["selectedResult"]["value"], "84");
  EXPECT_FALSE(input->contains("operationResult"));

  // Without a path, the whole result of the operation is the selection.
  auto whole = question(book.snapshot, payload(),
                        J(R"({"kind":"operation","arguments":{"operation":"integer_euclid","a":"ia","b":"ib"}})"));
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ((*whole)["selectedResult"], (*whole)["operationResult"]);
  // The kind can be left out when arguments are given. The path starts inside the operation's
  // result, so "/gcd" is enough; the proposals further down use paths that start one level higher,
  // such as "/result/value".
  auto gcd = question(book.snapshot, payload(),
                      J(R"({"arguments":{"operation":"integer_euclid","a":"ia","b":"ib"},"resultPath":"/gcd"})"));
  ASSERT_TRUE(gcd.has_value());
  EXPECT_EQ((*gcd)["selectedResult"], "12");

  // The slash and 511 letters make 512 bytes, the longest path accepted. It fails later because it
  // points at nothing, while one more letter fails on length. The two rows that use it thus pin
  // both the limit and the fact that length is checked before the lookup.
  const std::string far = "/" + std::string(511, 'x');
  // A selection may not carry a contextId even when it equals the item's own context. A path must
  // begin with a slash, so "gcd" is refused although "/gcd" works, and a path without arguments
  // has no result to point into.
  const struct {
    json::Value selection;
    std::string expected;
  } cases[] = {
      {J(R"({"kind":"input","inputId":7})"), "Choose an input."},
      {J(R"({"kind":"input","inputId":"other"})"), "Choose an input of this item."},
      {J(R"({"resultPath":""})"), "Supply the selected operation arguments."},
      {J(R"({"arguments":{"operation":"integer_euclid","contextId":"c1"}})"),
       "A selection cannot replace its captured target."},
      {json::Value{{"arguments", J(R"({"operation":"integer_euclid","a":"ia","b":"ib"})")}, {"resultPath", far + "y"}},
       "The selected result path is too long."},
      {json::Value{{"arguments", J(R"({"operation":"integer_euclid","a":"ia","b":"ib"})")}, {"resultPath", far}},
       "Choose a value within the selected result."},
      {J(R"({"arguments":{"operation":"integer_euclid","a":"ia","b":"ib"},"resultPath":"gcd"})"),
       "Choose a value within the selected result."},
      {J(R"({"arguments":{"operation":"integer_nothing"}})"), "Choose a registered integer operation."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message_of(question(book.snapshot, payload(), c.selection)), c.expected) << json::write(c.selection);
}

TEST(IntegerOperationArguments, RowsByExactName) {
  // The lookup takes the exact name. A name in another case, a bare prefix or an empty name is not
  // an error but gets arguments that include a claim, as check_integer_claim does, so callers
  // cannot use this lookup to test whether an operation exists.
  EXPECT_EQ(operation_arguments("integer_divisors").size(), 5U);
  EXPECT_EQ(json::write(operation_arguments("integer_modular")).substr(0, 12), R"({"a":"input )");
  EXPECT_EQ(operation_arguments("integer_residue"), operation_arguments("integer_inverse"));
  EXPECT_EQ(operation_arguments("integer_euclid"), operation_arguments("integer_divisibility"));
  for (std::string_view other : {"Integer_euclid", "integer_", "", "check_integer_claim"})
    EXPECT_TRUE(operation_arguments(other).contains("claim")) << other;
}

// ---- proposals ----

TEST(IntegerProposals, RowsReadFromText) {
  // Commas, semicolons, line breaks and LaTeX row ends separate the rows, and alignment marks are
  // removed. Empty pieces are skipped before unnamed values are numbered, so ",,7" gives n1 and
  // not n3. A piece is split at its first equals sign, which leaves "1 = 2" as a value. Values are
  // not checked here: a row with an empty name or value is kept for the later checks to refuse.
  const struct {
    std::string_view text;
    std::string_view rows;
  } cases[] = {
      {"a = 84, b = 36", R"([{"name":"a","value":"84"},{"name":"b","value":"36"}])"},
      {"84, 36", R"([{"name":"n1","value":"84"},{"name":"n2","value":"36"}])"},
      // The list separator of a notation whose decimal mark is a comma.
      {"84; 126", R"([{"name":"n1","value":"84"},{"name":"n2","value":"126"}])"},
      {"a = 84;b = 126\nc = 5", R"([{"name":"a","value":"84"},{"name":"b","value":"126"},{"name":"c","value":"5"}])"},
      {"\\begin{aligned}a &= 84\\\\ b &= 36\\end{aligned}", R"([{"name":"a","value":"84"},{"name":"b","value":"36"}])"},
      {",,7", R"([{"name":"n1","value":"7"}])"},
      {"a=", R"([{"name":"a","value":""}])"},
      {"=5", R"([{"name":"","value":"5"}])"},
      {"x = 1 = 2", R"([{"name":"x","value":"1 = 2"}])"},
      {" \u00a0\n", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::write(review::text_rows(c.text)), c.rows) << c.text;
}

TEST(IntegerProposals, RefusalsInOrder) {
  Notebook book;
  // The rows that copy a value need a calculation to copy from, which the counting item provides.
  book.with_counting();
  // The size limit is on the proposed text, not on the JSON around it: "a=1" and 32,765 spaces
  // make 32,768 bytes, exactly 32 KiB, and one more space is refused. In the copying rows the path
  // starts at the whole answer of the operation, so "/profile" is found but is not a number, while
  // "/result/nothing" is not found. A copied value can fill one input and no more.
  const struct {
    std::string proposal;
    std::string expected;
  } cases[] = {
      {R"({"text":"a=1)" + std::string(32'765, ' ') + R"("})", "ok"},
      {R"({"text":"a=1)" + std::string(32'766, ' ') + R"("})", "Keep a Numbers review within 32 KiB."},
      {R"({"inputs":null})", "Supply named input rows."},
      {R"({"inputs":[]})", "Supply one to sixteen named inputs."},
      {R"({"inputs":[{"value":"1"}]})", "Missing name."},
      {R"({"inputs":["a"]})", "Missing name."},
      {R"({"inputs":[{"name":"a","value":12}]})", "Use exact integer text."},
      {R"({"inputs":[{"name":"a","id":"ia"}]})", "Retain a declared input identity or omit it for a new input."},
      {R"({"inputs":[{"name":"a","scalarSymbolId":"g:a"}]})", "Select the shared group for this binding."},
      {R"({"scopeRef":{"scopeId":"g","versionId":"gv"},"inputs":[{"name":"a"}]})", "Select the current shared group."},
      {R"({"scopeRef":{"scopeId":"g"},"inputs":[{"name":"a"}]})", "The notebook command or stored record is invalid."},
      {R"({"name":"   ","inputs":[{"name":"a"}]})", "Name this investigation and supply one to sixteen inputs."},
      {R"({"replaceItem":{"itemId":"i","versionId":"v0"},"inputs":[{"name":"a"}]})",
       "This item version is absent from the selected document."},
      {R"({"sourceValue":{"item":{"itemId":"i","versionId":"v1"}},"inputs":[{"name":"a"}]})",
       "Supply the calculation that produced the selected value."},
      {R"({"sourceValue":{"item":{"itemId":"ci","versionId":"cv"},"operationArguments":{"operation":"counting_count"}},"inputs":[{"name":"a"}]})",
       "Missing resultValuePath."},
      {R"({"sourceValue":{"item":{"itemId":"ci","versionId":"cv"},"operationArguments":{"operation":"counting_count"},"resultValuePath":"/result/nothing"},"inputs":[{"name":"a"}]})",
       "The selected value is absent from this calculation."},
      {R"({"sourceValue":{"item":{"itemId":"ci","versionId":"cv"},"operationArguments":{"operation":"counting_count"},"resultValuePath":"/profile"},"inputs":[{"name":"a"}]})",
       "Choose an exact rational result cell."},
      {R"({"sourceValue":{"item":{"itemId":"ci","versionId":"cv"},"operationArguments":{"operation":"counting_count"},"resultValuePath":"/result/value"},"inputs":[{"name":"a"},{"name":"b"}]})",
       "Copy one selected value into one named input."},
      {R"({"sourceValue":{"item":{"itemId":"ci","versionId":"cv"},"operationArguments":{"operation":"counting_count"},"resultValuePath":"/result/value"},"inputs":[{"name":"a"}]})",
       "ok"},
  };
  // The first two proposals are over 32 KiB long, so a failure prints no more than their first 200
  // characters.
  for (const auto& c : cases)
    EXPECT_EQ(message_of(review::proposed(book.snapshot, J(c.proposal))), c.expected) << c.proposal.substr(0, 200);
}

TEST(IntegerProposals, CopiedValuesAndReplacementsKeepWhatDidNotChange) {
  Notebook book;
  book.with_counting();
  // Gives b's binding a source, so that the replacement further down can show whether it is
  // carried over.
  book.context().bindings[1].sources = {J(R"({"kind":"typed","draftVersionId":"d0"})")};
  // The row names "a" without an identity, and the replaced item lends it "ia" by name. The
  // proposal lists one input, so b is gone from the new version.
  auto copied = review::proposed(
      book.snapshot,
      J(R"({"replaceItem":{"itemId":"i","versionId":"v1"},"sourceValue":{"item":{"itemId":"ci","versionId":"cv"},"operationArguments":{"operation":"counting_count"},"resultValuePath":"/result/value"},"inputs":[{"name":"a"}]})"));
  ASSERT_TRUE(copied.has_value()) << copied.error().message;
  ASSERT_EQ(copied->context.bindings.size(), 1U);
  EXPECT_EQ(copied->specification.inputs[0].id, "ia");
  // The copied number becomes an ordinary local value, not a link, so it does not follow later
  // changes of the counting item. The record of its origin keeps the value, the counting context
  // and the arguments, to which the source item has been added, since the proposal's arguments did
  // not name it.
  EXPECT_EQ(json::write(json::to_value(copied->context.bindings[0].binding)), R"({"kind":"local","value":"12"})");
  ASSERT_TRUE(copied->context.bindings[0].copied_from.has_value());
  EXPECT_EQ((*copied->context.bindings[0].copied_from)["value"], "12");
  EXPECT_EQ((*copied->context.bindings[0].copied_from)["contextVersionId"], "cc");
  EXPECT_EQ((*copied->context.bindings[0].copied_from)["operationArguments"]["item"]["itemId"], "ci");
  EXPECT_EQ(copied->context.parent_id, std::optional<std::string>("c1"));
  EXPECT_EQ(copied->context.scope_id, "s");

  // The text "036" is read as 36, the value b already has, so b keeps its source; comparing the
  // raw texts would have lost it. The value of a changes from 84 to 85 and has no source. A null
  // identity counts as an omitted one, so c receives an identity of its own.
  auto replaced = review::proposed(
      book.snapshot,
      J(R"({"replaceItem":{"itemId":"i","versionId":"v1"},"inputs":[{"name":"a","value":"85"},{"name":"b","value":"036"},{"id":null,"name":"c"}]})"));
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
  EXPECT_EQ(replaced->specification.inputs[1].id, "ib");
  EXPECT_EQ(replaced->context.bindings[1].sources.size(), 1U);  // b kept its value 36
  EXPECT_TRUE(replaced->context.bindings[0].sources.empty());
  EXPECT_NE(replaced->specification.inputs[2].id, "ia");
  EXPECT_EQ(replaced->text, "");
}

TEST(IntegerProposals, LocalValuesAsEditsGiveThem) {
  // The answer has two layers: the result says whether the text was acceptable, and the optional
  // inside it says whether there is a value. Empty text and null succeed with no value, which
  // clears an input. Leading zeros are dropped, and a JSON number is refused because integers
  // travel as text.
  EXPECT_EQ(*review::local(J(R"("007")")), std::optional<std::string>("7"));
  EXPECT_EQ(*review::local(J(R"("")")), std::nullopt);
  EXPECT_EQ(*review::local(json::Value(nullptr)), std::nullopt);
  EXPECT_EQ(message_of(review::local(J("7"))), "Use exact integer text.");
  EXPECT_FALSE(review::local(J(R"("seven")")).has_value());
}

// ---- edits ----

json::Value edit(std::string_view payload_text) { return json::Value{{"payload", J(payload_text)}}; }

TEST(IntegerEdits, CommonChecksAndLimits) {
  Notebook book;
  // The snapshot has a current document, so an edit that does not name it as its base is refused
  // before anything else about the edit is looked at. The next call names the right base and gets
  // as far as the unknown command.
  EXPECT_EQ(message_of(review::prepare("accept_integer", edit(R"({"mappingConfirmed":true,"text":"a=1"})"), book.snapshot)),
            "Review the current document before applying this change.");
  EXPECT_EQ(message_of(review::prepare("Accept_integer", edit(R"({"baseDocumentId":"d1"})"), book.snapshot)),
            "Unknown integer edit.");
  // The confirmation must be the JSON value true. The text "true" does not count.
  EXPECT_EQ(message_of(review::prepare("accept_integer", edit(R"({"baseDocumentId":"d1","mappingConfirmed":"true","text":"a=1"})"), book.snapshot)),
            "Confirm the names, integer values and bindings.");

  // Adds 99 references to the one already there, which makes exactly 100. They point at no stored
  // items, since only the length of the list matters for this limit.
  for (int i = 1; i < 100; ++i) book.snapshot.document->items.push_back({"x" + std::to_string(i), "y"});
  EXPECT_EQ(message_of(review::prepare("accept_integer", edit(R"({"baseDocumentId":"d1","mappingConfirmed":true,"text":"a=1"})"), book.snapshot)),
            "Keep at most 100 active mathematical items.");
  // A replacement leaves the count at 100, so it is accepted where a new item was refused. The new
  // version goes to the end of the document, although item i was first; setting values, in the
  // next test, keeps the place instead.
  auto replaced = review::prepare(
      "accept_integer",
      edit(R"({"baseDocumentId":"d1","mappingConfirmed":true,"text":"a=1","replaceItem":{"itemId":"i","versionId":"v1"}})"),
      book.snapshot);
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
  EXPECT_EQ(replaced->document->items.back().item_id, "i");
  EXPECT_EQ(replaced->items[0].authored_text, "a=1");
  // A branch adds an item beside the original, so it needs a free place: it fails at 100 and works
  // at 99.
  EXPECT_EQ(message_of(review::prepare("branch_integer", edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"}})"), book.snapshot)),
            "The branch exceeds the 100-item limit.");
  book.snapshot.document->items.pop_back();
  EXPECT_TRUE(review::prepare("branch_integer", edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"}})"), book.snapshot));

  for (int i = 0; i < 100; ++i) book.snapshot.document->working_step_ids.push_back("w" + std::to_string(i));
  // The item named here does not exist, yet the answer is about the number of steps, which shows
  // that the step limit is checked before the item is looked up.
  EXPECT_EQ(message_of(review::prepare("append_working_step", edit(R"({"baseDocumentId":"d1","item":{"itemId":"none","versionId":"none"}})"), book.snapshot)),
            "Keep at most 100 active Working steps.");
  EXPECT_EQ(review::prepare("append_working_step", edit(R"({"baseDocumentId":"d1","item":{"itemId":"none","versionId":"none"}})"), book.snapshot)
                .error()
                .code,
            "invalid_request");
}

TEST(IntegerEdits, SetValuesKeepsThePlaceAndRefusesLinkedInputsFirstByKey) {
  Notebook book(R"({"kind":"scalar","symbolId":"g:b"})");
  // The text is left open after "values":, so each call adds the object of values and then the
  // brace that closes the payload.
  const std::string head = R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c1","values":)";
  EXPECT_EQ(message_of(review::prepare("set_integer_values", edit(head + R"({"ia":"1","ib":"2"}})"), book.snapshot)),
            "Edit a linked value in its shared group.");
  // Both entries are wrong here: "x" is not an integer and ib is linked. The keys are taken in
  // order, so the error of ia is reported and the link is not reached.
  EXPECT_EQ(message_of(review::prepare("set_integer_values", edit(head + R"({"ia":"x","ib":"2"}})"), book.snapshot)),
            message_of(review::local(J(R"("x")"))));
  // An empty set of values is still an edit. It makes a new context whose parent is c1, leaves the
  // item in its place and selects nothing.
  auto empty = review::prepare("set_integer_values", edit(head + "{}}"), book.snapshot);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->integer.contexts.at(0).parent_id, std::optional<std::string>("c1"));
  EXPECT_EQ(empty->document->items.at(0).item_id, "i");
  EXPECT_FALSE(empty->selected_item_id.has_value());
  // A null clears the input: the binding stays, as a local one without a value.
  auto cleared = review::prepare("set_integer_values", edit(head + R"({"ia":null}})"), book.snapshot);
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(json::write(json::to_value(cleared->integer.contexts[0].bindings[0].binding)), R"({"kind":"local","value":null})");
}

TEST(IntegerEdits, AcceptedItemsAndTheirSources) {
  Notebook book;
  // With no document there is no base to name, so the edit is accepted without one, and the
  // document it creates has no parent.
  book.snapshot.document.reset();
  book.snapshot.items.clear();
  auto typed = review::prepare("accept_integer", edit(R"({"mappingConfirmed":true,"inputs":[{"name":"a","value":"5"}]})"),
                               book.snapshot);
  ASSERT_TRUE(typed.has_value()) << typed.error().message;
  // The edit gave rows and no text, so the authored text is composed from them. A draft is still
  // recorded, and the item's source points at that draft by its id.
  EXPECT_EQ(typed->items[0].authored_text, "a=5");
  ASSERT_EQ(typed->drafts.size(), 1U);
  EXPECT_EQ(typed->drafts[0].text, "");
  EXPECT_EQ(typed->items[0].sources.at(0)["draftVersionId"], typed->drafts[0].id);
  EXPECT_FALSE(typed->document->parent_id.has_value());

  // The snapshot's draft is called "draft", so a base of "old" means that the reading was made
  // from a draft that is no longer current.
  auto stale = review::prepare("accept_integer",
                               edit(R"({"mappingConfirmed":true,"text":"a=5","fromDraft":true,"baseDraftId":"old"})"),
                               book.snapshot);
  EXPECT_EQ(message_of(stale), "The original reading changed. Review it again.");
  // The text "true" does not count as fromDraft, so the missing draft base is no obstacle here.
  // The role "values" moves the source from the item to the binding that it supplied.
  auto valued = review::prepare(
      "accept_integer", edit(R"({"mappingConfirmed":true,"text":"a=5","fromDraft":"true","sourceRole":"values"})"),
      book.snapshot);
  ASSERT_TRUE(valued.has_value());
  EXPECT_TRUE(valued->items[0].sources.empty());
  EXPECT_EQ(valued->integer.contexts[0].bindings[0].sources.size(), 1U);
}

// ---- propagation ----

struct Linked {
  Notebook book{R"({"kind":"scalar","symbolId":"g:b"})"};
  Linked() {
    // The item's context records the group and version it was read with, and the document lists
    // the same pair, so the fixture starts up to date. Propagation is then tested by changing the
    // document's side.
    book.context().scalar_scope = ScopeRef{"g", "gv1"};
    book.snapshot.document->algebra_scopes = {ScopeRef{"g", "gv1"}};
  }
  // Makes a pending edit that differs from the current document in its list of groups alone. Its
  // items and contexts start empty, so whatever appears there was put in by propagate.
  Prepared change(std::vector<ScopeRef> groups) const {
    Prepared prepared;
    prepared.document = *book.snapshot.document;
    prepared.document->algebra_scopes = std::move(groups);
    return prepared;
  }
};

TEST(IntegerPropagation, RebindsOnceMarksOnceAndLeavesTheRestAlone) {
  Linked linked;
  // An edit that does not change the document has nothing to propagate and passes unchanged.
  Prepared none;
  EXPECT_TRUE(review::propagate(linked.book.snapshot, none));
  EXPECT_TRUE(none.items.empty());

  Prepared same = linked.change({ScopeRef{"g", "gv1"}});
  ASSERT_TRUE(review::propagate(linked.book.snapshot, same));
  EXPECT_TRUE(same.items.empty());

  // The group is found by its id and not by its place, as "h" now comes first. The item and its
  // context each get a new version whose parent is the old one, and the document's reference is
  // swapped in the same position.
  Prepared moved = linked.change({ScopeRef{"h", "hv1"}, ScopeRef{"g", "gv2"}});
  ASSERT_TRUE(review::propagate(linked.book.snapshot, moved));
  ASSERT_EQ(moved.items.size(), 1U);
  ASSERT_EQ(moved.integer.contexts.size(), 1U);
  EXPECT_EQ(moved.integer.contexts[0].scalar_scope->version_id, "gv2");
  EXPECT_EQ(moved.integer.contexts[0].parent_id, std::optional<std::string>("c1"));
  EXPECT_EQ(moved.items[0].parent_version_id, std::optional<std::string>("v1"));
  EXPECT_EQ(moved.document->items[0], moved.items[0].reference());
  EXPECT_FALSE(moved.items[0].interpretation_diagnostic.has_value());

  // When the group is gone there is no version to bind to, so the new context keeps gv1 and the
  // item carries a diagnostic that asks for a review.
  Prepared removed = linked.change({});
  ASSERT_TRUE(review::propagate(linked.book.snapshot, removed));
  ASSERT_EQ(removed.items.size(), 1U);
  EXPECT_EQ(removed.items[0].interpretation_diagnostic->message,
            "The integer's shared group was removed. Review its bindings.");
  EXPECT_EQ(removed.integer.contexts[0].scalar_scope->version_id, "gv1");

  // Puts the diagnostic into the snapshot, as if the previous edit had been stored. A further edit
  // without the group must then leave the item alone, or each later edit would add another version
  // with the same message.
  linked.book.item().interpretation_diagnostic = removed.items[0].interpretation_diagnostic;
  Prepared later = linked.change({});
  ASSERT_TRUE(review::propagate(linked.book.snapshot, later));
  EXPECT_TRUE(later.items.empty());

  // This item has local values and no recorded group, so a group at a new version in the document
  // does not touch it.
  Notebook unlinked;
  Prepared groups;
  groups.document = *unlinked.snapshot.document;
  groups.document->algebra_scopes = {ScopeRef{"g", "gv2"}};
  ASSERT_TRUE(review::propagate(unlinked.snapshot, groups));
  EXPECT_TRUE(groups.items.empty());
}

}  // namespace
}  // namespace lumaro::foundation::integers
