// Sequence items in the notebook: context records, parameter values, the
// read view, operations, questions, the learner's values, function domains,
// proposals, edits and propagation, on small in-memory snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/records/sequences/context.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/sequences/review.hpp"
#include "core/functions/expression.hpp"
#include "core/json/json.hpp"
#include "core/sequences/parsing.hpp"
#include "tests/app/foundation/captured_view.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::sequences {
namespace {

// A literal that fails to parse is reported with its text through EXPECT, which does not stop the
// test. The function then returns a default value, so callers go on with that instead of
// dereferencing an empty result.
json::Value S(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// Produces the JSON form of a parsed definition, which is what an item's meaning holds as its
// payload. The sequence name is fixed to a and its index to n, so the text must be written in
// those letters. Leaving out last gives an unbounded sequence starting at index 1.
json::Value written(std::string_view text, std::int64_t first = 1, std::optional<std::int64_t> last = std::nullopt) {
  auto parsed = ::lumaro::sequences::parsing::parse_definition(text, "a", "n", first, last, "explicit");
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? ::lumaro::sequences::to_json(parsed->specification) : json::Value();
}

// Spliced as raw text into the context record that Book builds and parsed again when an
// operation's answer is compared with it. The version matters: ParameterValues shows that version
// 2 of the same id is refused.
constexpr std::string_view kProfile = R"({"id":"rational-sequences-v1","version":1})";

// One sequence item i (version v1, a_n = k n + 1 from n = 1) in document d1,
// whose context c1 binds k as `k_binding` says; optionally linked to the
// group g (version gv1) whose context gives g:k the value `given`.
struct Book {
  // Left public so that a test can build a consistent notebook first and then break one thing in
  // it, such as the document's version reference or the list of sequence contexts.
  Snapshot snapshot;

  // The defaults give k the value 2, so the sequence is a_n = 2n + 1 with terms 3, 5, 7 and so on.
  // The numbers expected by the tests below come from these terms. Both k_binding and given are
  // raw JSON, which lets a test pass a shape that is not a rational.
  explicit Book(std::string_view k_binding = R"({"kind":"local","value":{"numerator":"2","denominator":"1"}})",
                std::optional<std::string_view> given = std::nullopt, std::string_view rule = "a_n = k n + 1") {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.source_revision_id = "src";
    Item item;
    item.id = "v1";
    item.notebook_id = "n";
    item.item_id = "i";
    // Differs from the parsed rule by a missing space, so a test can tell the authored text apart
    // from anything derived from the payload.
    item.authored_text = "a_n = kn + 1";
    item.scope_id = "s";
    // The family and the payload are checked separately: the family decides whether the item
    // counts as a sequence, while both must be right before a specification can be read from it.
    item.meaning = json::Value{{"family", S(R"({"id":"sequence-v1","version":1})")}, {"payload", written(rule)}};
    item.context_version_id = "c1";
    // The item is copied into the snapshot here, so its fields have to be set before this line.
    // Later changes must go through item(), which reaches the stored copy.
    snapshot.items.push_back(item);
    // The document lists the item by item id and version id. Reading compares this entry with the
    // version asked about, which is how a moved document is noticed.
    snapshot.document = Document{.id = "d1", .notebook_id = "n", .items = {item.reference()}};
    // This is JSON text and not a name: without a group the word null goes into the context record
    // as it is, and with one it is replaced by the group's reference object.
    std::string scope = "null";
    if (given) {
      scope = R"({"scopeId":"g","versionId":"gv1"})";
      connected::Scope group;
      group.id = "gv1";
      group.scope_id = "g";
      group.notebook_id = "n";
      group.title = "Group";
      group.context_version_id = "gc1";
      snapshot.connected.scopes.push_back(group);
      // A group has to appear twice, as a stored scope and as a reference in the document.
      // Propagation follows the document's list, so a group that is stored but not listed counts
      // as removed.
      snapshot.document->algebra_scopes.push_back(group.reference());
      Context context;
      context.id = "gc1";
      context.notebook_id = "n";
      context.scope_id = "g";
      // The id carries the group's scope id as a prefix. A scalar binding names this id, g:k, and
      // not the short name k, so a binding to g:other finds nothing here.
      context.symbols.push_back(scalar::Symbol{"g:k", "k", "scalar"});
      // The value is parsed from the caller's text without checking its form, so a test can give k
      // an exact rational or something like pi that sequence calculation refuses.
      context.given_values.push_back(
          json::Value{{"sources", json::Value::array()}, {"symbolId", "g:k"}, {"value", S(*given)}});
      snapshot.contexts.push_back(context);
    }
    // Building the context through its text reader lets the binding be passed as plain JSON and
    // keeps the fixture to forms that the reader accepts. The scope id s must match the item's,
    // otherwise the item's context is not found.
    auto read = SequenceContext::from_text(
        std::string(R"({"id":"c1","notebookId":"n","scopeId":"s","parentId":null,"profile":)") + std::string(kProfile) +
        R"(,"scalarScope":)" + scope + R"(,"parameters":[{"symbolId":"k","name":"k","binding":)" +
        std::string(k_binding) + "}]}");
    EXPECT_TRUE(read.has_value());
    snapshot.sequence.push_back(*read);
  }
  // There is one sequence context in a fresh Book, c1. The group's own context gc1 is kept in the
  // separate contexts list, so it cannot be returned here.
  SequenceContext& context() { return snapshot.sequence.front(); }
  Item& item() { return snapshot.items.edit().front(); }
};

// The argument holds further members without braces, and the comma is added just when there are
// some. For example, passing "index":3 gives an object with the item reference and an index of 3,
// while passing nothing gives the bare reference.
json::Value asked(std::string_view rest = "") {
  return S(std::string(R"({"item":{"itemId":"i","versionId":"v1"})") + (rest.empty() ? "" : ",") + std::string(rest) +
           "}");
}

TEST(SequenceContextRecord, TextAndValueForms) {
  // The members are written in the order the record's own writer uses, because the test compares
  // the output with this text byte for byte. Reordering them here would break that comparison
  // although the record would still read.
  const std::string text =
      R"({"id":"c","notebookId":"n","scopeId":"s","parentId":null,"profile":{"id":"rational-sequences-v1","version":1},"scalarScope":null,"parameters":[{"symbolId":"k","name":"k","binding":{"kind":"local","value":{"numerator":"1","denominator":"3"}}},{"symbolId":"m","name":"m","binding":{"kind":"scalar","symbolId":"g:m"}}]})";
  auto read = SequenceContext::from_text(text);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->parent_id);
  EXPECT_FALSE(read->scalar_scope);
  EXPECT_EQ(read->to_text(), text);
  EXPECT_EQ(*SequenceContext::from_text(read->to_text()), *read);
  std::vector<std::string> keys;
  // Kept in a named variable so that the value outlives the loop that walks its items. The value
  // form lists its keys alphabetically, unlike the text form, so code that compares written output
  // has to know which of the two it holds.
  const json::Value as_value = read->to_value();
  for (const auto& [key, _] : as_value.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "notebookId", "parameters", "parentId", "profile", "scalarScope",
                                            "scopeId"}));

  // Leaves out parentId and scalarScope and sets the profile to null, so the accepted rows also
  // show that these two may be absent and that the profile may be null. The cases below add one
  // parameter and then close the array and the object.
  const std::string head = R"({"id":"c","notebookId":"n","scopeId":"s","profile":null,"parameters":[)";
  // A local binding may have no value, a null one or a rational, in either member order. A scalar
  // binding needs its symbolId and tolerates no value beside it, not even null. A missing kind, an
  // unknown kind, a plain number as value, an extra member or a missing name makes the whole
  // record unreadable.
  struct Case {
    const char* parameter;
    bool reads;
  } cases[] = {
      {R"({"symbolId":"k","name":"k","binding":{"kind":"local"}})", true},
      {R"({"symbolId":"k","name":"k","binding":{"value":null,"kind":"local"}})", true},
      {R"({"symbolId":"k","name":"k","binding":{"value":{"numerator":"1","denominator":"2"},"kind":"local"}})", true},
      {R"({"symbolId":"k","name":"k","binding":{"kind":"scalar"}})", false},
      {R"({"symbolId":"k","name":"k","binding":{"kind":"scalar","symbolId":"g:k","value":null}})", false},
      {R"({"symbolId":"k","name":"k","binding":{"symbolId":"g:k"}})", false},
      {R"({"symbolId":"k","name":"k","binding":{"kind":"linked","symbolId":"g:k"}})", false},
      {R"({"symbolId":"k","name":"k","binding":{"kind":"local","value":3}})", false},
      {R"({"symbolId":"k","name":"k","binding":{"kind":"local"},"extra":1})", false},
      {R"({"symbolId":"k","binding":{"kind":"local"}})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SequenceContext::from_text(head + c.parameter + "]}").has_value(), c.reads) << c.parameter;

  // The top level is more lenient than a parameter: an unknown member is accepted here, while an
  // extra member inside a parameter was refused above. Trailing white space is accepted too, but a
  // second value or stray text after the record is not.
  EXPECT_TRUE(SequenceContext::from_text(head + "],\"other\":[1]}  \n"));
  EXPECT_FALSE(SequenceContext::from_text(head + "]}{}"));
  EXPECT_FALSE(SequenceContext::from_text(head + "]} x"));
  // A repeated key is refused instead of letting one of the two ids win.
  EXPECT_FALSE(SequenceContext::from_text(R"({"id":"c","id":"d","notebookId":"n","scopeId":"s","profile":1,"parameters":[]})"));
  EXPECT_FALSE(SequenceContext::from_text(R"({"notebookId":"n","scopeId":"s","profile":1,"parameters":[]})"));
  // A missing profile is refused although a null one is accepted, so the reader tells an absent
  // member from a null one.
  EXPECT_FALSE(SequenceContext::from_text(R"({"id":"c","notebookId":"n","scopeId":"s","parameters":[]})"));
  EXPECT_FALSE(SequenceContext::from_text(R"({"id":null,"notebookId":"n","scopeId":"s","profile":1,"parameters":[]})"));
  EXPECT_FALSE(SequenceContext::from_text(R"({"id":"c","notebookId":"n","scopeId":"s","profile":1,"parameters":null})"));
}

TEST(SequenceItems, FamilyAndSpecification) {
  Book book;
  EXPECT_TRUE(is_sequence(book.item()));
  EXPECT_TRUE(specification(book.item()));
  // These keep the id sequence-v1 but miss the exact form: another version, a version written as
  // 1.0, and an additional member. They still count as sequences, so the item is recognised as
  // one, but its specification is refused as an unavailable family.
  for (const char* family : {R"({"id":"sequence-v1","version":2})", R"({"id":"sequence-v1","version":1.0})",
                             R"({"id":"sequence-v1","version":1,"x":0})"}) {
    Book other;
    other.item().meaning->at("family") = S(family);
    EXPECT_TRUE(is_sequence(other.item())) << family;
    EXPECT_EQ(specification(other.item()).error().code, "family_unavailable") << family;
  }
  // With the family intact, an empty payload gives a different code, so callers can tell a kind of
  // sequence they cannot handle from damaged data.
  book.item().meaning->at("payload") = S("{}");
  EXPECT_EQ(specification(book.item()).error().code, "invalid_data");
  // Without a meaning the item is not a sequence at all, and asking for its specification yields a
  // message that tells the learner what to do.
  book.item().meaning.reset();
  EXPECT_FALSE(is_sequence(book.item()));
  EXPECT_EQ(specification(book.item()).error().message, "Review the sequence's meaning.");

  Book elsewhere;
  // The context still has the id c1 that the item names, but its scope no longer agrees with the
  // item's scope s. Matching the id alone is therefore not enough for the lookup.
  elsewhere.context().scope_id = "t";
  EXPECT_EQ(sequences::context(elsewhere.snapshot, elsewhere.item()).error().message,
            "This sequence's recorded context is unavailable.");
}

TEST(SequenceItems, ParameterValues) {
  // A parameter without a value is left out of the map and is no failure: this covers a local
  // binding with no value, a link with no group, and a link to a symbol the group does not give. A
  // value that is present but not rational, such as pi, fails the whole map and names the
  // parameter.
  struct Case {
    const char* binding;
    std::optional<const char*> given;
    const char* expected;  // the map, or the failure's message
  } cases[] = {
      {R"({"kind":"local","value":{"numerator":"2","denominator":"1"}})", std::nullopt,
       R"({"k":{"denominator":"1","numerator":"2"}})"},
      {R"({"kind":"local"})", std::nullopt, "{}"},
      {R"({"kind":"scalar","symbolId":"g:k"})", std::nullopt, "{}"},
      {R"({"kind":"scalar","symbolId":"g:k"})", R"({"numerator":"3","denominator":"4"})",
       R"({"k":{"denominator":"4","numerator":"3"}})"},
      {R"({"kind":"scalar","symbolId":"g:other"})", R"({"numerator":"3","denominator":"4"})", "{}"},
      {R"({"kind":"scalar","symbolId":"g:k"})", R"({"kind":"pi"})",
       "k needs an exact rational value for sequence calculation."},
  };
  for (const Case& c : cases) {
    Book book(c.binding, c.given);
    algebra::Budget budget = algebra::Budget::default_();
    app::Result<Values> got = values(book.snapshot, book.context(), budget);
    // Folds success and failure into one string, so a row needs a single expected text. A failure
    // that appeared where a map was expected would show its message in the output.
    EXPECT_EQ(got ? json::write(values_value(*got)) : got.error().message, c.expected) << c.binding;
  }
  for (const char* profile : {"null", R"({"id":"rational-sequences-v1","version":2})"}) {
    Book book;
    book.context().profile = S(profile);
    // With no parameters left there is no value to look up, so the failure can come from nothing
    // but the profile. It is checked even when the map would be empty.
    book.context().parameters.clear();
    algebra::Budget budget = algebra::Budget::default_();
    EXPECT_EQ(values(book.snapshot, book.context(), budget).error().code, "profile_unavailable") << profile;
  }
}

TEST(SequenceItems, CaptureAndRestore) {
  Book linked(R"({"kind":"scalar","symbolId":"g:k"})", R"({"numerator":"3","denominator":"1"})");
  // The view carries the group version and the group's scalar context along with the item, because
  // the linked value of k cannot be found without them.
  json::Value view = *capture(linked.snapshot, asked());
  EXPECT_EQ(view["scope"]["id"], "gv1");
  EXPECT_EQ(view["scalarContext"]["id"], "gc1");
  // The rebuilt snapshot holds what the view recorded: one item, one sequence context and one
  // group. It has no document, and its draft gets a fixed id, so code that works on it must not
  // depend on either.
  const Snapshot restored = *restore(view);
  ASSERT_EQ(restored.items.size(), 1U);
  EXPECT_EQ(restored.sequence.size(), 1U);
  EXPECT_EQ(restored.connected.scopes.size(), 1U);
  EXPECT_FALSE(restored.document);
  EXPECT_EQ(restored.draft.id, "captured");
  algebra::Budget budget = algebra::Budget::default_();
  // Shows that the view is enough to calculate from. The term needs k = 3 from the restored group,
  // since the item itself holds just a link.
  EXPECT_TRUE(operation(restored, asked(R"("operation":"sequence_term","index":2)"), budget));

  Book book;
  // Capturing works without a document. The view then records a null document id, and null for the
  // group and its context because k is local here.
  book.snapshot.document.reset();
  json::Value plain = *capture(book.snapshot, asked());
  EXPECT_TRUE(plain["scope"].is_null());
  EXPECT_TRUE(plain["scalarContext"].is_null());
  EXPECT_EQ(json::write(plain["members"]), "[]");
  EXPECT_TRUE(plain["documentId"].is_null());
  json::Value bare = plain;
  // These three members may be absent when a view is read back, and a missing source revision
  // becomes an empty string. The list of members is required even though it is empty here, so
  // removing it as well turns the view into invalid data.
  bare.erase("scope");
  bare.erase("scalarContext");
  bare.erase("sourceRevisionId");
  EXPECT_EQ(restore(bare)->source_revision_id, "");
  bare.erase("members");
  EXPECT_EQ(restore(bare).error().code, "invalid_data");
}

TEST(SequenceReading, ReadViewShapes) {
  Book book;
  json::Value view = *read(book.snapshot, asked());
  EXPECT_EQ(view["capability"]["state"], "ready");
  EXPECT_EQ(json::write(view["capability"]["availableViews"]),
            R"(["sequence","terms","plot","sums","working","connections"])");
  EXPECT_EQ(view["totality"]["outcome"], "established");
  EXPECT_EQ(view["values"]["k"]["numerator"], "2");
  // True because the document lists the same version, v1, that the question names.
  EXPECT_TRUE(view["dependenciesCurrent"].get<bool>());

  // A parameter value that cannot be used does not make reading fail. The view comes back with an
  // empty value map and a diagnostic, while its six views stay listed so that the page keeps its
  // layout.
  Book unexact(R"({"kind":"scalar","symbolId":"g:k"})", R"({"kind":"pi"})");
  json::Value failed = *read(unexact.snapshot, asked());
  EXPECT_EQ(failed["values"], json::Value::object());
  EXPECT_EQ(failed["capability"]["state"], "unavailable");
  EXPECT_EQ(failed["capability"]["diagnostic"]["code"], "exact_value_required");
  EXPECT_EQ(failed["totality"]["detail"], "k needs an exact rational value for sequence calculation.");
  EXPECT_EQ(failed["capability"]["availableViews"].size(), 6U);

  Book diagnosed;
  // A diagnostic stored on the item blocks calculation but not reading: the value of k is still
  // shown as 2, while the operation below fails with the stored message, gone.
  diagnosed.item().interpretation_diagnostic = model::AppError("missing_dependency", "gone");
  json::Value kept = *read(diagnosed.snapshot, asked());
  EXPECT_EQ(kept["values"]["k"]["numerator"], "2");
  EXPECT_EQ(kept["capability"]["diagnostic"]["message"], "gone");
  algebra::Budget budget = algebra::Budget::default_();
  EXPECT_EQ(operation(diagnosed.snapshot, asked(R"("operation":"sequence_term","index":1)"), budget).error().message,
            "gone");

  Book broken;
  // A negative starting index makes the payload unreadable. The view then shrinks to four members
  // and falls back to the authored text as its notation, so readers of a view must not assume that
  // the values are there.
  broken.item().meaning->at("payload")["first"] = -1;
  json::Value unread = *read(broken.snapshot, asked());
  EXPECT_EQ(unread.size(), 4U);
  EXPECT_EQ(unread["notation"], "a_n = kn + 1");
  EXPECT_EQ(unread["capability"].size(), 2U);

  Book moved;
  // The document now lists v0 while the question still asks for v1. Reading succeeds, and the
  // mismatch is reported through the flag.
  moved.snapshot.document->items[0].version_id = "v0";
  EXPECT_FALSE((*read(moved.snapshot, asked()))["dependenciesCurrent"].get<bool>());
}

TEST(SequenceOperations, NamesAndFailures) {
  Book book;
  algebra::Budget budget = algebra::Budget::default_();
  // With k = 2 the third term is 2 times 3 plus 1, which is 7. The answer also records the profile
  // and the item version it was calculated from.
  json::Value term = *operation(book.snapshot, asked(R"("operation":"sequence_term","index":3)"), budget);
  EXPECT_EQ(term["result"]["value"]["numerator"], "7");
  EXPECT_EQ(term["profile"], S(kProfile));
  EXPECT_EQ(term["inputs"]["item"]["id"], "v1");

  // The candidate 2n+1 is the rule with k already replaced by 2. The test looks at the kind of the
  // result, not at its verdict.
  json::Value check = *operation(
      book.snapshot,
      asked(R"("operation":"check_sequence_formula","claim":"term","candidate":"2n+1","scope":"declaredDomain")"),
      budget);
  EXPECT_EQ(check["result"]["kind"], "formulaCheck");
  EXPECT_EQ(operation(book.snapshot, asked(R"("operation":"sequence_formula")"), budget).error().code,
            "unsupported_operation");
  EXPECT_EQ(operation(book.snapshot, asked(), budget).error().message, "Missing operation.");
  // A window of 999 rows is refused as a whole and not cut down to the limit of 256, so a caller
  // cannot mistake a shortened table for a complete one.
  EXPECT_EQ(operation(book.snapshot, asked(R"("operation":"sequence_terms","fromIndex":1,"count":999)"), budget)
                .error()
                .message,
            "A term window holds at most 256 rows.");
  // A request may name the context version it was made against. Here c9 differs from the item's
  // c1, so the operation refuses instead of answering with other parameter values than the caller
  // saw.
  EXPECT_EQ(operation(book.snapshot, asked(R"("operation":"sequence_term","index":1,"contextVersionId":"c9")"), budget)
                .error()
                .code,
            "stale_context");

  // The flag is already set when the budget is made, so the operation has to look at it even for a
  // single cheap term. The budget shares the flag, which is how a caller can cancel work that is
  // under way.
  auto flag = std::make_shared<std::atomic<bool>>(true);
  algebra::Budget canceled = algebra::Budget::new_(flag);
  EXPECT_EQ(operation(book.snapshot, asked(R"("operation":"sequence_term","index":3)"), canceled).error().code,
            "canceled");
}

// The runner hands the operation the view it captured for its cache key,
// with the length of its text.
TEST(SequenceOperations, GivenItsCapturedViewAnswersAsWithout) {
  Book book;
  // Two of these requests succeed and two fail, the unsupported operation and the oversized
  // window, so errors are compared along both paths as well as answers.
  for (const char* rest : {R"("operation":"sequence_term","index":3)", R"("operation":"sequence_terms","fromIndex":1,"count":4)",
                           R"("operation":"sequence_formula")", R"("operation":"sequence_terms","fromIndex":1,"count":999)"})
    lumaro::testing::expect_captured_view_answers_as_without(
        book.snapshot, asked(rest), [](const auto& s, const auto& p) { return capture(s, p); },
        [](const auto& s, const auto& p, algebra::Budget& b, std::optional<json::Value> view) {
          if (!view) return operation(s, p, b);
          // The length is taken in its own statement before the view is moved. The order in which
          // call arguments are evaluated is not fixed, so writing the view inside the call could
          // read it after it had been moved from.
          const std::size_t size = json::write(*view).size();
          return operation(s, p, b, std::move(*view), size);
        });
}

TEST(SequenceQuestions, Selections) {
  Book book;
  // Without a selection the question has six members and describes the sequence alone. A selection
  // adds its result and is echoed back.
  json::Value plain = *question(book.snapshot, asked(), std::nullopt);
  EXPECT_EQ(plain.size(), 6U);
  EXPECT_EQ(plain["interpretationState"], "accepted-sequence");

  json::Value prefix = *question(book.snapshot, asked(), S(R"({"kind":"prefix","count":3})"));
  EXPECT_EQ(prefix["selectedResult"]["value"]["value"]["numerator"], "15");  // 3 + 5 + 7
  // The range starts at index 2 and counts rows, so a count of 2 covers n = 2 and n = 3. The count
  // is not a final index.
  json::Value range = *question(book.snapshot, asked(), S(R"({"kind":"range","from":2,"count":2})"));
  EXPECT_EQ(range["selectedResult"]["value"]["value"]["numerator"], "12");  // 5 + 7
  EXPECT_EQ(range["selection"], S(R"({"kind":"range","from":2,"count":2})"));
  // A term selection without an index still yields a question, with the problem recorded in its
  // selected result. An unknown kind, such as terms below, fails the whole question instead.
  json::Value missing = *question(book.snapshot, asked(), S(R"({"kind":"term"})"));
  EXPECT_EQ(missing["selectedResult"]["state"], "unavailable");
  EXPECT_EQ(missing["selectedResult"]["diagnostic"]["code"], "invalid_index");
  EXPECT_EQ(question(book.snapshot, asked(), S(R"({"kind":"terms"})")).error().message,
            "Choose a sequence term, range or prefix.");
}

TEST(SequenceReview, LearnersValues) {
  // A learner's value may be null, a written expression or a rational object. Text is evaluated
  // exactly, so 2^10 - 1 gives 1023, and n+1 gives 1, which is its value at n = 0. Another symbol
  // such as k is a missing input. JSON numbers are refused, which keeps binary fractions like 0.5
  // out of exact work.
  struct Case {
    const char* value;
    const char* expected;  // the value's JSON, "none", or the failure's code
  } cases[] = {
      {"null", "none"},
      {R"("1/3")", R"({"denominator":"3","numerator":"1"})"},
      {R"({"numerator":"1","denominator":"3"})", R"({"denominator":"3","numerator":"1"})"},
      {R"("2^10 - 1")", R"({"denominator":"1","numerator":"1023"})"},
      {R"("n+1")", R"({"denominator":"1","numerator":"1"})"},
      {R"("1/0")", "undefined_expression"},
      {R"("k")", "missing_input"},
      {"0.5", "invalid_data"},
      {"true", "invalid_data"},
  };
  for (const Case& c : cases) {
    app::Result<std::optional<Rational>> got = rational(S(c.value));
    // The result has two layers: a failure, or a success that may hold no value. The error has to
    // be tested first, because the inner optional can be looked at only after success.
    const std::string shown = !got ? got.error().code : *got ? json::write(json::to_value(**got)) : "none";
    EXPECT_EQ(shown, c.expected) << c.value;
  }
}

TEST(SequenceReview, FunctionDomains) {
  namespace fx = functions::expression;
  using functions::domain::Interval;
  using functions::domain::RealDomain;
  // Builds a domain of one interval with whole-number ends, where a missing end means unbounded on
  // that side. The closed flags belong to the low and the high end in that order.
  const auto domain = [](std::optional<std::int64_t> low, std::optional<std::int64_t> high, bool low_closed,
                         bool high_closed, std::vector<fx::Expr> excluded = {}) {
    RealDomain d = RealDomain::interval(low ? std::optional<fx::Expr>(fx::Expr::rational(*low, 1)) : std::nullopt,
                                        high ? std::optional<fx::Expr>(fx::Expr::rational(*high, 1)) : std::nullopt,
                                        low_closed, high_closed);
    d.excluded_points = std::move(excluded);
    return d;
  };
  // This is the set of x from 0 upwards without 2. Whether the gap matters depends on the indices:
  // a sequence from 3 does not meet it, one from 0 to 10 does.
  const RealDomain from_zero_but_two = domain(0, std::nullopt, true, false, {fx::Expr::rational(2, 1)});
  RealDomain two_pieces = domain(0, 1, true, true);
  // The same interval is listed twice, so the two pieces cover exactly what one would. The refusal
  // rests on the number of intervals and not on the points they contain.
  two_pieces.intervals.push_back(two_pieces.intervals.front());
  RealDomain irrational_end = domain(std::nullopt, std::nullopt, false, false);
  irrational_end.intervals.front().lower = fx::Expr(fx::Expr::Pi{});
  // An empty expected text means that the domain fits. An excluded 5/2 is harmless because no
  // index equals it. For the interval from 0 to 10 that is open at 0, starting at 1 is fine, but
  // an unbounded sequence or a last index of 11 leaves it.
  struct Case {
    RealDomain domain;
    std::int64_t first;
    std::optional<std::int64_t> last;
    const char* expected;
  } cases[] = {
      {from_zero_but_two, 3, 10, ""},
      {from_zero_but_two, 0, 10, "The function excludes an integer in the chosen sequence domain."},
      {from_zero_but_two, 3, std::nullopt, ""},
      {from_zero_but_two, -1, 5, "The integer index domain extends outside the function's domain."},
      {domain(0, std::nullopt, true, false, {fx::Expr::rational(5, 2)}), 0, 10, ""},
      {domain(0, 10, false, true), 1, std::nullopt, "An unbounded sequence needs a function domain unbounded above."},
      {domain(0, 10, false, true), 1, 11, "The integer index domain extends outside the function's domain."},
      {two_pieces, 0, 1, "Sequence conversion needs one interval and finite rational exclusions."},
      {irrational_end, 0, 1, "Sequence conversion needs rational interval bounds."},
  };
  for (const Case& c : cases) {
    functions::FunctionSpec f;
    f.name = "f";
    f.argument = "f:x";
    // The body is the plain argument in every row, so the rows differ only in their domain and
    // index range.
    f.body = fx::Expr::symbol("f:x");
    f.domain = c.domain;
    algebra::Budget budget = algebra::Budget::default_();
    app::Status got = domain_contains(f, c.first, c.last, budget);
    EXPECT_EQ(got ? std::string() : got.error().message, c.expected) << c.first;
  }
}

// A written proposal of a_n = k n + 1 from n = 1; the members of `rest`
// replace or join its own.
json::Value proposal(std::string_view rest = "") {
  // These defaults form a proposal that is accepted as it stands, so a test changes just the
  // member it is about. A null last index is a real choice here and means unbounded.
  json::Value out = S(R"({"first":1,"last":null,"name":"a","index":"n","mode":"explicit","text":"a_n = k n + 1"})");
  const json::Value extra = rest.empty() ? json::Value::object() : S("{" + std::string(rest) + "}");
  // Replacement works on whole top-level members and does not merge nested objects, so a test that
  // overrides parameters or a specification has to give it in full.
  for (const auto& [key, value] : extra.items()) out[key] = value;
  return out;
}

TEST(SequenceProposals, RefusalsInOrder) {
  Book book;
  // The rows follow the order of the checks, so a later row satisfies what earlier ones test. An
  // index must be an integer, not 2.0 or text, and leaving out last is different from setting it
  // to null. A null message in the last row means that the refusal of a negative start counts, not
  // its wording.
  struct Case {
    json::Value arguments;
    const char* message;
  } cases[] = {
      {S(R"({"first":2.0,"last":null})"), "Choose the starting index."},
      {S(R"({"first":"2","last":null})"), "Choose the starting index."},
      {S(R"({"first":2})"), "Choose a final index or confirm an unbounded sequence."},
      {S(R"({"first":2,"last":"9"})"), "Choose an integer final index."},
      {S(R"({"first":2,"last":null,"index":"n"})"), "Missing name."},
      {proposal(R"("replaceItem":{"itemId":"i","versionId":"v9"})"), "This item version is absent from the selected document."},
      {proposal(R"("scopeRef":{"scopeId":"g","versionId":"gv1"})"), "Choose the current shared group."},
      {proposal(R"("parameters":[{"name":"k"},{"name":"k"}])"), "Map each used parameter once."},
      {proposal(R"("parameters":[{"name":"q"}])"), "Map each used parameter once."},
      {proposal(R"("parameters":[{"name":"k","scalarSymbolId":"g:k"}])"), "Choose a shared group for this parameter."},
      {proposal(R"("specification":{"kind":"sequence","name":"a","index":"n","first":2,"last":null,"definition":{"kind":"terms","values":[]}})"),
       "The structured definition must match its reviewed fields."},
      {S(R"({"first":-3,"last":null,"name":"a","index":"n","mode":"explicit","text":"a_n = n"})"), nullptr},
  };
  for (const Case& c : cases) {
    app::Result<Proposal> got = proposed(book.snapshot, c.arguments);
    // Stops the test if a proposal is accepted by mistake, because the line below reads the error,
    // which a success does not have.
    ASSERT_FALSE(got) << c.arguments.dump();
    if (c.message != nullptr) {
      EXPECT_EQ(got.error().message, c.message) << c.arguments.dump();
    }
  }
  json::Value seventeen = proposal();
  seventeen["parameters"] = json::Value::array();
  // The seventeen entries also repeat the name k, which alone would give the message about mapping
  // each parameter once. The limit of sixteen is reported instead, so the count is checked before
  // the names.
  for (int i = 0; i < 17; ++i) seventeen["parameters"].push_back(json::Value{{"name", "k"}});
  EXPECT_EQ(proposed(book.snapshot, seventeen).error().message, "Use at most sixteen parameters.");
}

TEST(SequenceProposals, BindingsAndDefaults) {
  Book book;
  // A new proposal finds k in the formula and declares it as a local parameter without a value. It
  // gets a scope of its own and no parent, so it is not tied to the sequence already in the
  // notebook.
  const Proposal fresh = *proposed(book.snapshot, proposal());
  ASSERT_EQ(fresh.context.parameters.size(), 1U);
  EXPECT_EQ(fresh.context.parameters[0].binding, Binding(LocalBinding{}));
  EXPECT_FALSE(fresh.context.parent_id);
  EXPECT_NE(fresh.context.scope_id, "s");
  // The same arguments give a different context id on a second call, so a proposal must be kept
  // and not made again when its ids are needed later.
  EXPECT_NE(proposed(book.snapshot, proposal())->context.id, fresh.context.id);

  // A value written after the formula becomes the local binding, exactly as 3/4, without a
  // separate parameters member.
  const Proposal stated = *proposed(book.snapshot, proposal(R"("text":"a_n = k n + 1; k = 3/4")"));
  EXPECT_EQ(stated.context.parameters[0].binding, Binding(LocalBinding{*Rational::make("3", "4")}));

  // Replacing an item keeps its scope and makes the old context c1 the parent. The value 2 is
  // carried over from that context, although these arguments do not mention a binding for k.
  const Proposal replaced = *proposed(book.snapshot, proposal(R"("replaceItem":{"itemId":"i","versionId":"v1"})"));
  EXPECT_EQ(replaced.context.scope_id, "s");
  EXPECT_EQ(replaced.context.parent_id, "c1");
  EXPECT_EQ(replaced.context.parameters[0].binding, Binding(LocalBinding{Rational::from_integer(2)}));

  Book linked(R"({"kind":"scalar","symbolId":"g:k"})", R"({"numerator":"3","denominator":"1"})");
  // The old binding of k points into the group, but the proposal names no group. It is refused
  // rather than silently dropping the link; naming the group, as below, keeps the binding to g:k.
  EXPECT_EQ(proposed(linked.snapshot, proposal(R"("replaceItem":{"itemId":"i","versionId":"v1"})")).error().message,
            "Retain the selected shared group or choose a local value.");
  const Proposal kept = *proposed(
      linked.snapshot, proposal(R"("replaceItem":{"itemId":"i","versionId":"v1"},"scopeRef":{"scopeId":"g","versionId":"gv1"})"));
  EXPECT_EQ(kept.context.parameters[0].binding, Binding(ScalarBinding{"g:k"}));
  // Naming the current group is not enough. The chosen symbol must also exist in it, and this
  // group declares g:k but not g:q.
  EXPECT_EQ(proposed(linked.snapshot,
                     proposal(R"("scopeRef":{"scopeId":"g","versionId":"gv1"},"parameters":[{"name":"k","scalarSymbolId":"g:q"}])"))
                .error()
                .message,
            "Choose a scalar symbol in the selected group.");
}

// A real function f(x) = k x x + 1 read in a group that gives k the value 3,
// turned into the sequence of its values at n = 1, 2, ...
TEST(SequenceProposals, ConvertedFromAFunction) {
  namespace gt = geometry::testing;
  gt::Notebook book;
  book.snapshot.draft.id = "draft";
  book.give("k", connected::testing::rational(3));
  const auto x = gt::s("f:argument:x");
  // The function is quadratic, while the default text of the proposal is linear in n. This
  // difference lets the preview rows below show which of the two the sequence was made from.
  book.function("f", "f", gt::FExpr::plus(gt::FExpr::times(gt::s("g:k"), gt::FExpr::times(x, x)), gt::n(1)));
  json::Value arguments = proposal(R"("sourceFunction":{"itemId":"f","versionId":"fv"})");
  // The defaults still carry a mode for written text. It is removed because here the rule comes
  // from the source function.
  arguments.erase("mode");

  app::Result<Proposal> converted = proposed(book.snapshot, arguments);
  ASSERT_TRUE(converted) << converted.error().message;
  ASSERT_TRUE(converted->specification.conversion);
  // The record notes which function version was converted, over which indices, and the id of the
  // domain check. A later reader can see from it what the conversion rested on.
  const json::Value& record = *converted->specification.conversion;
  EXPECT_EQ(record["outcome"], "established");
  EXPECT_EQ(record["function"], S(R"({"itemId":"f","versionId":"fv"})"));
  EXPECT_EQ(record["indexDomain"], S(R"({"first":1,"last":null})"));
  EXPECT_TRUE(record["domainCheckEvidenceId"].is_string());
  ASSERT_EQ(converted->context.parameters.size(), 1U);
  // The group's value of k is copied as a local value of 3. The converted sequence does not link
  // to the group, as no scopeRef was given.
  EXPECT_EQ(converted->context.parameters[0].binding, Binding(LocalBinding{Rational::from_integer(3)}));

  json::Value answer = *review(book.snapshot, arguments);
  ASSERT_EQ(answer["preview"]["rows"].size(), 6U);
  EXPECT_EQ(answer["preview"]["rows"][0]["term"]["value"]["numerator"], "4");   // 3 + 1
  // The third row is the telling one. At n = 1 the function and the linear text k n + 1 both give
  // 4, but at n = 3 the text would give 10 and the function gives 28.
  EXPECT_EQ(answer["preview"]["rows"][2]["term"]["value"]["numerator"], "28");  // 27 + 1
  EXPECT_EQ(answer["totality"]["outcome"], "established");

  // Evidence of a conversion is made by the review, never taken from the page.
  json::Value forged = arguments;
  // Sends back the specification that the review itself returned, so its contents are genuine. It
  // is refused all the same, because it already carries a conversion record.
  forged["specification"] = answer["specification"];
  EXPECT_EQ(proposed(book.snapshot, forged).error().message,
            "Function conversion evidence is created by the review operation.");

  // A function the current document no longer lists is not converted.
  book.document().items.clear();
  EXPECT_EQ(proposed(book.snapshot, arguments).error().message, "Choose the current function.");
}

TEST(SequenceReview, PreviewCounts) {
  // The preview shows at most six rows. From 3 to 5 there are three terms, so three rows; from 0
  // to 100 and without an end the cap of six applies.
  struct Case {
    std::int64_t first;
    std::optional<std::int64_t> last;
    std::size_t rows;
  } cases[] = {{3, 5, 3}, {0, 100, 6}, {1, std::nullopt, 6}};
  for (const Case& c : cases) {
    Book book;
    json::Value arguments = proposal(R"("mode":"explicit","text":"a_n = n")");
    arguments["first"] = c.first;
    // Both branches are made JSON values so that the conditional has one type. Null has to be
    // written out, because a proposal without a last index would be refused.
    arguments["last"] = c.last ? json::Value(*c.last) : json::Value(nullptr);
    json::Value answer = *review(book.snapshot, arguments);
    EXPECT_EQ(answer["preview"]["rows"].size(), c.rows) << c.first;
    EXPECT_EQ(answer["baseDocumentId"], "d1");
  }
  Book book;
  json::Value stale = proposal();
  // The loop above leaves this member out and is accepted. Once it is present it has to name the
  // current document d1, so an explicit null is refused.
  stale["baseDocumentId"] = nullptr;
  EXPECT_EQ(review(book.snapshot, stale).error().message, "Review the current document.");

  Book unexact(R"({"kind":"scalar","symbolId":"g:k"})", R"({"kind":"pi"})");
  // A value that cannot be calculated with does not make the review fail. The answer comes back
  // with the diagnostic in the preview and an unavailable totality, so the learner can still see
  // what was proposed.
  json::Value answer = *review(unexact.snapshot, proposal(R"("scopeRef":{"scopeId":"g","versionId":"gv1"},"parameters":[{"name":"k","scalarSymbolId":"g:k"}])"));
  EXPECT_EQ(answer["preview"]["diagnostic"]["code"], "exact_value_required");
  EXPECT_EQ(answer["totality"]["outcome"], "unavailable");
}

// Edits arrive with their arguments under a payload member, so this wraps the parsed text in that
// shape before it is handed to prepare.
json::Value edit(std::string_view payload) { return json::Value{{"payload", S(payload)}}; }

TEST(SequenceEdits, AcceptSetStepAndBranch) {
  Book book;
  // The confirmation must be the JSON value true. The text "true" does not count, so the edit
  // stops before anything is prepared.
  EXPECT_EQ(sequences::prepare("accept_sequence", edit(R"({"baseDocumentId":"d1","mappingConfirmed":"true"})"), book.snapshot)
                .error()
                .message,
            "Confirm the sequence's indices, initial values and bindings.");
  // A base document that is not the current one is stale. An unknown edit name, by contrast, gets
  // its own message when the base document is right.
  EXPECT_EQ(sequences::prepare("accept_sequence", edit(R"({"baseDocumentId":null})"), book.snapshot).error().code,
            "stale_document");
  EXPECT_EQ(sequences::prepare("rename_sequence", edit(R"({"baseDocumentId":"d1"})"), book.snapshot).error().message,
            "Unknown sequence edit.");

  json::Value typed = proposal(R"("text":"","baseDocumentId":"d1","mappingConfirmed":true)");
  typed["text"] = "";
  typed["mode"] = "explicit";
  // With an empty text the structured specification supplies the definition. Its first index, last
  // index, name and index letter agree with the proposal's own fields, as the check in
  // RefusalsInOrder demands.
  typed["specification"] = written("a_n = 2 n");
  const Prepared accepted = *sequences::prepare("accept_sequence", json::Value{{"payload", typed}}, book.snapshot);
  ASSERT_EQ(accepted.drafts.size(), 1U);
  EXPECT_EQ(accepted.drafts[0].text, "");
  ASSERT_EQ(accepted.items.size(), 1U);
  EXPECT_EQ(accepted.items[0].authored_text, R"(a_{n}=2\cdot n)");  // the notation of an empty text
  // The item points to its draft through the generated draft version id, so the expected text has
  // to be put together from the result.
  EXPECT_EQ(json::write(accepted.items[0].sources[0]),
            R"({"draftVersionId":")" + accepted.drafts[0].id + R"(","kind":"typed"})");
  // Accepting adds the new item beside the existing one in a new document version whose parent is
  // d1. The prepared change also names d1 as the version it was based on.
  EXPECT_EQ(accepted.document->items.size(), 2U);
  EXPECT_EQ(accepted.document->parent_id, "d1");
  EXPECT_EQ(accepted.base_document_id, "d1");

  // Ends right after the values member on purpose: the cases add their own value and the closing
  // brace.
  const std::string set = R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c1","values":)";
  // Names are case-sensitive, so K does not match the declared k. In the last row q is undeclared
  // too, but the plain number given for k decides the message.
  struct Case {
    const char* values;
    const char* message;
  } refusals[] = {{R"([])", "Supply explicit local parameter values."},
                  {R"({"K":"1"})", "Choose a declared sequence parameter."},
                  {R"({"q":"1","k":0.5})", "The notebook command or stored record is invalid."}};
  for (const Case& c : refusals)
    EXPECT_EQ(sequences::prepare("set_sequence_parameters", edit(set + c.values + "}"), book.snapshot).error().message, c.message)
        << c.values;
  // The item version is right, but the edit names context c2 while the item uses c1. The edit is
  // stale even though it would change no value.
  EXPECT_EQ(sequences::prepare("set_sequence_parameters",
                    edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"contextId":"c2","values":{}})"),
                    book.snapshot)
                .error()
                .code,
            "stale_item");
  // Changing a value makes new versions and leaves the old ones alone: a context whose parent is
  // c1 and an item version whose parent is v1. The document's entry is replaced in its place by
  // the new version.
  const Prepared changed = *sequences::prepare("set_sequence_parameters", edit(set + R"({"k":"5"})" + "}"), book.snapshot);
  ASSERT_EQ(changed.sequence.contexts.size(), 1U);
  EXPECT_EQ(changed.sequence.contexts[0].parent_id, "c1");
  EXPECT_EQ(changed.sequence.contexts[0].parameters[0].binding, Binding(LocalBinding{Rational::from_integer(5)}));
  EXPECT_EQ(changed.items[0].parent_version_id, "v1");
  EXPECT_EQ(changed.document->items[0].version_id, changed.items[0].id);

  // An explanation that is not text is dropped and does not fail the edit. The step keeps the
  // operation as its rule, the arguments it was run with and the id of the evidence prepared
  // beside it.
  const Prepared step = *sequences::prepare(
      "append_working_step",
      edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"operation":"sequence_term","index":2,"explanation":7})"),
      book.snapshot);
  ASSERT_EQ(step.steps.size(), 1U);
  EXPECT_FALSE(step.steps[0].explanation);
  EXPECT_EQ(step.steps[0].relation, "sequenceResult");
  EXPECT_EQ(json::write((*step.steps[0].rule)), R"({"id":"sequence_term","version":1})");
  EXPECT_EQ((*step.steps[0].sequence)["arguments"]["index"], 2);
  EXPECT_EQ(step.evidence[0]["id"], step.steps[0].evidence_ids[0]);
  Book full;
  // Fills the document to its limit of 100 steps. The next edit names an item that does not exist,
  // yet the limit is what it reports, so that check comes before the item is looked up.
  for (int i = 0; i < 100; ++i) full.snapshot.document->working_step_ids.push_back("w" + std::to_string(i));
  EXPECT_EQ(sequences::prepare("append_working_step", edit(R"({"baseDocumentId":"d1","item":{"itemId":"x","versionId":"y"}})"),
                    full.snapshot)
                .error()
                .message,
            "Keep at most 100 active Working steps.");
  // With 99 steps one more fits, which fixes the limit at exactly 100.
  full.snapshot.document->working_step_ids.pop_back();
  EXPECT_EQ(sequences::prepare("append_working_step", edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"operation":"sequence_term","index":2})"),
                               full.snapshot)
                ->document->working_step_ids.size(),
            100U);

  // A branch is a new item that remembers the version it came from, while its context starts
  // afresh without a parent. The original stays in the document, the branch becomes the selected
  // item, and no group is made because k is local.
  const Prepared branched =
      *sequences::prepare("branch_sequence", edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"}})"), book.snapshot);
  ASSERT_EQ(branched.items.size(), 1U);
  EXPECT_NE(branched.items[0].item_id, "i");
  EXPECT_EQ(branched.items[0].parent_version_id, "v1");
  EXPECT_FALSE(branched.sequence.contexts[0].parent_id);
  EXPECT_EQ(branched.document->items.size(), 2U);
  EXPECT_EQ(branched.selected_item_id, branched.items[0].item_id);
  EXPECT_TRUE(branched.connected.scopes.empty());
}

TEST(SequenceEdits, LinkedBranchFollowsTheBranchedGroup) {
  Book linked(R"({"kind":"scalar","symbolId":"g:k"})", R"({"numerator":"3","denominator":"1"})");
  const Prepared branched = *sequences::prepare(
      "branch_sequence", edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"title":"Case two"})"),
      linked.snapshot);
  // The new group has a generated id, so it is found by the version it was branched from and not
  // by its position in the list.
  const auto made = std::find_if(branched.connected.scopes.begin(), branched.connected.scopes.end(),
                                 [](const connected::Scope& s) { return s.branch_of == ScopeRef{"g", "gv1"}; });
  ASSERT_NE(made, branched.connected.scopes.end());
  EXPECT_EQ(made->title, "Case two");
  ASSERT_EQ(branched.sequence.contexts.size(), 1U);
  const SequenceContext& copy = branched.sequence.contexts[0];
  EXPECT_EQ(copy.scalar_scope, made->reference());
  // The binding is rewritten to the symbol of the new group, for example from g:k to the new scope
  // id followed by :k. Left as it was, the copy would name a symbol of the original group while
  // its context refers to the branched one.
  EXPECT_EQ(std::get<ScalarBinding>(copy.parameters[0].binding).symbol_id, made->scope_id + ":k");
  EXPECT_NE(copy.scope_id, "s");
  ASSERT_TRUE(branched.document);
  // The original group stays listed beside its branch, so the original sequence keeps its link.
  EXPECT_EQ(branched.document->algebra_scopes.size(), 2U);
  EXPECT_EQ(branched.document->items.back(), branched.items.back().reference());
  EXPECT_EQ(branched.selected_item_id, branched.items.back().item_id);

  // A title the group branch refuses ends the whole edit.
  EXPECT_FALSE(sequences::prepare("branch_sequence",
                                  edit(R"({"baseDocumentId":"d1","item":{"itemId":"i","versionId":"v1"},"title":"  "})"),
                                  linked.snapshot));
}

TEST(SequencePropagation, FollowsMovedAndRemovedGroups) {
  // Imitates an edit that has already prepared a new document with other group references. The
  // document is copied, so the snapshot stays as it was and propagate can compare the two.
  const auto change_with = [](const Snapshot& before, std::vector<ScopeRef> groups) {
    Prepared change;
    change.document = *before.document;
    change.document->algebra_scopes = std::move(groups);
    return change;
  };
  Book linked(R"({"kind":"scalar","symbolId":"g:k"})", R"({"numerator":"3","denominator":"1"})");

  // The group is still listed at the version the sequence uses, so no new item version is made.
  Prepared same = change_with(linked.snapshot, {ScopeRef{"g", "gv1"}});
  ASSERT_TRUE(propagate(linked.snapshot, same));
  EXPECT_TRUE(same.items.empty());

  Prepared moved = change_with(linked.snapshot, {ScopeRef{"g", "gv2"}, ScopeRef{"g", "gv3"}});
  ASSERT_TRUE(propagate(linked.snapshot, moved));
  ASSERT_EQ(moved.items.size(), 1U);
  EXPECT_EQ(moved.sequence.contexts[0].scalar_scope, (ScopeRef{"g", "gv2"}));
  EXPECT_EQ(moved.sequence.contexts[0].parent_id, "c1");
  // The bindings are left alone when the group moves to a new version. They name symbols such as
  // g:k, whose id contains the group's scope but not its version.
  EXPECT_EQ(moved.sequence.contexts[0].parameters, linked.context().parameters);
  EXPECT_FALSE(moved.items[0].interpretation_diagnostic);
  EXPECT_EQ(moved.document->items[0], moved.items[0].reference());

  // Losing the group does not remove the sequence. It gets a new version that carries a
  // diagnostic, and its context still names gv1, so it remains visible what it was linked to.
  Prepared removed = change_with(linked.snapshot, {});
  ASSERT_TRUE(propagate(linked.snapshot, removed));
  ASSERT_EQ(removed.items.size(), 1U);
  EXPECT_EQ(removed.items[0].interpretation_diagnostic->code, "missing_dependency");
  EXPECT_EQ(removed.items[0].interpretation_diagnostic->message,
            "The sequence's shared group was removed. Review its bindings.");
  EXPECT_EQ(removed.sequence.contexts[0].scalar_scope, (ScopeRef{"g", "gv1"}));

  // Once marked, the sequence keeps its version while the group stays away,
  // and follows the group again (still marked) when a version comes back.
  Book orphan(R"({"kind":"scalar","symbolId":"g:k"})", R"({"numerator":"3","denominator":"1"})");
  // Puts the mark from the removal above onto a stored item, as if that edit had been saved, to
  // see what a later edit does with a sequence already marked.
  orphan.item().interpretation_diagnostic = removed.items[0].interpretation_diagnostic;
  Prepared later = change_with(orphan.snapshot, {});
  ASSERT_TRUE(propagate(orphan.snapshot, later));
  EXPECT_TRUE(later.items.empty());
  // Two versions of the group listed: the first decides, even when the
  // sequence's own version comes later.
  Prepared first = change_with(linked.snapshot, {ScopeRef{"g", "gv2"}, ScopeRef{"g", "gv1"}});
  ASSERT_TRUE(propagate(linked.snapshot, first));
  ASSERT_EQ(first.items.size(), 1U);
  EXPECT_EQ(first.sequence.contexts[0].scalar_scope, (ScopeRef{"g", "gv2"}));
  Prepared back = change_with(orphan.snapshot, {ScopeRef{"g", "gv4"}});
  ASSERT_TRUE(propagate(orphan.snapshot, back));
  ASSERT_EQ(back.items.size(), 1U);
  EXPECT_EQ(back.sequence.contexts[0].scalar_scope, (ScopeRef{"g", "gv4"}));
  EXPECT_EQ(back.items[0].interpretation_diagnostic->code, "missing_dependency");

  // A sequence without a shared group does not depend on the list, so emptying it changes nothing.
  Book plain;
  Prepared untouched = change_with(plain.snapshot, {});
  ASSERT_TRUE(propagate(plain.snapshot, untouched));
  EXPECT_TRUE(untouched.items.empty());

  Book lost(R"({"kind":"scalar","symbolId":"g:k"})", R"({"numerator":"3","denominator":"1"})");
  // The item still names c1, but that record is gone. Propagation passes the failure on and does
  // not skip the item, so the surrounding edit can stop.
  lost.snapshot.sequence.clear();
  Prepared failing = change_with(lost.snapshot, {});
  EXPECT_EQ(propagate(lost.snapshot, failing).error().message, "This sequence's recorded context is unavailable.");

  // A change that carries no document leaves nothing to propagate and succeeds, even for a linked
  // sequence.
  Prepared nothing;
  EXPECT_TRUE(propagate(linked.snapshot, nothing));
}

}  // namespace
}  // namespace lumaro::foundation::sequences
