// The pattern every topic foundation shares: recognising items and reading
// their family, the gate and context checks, fingerprints of canonical JSON,
// page cursors, the final budget check, the response bound, JSON Pointers,
// and the sources an accepted item of each topic takes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/digest/digest.hpp"
#include "app/foundation/batch.hpp"
#include "app/foundation/counting/review.hpp"
#include "app/foundation/integers/review.hpp"
#include "app/foundation/probability/review.hpp"
#include "app/foundation/topic/topic.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::topic {
namespace {

// Feeds the shared topic helpers small JSON documents and compares error codes, messages and
// canonical text exactly. J turns a literal into a value; a literal that does not parse is
// reported, and the test goes on with a default value. Most helpers take a topic such as
// counting() first, and several tests pass the same input under two topics to fix where the
// answers differ. Views and cursors belong together: a view document is hashed to a fingerprint,
// stamp_cursor writes a fingerprint into the next cursor, and paged_request compares it. The last
// test runs three topics' source_refs through one table over a common snapshot.
json::Value J(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// The family is pasted in as raw JSON text, so 1 and 1.0, or an extra member, reach the parser as
// written. It must therefore be valid JSON itself.
Item with_family(std::string_view family) {
  Item item;
  item.meaning = J(std::string(R"({"family":)") + std::string(family) + R"(,"payload":{"p":1}})");
  return item;
}

// A family with the right id but another version still belongs to the topic, so the reader can
// answer family_unavailable for it instead of the item passing as something else.
TEST(TopicPattern, RecognisingLooksAtTheIdButReadingNeedsTheExactFamily) {
  const Item v1 = with_family(R"({"id":"counting-investigation-v1","version":1})");
  const Item v2 = with_family(R"({"id":"counting-investigation-v1","version":2})");
  // Equal in value to version 1 but not an integer; the exact comparison has to tell the two
  // apart.
  const Item floating = with_family(R"({"id":"counting-investigation-v1","version":1.0})");
  const Item extra = with_family(R"({"id":"counting-investigation-v1","version":1,"x":0})");
  for (const Item* item : {&v1, &v2, &floating, &extra}) EXPECT_TRUE(recognises(counting(), *item));
  EXPECT_FALSE(recognises(probability(), v1));
  // A default Item has no meaning at all, and recognising it must answer false, not fail.
  EXPECT_FALSE(recognises(counting(), Item{}));

  EXPECT_EQ(json::write(*payload(counting(), v1)), R"({"p":1})");
  for (const Item* item : {&v2, &floating, &extra}) {
    auto read = payload(counting(), *item);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, "family_unavailable");
    EXPECT_EQ(read.error().message, "This counting needs a compatible family reader.");
  }
  // Missing meaning is a different refusal from an incompatible family: the learner is asked to
  // review the meaning, in the topic's own words.
  EXPECT_EQ(payload(sequences(), Item{}).error().message, "Review the sequence's meaning.");
  // Member order does not count in a profile, since version stands before id here, but the number
  // type does, as the next check shows with 1.0.
  EXPECT_TRUE(profile_matches(integers(), J(R"({"version":1,"id":"integer-number-theory-v1"})")));
  EXPECT_FALSE(profile_matches(counting(), J(R"({"id":"finite-counting-v1","version":1.0})")));
}

// Carries just the three members that locate compares, so the template can be tested without
// building whole contexts.
struct Held {
  std::string id, notebook_id, scope_id;
};

TEST(TopicPattern, TheContextMustMatchIdNotebookAndScope) {
  Item item;
  item.notebook_id = "n";
  item.scope_id = "s";
  item.context_version_id = "c";
  // Two near misses stand before the match: the first has another scope, the second another
  // notebook. A search by id alone would stop at index 0.
  const std::vector<Held> contexts = {{"c", "n", "other"}, {"c", "m", "s"}, {"c", "n", "s"}};
  auto found = locate<Held>(counting(), std::span<const Held>(contexts), item);
  ASSERT_TRUE(found);
  // Comparing addresses shows that locate hands back the caller's own element and not a copy, so
  // the pointer is good only as long as the vector is left as it is.
  EXPECT_EQ(*found, &contexts[2]);
  const std::vector<Held> foreign = {{"c", "n", "other"}};
  EXPECT_EQ(locate<Held>(counting(), std::span<const Held>(foreign), item).error().message,
            "The recorded Counting context is unavailable.");
  // An item that records no context id gets a refusal, even though the list holds a context of its
  // notebook and scope.
  item.context_version_id.reset();
  EXPECT_FALSE(locate<Held>(counting(), std::span<const Held>(contexts), item));
}

TEST(TopicPattern, GateAndContextIdChecks) {
  Item item;
  item.interpretation_diagnostic = model::AppError("missing_dependency", "removed");
  // Counting lets an item through whose dependency is missing, while sequences passes the same
  // diagnostic on as the error. Any change to gate has to keep this difference.
  EXPECT_TRUE(gate(counting(), item));
  EXPECT_EQ(gate(sequences(), item).error().code, "missing_dependency");
  // The exemption hangs on the code missing_dependency; with another code counting refuses too,
  // and the diagnostic's message comes through unchanged.
  item.interpretation_diagnostic = model::AppError("invalid_request", "other");
  EXPECT_EQ(gate(counting(), item).error().message, "other");

  EXPECT_TRUE(context_id(counting(), J("{}"), "c"));
  EXPECT_TRUE(context_id(counting(), J(R"({"contextId":"c"})"), "c"));
  // An explicit null is not the same as leaving contextId out: it is refused just like another id
  // or a number.
  for (const char* wrong : {R"({"contextId":null})", R"({"contextId":"d"})", R"({"contextId":1})"})
    EXPECT_EQ(context_id(counting(), J(wrong), "c").error().message,
              "The requested context differs from this immutable item.");
  // Sequences accepts a contextId that differs from the recorded one, so the comparison must stay
  // a matter of topic.
  EXPECT_TRUE(context_id(sequences(), J(R"({"contextId":"d"})"), "c"));
}

TEST(TopicPattern, FingerprintsHashTheCanonicalTextWhateverTheMemberOrder) {
  // Members are out of order at both levels here. Canonical text sorts them, but the array keeps
  // its order, because there order carries meaning.
  const json::Value a = J(R"({"b":{"y":1,"x":[1,"é"]},"a":null})");
  const json::Value b = J(R"({"a":null,"b":{"x":[1,"é"],"y":1}})");
  EXPECT_EQ(fingerprint(a), fingerprint(b));
  // Hashing a literal pins the canonical form itself: no spaces, sorted members, and é as plain
  // UTF-8 and not as an escape. A change to the writer would alter the fingerprints and fail here.
  EXPECT_EQ(fingerprint(a), digest::sha256_hex(R"({"a":null,"b":{"x":[1,"é"],"y":1}})"));
  // SHA-256 gives 32 bytes, written as two hex digits each.
  EXPECT_EQ(fingerprint(a).size(), 64u);

  const json::Value context = J(R"({"id":"c1"})");
  const ItemRef item{"i", "v1"};
  const json::Value payload = J(R"({"nodeId":"d","offset":"5","count":3,"requestId":"r"})");
  // Of this payload only nodeId reaches the document. The offset, count and requestId are left
  // out, and the absent prefix is written as null, so that each page of one view gets the same
  // fingerprint.
  const json::Value document = item_view_document(context, item, payload, "counting_outcomes");
  EXPECT_EQ(json::write(document),
            R"({"context":{"id":"c1"},"item":{"itemId":"i","versionId":"v1"},"nodeId":"d","operation":"counting_outcomes","prefix":null,"version":1})");
  const std::string base = fingerprint(document);
  // Offset and count are not part of a view; everything that defines it is.
  EXPECT_EQ(base, fingerprint(item_view_document(context, item, J(R"({"nodeId":"d"})"), "counting_outcomes")));
  // From here on each comparison changes one thing against base: the context, the item's version,
  // the node, the prefix, then the operation.
  EXPECT_NE(base, fingerprint(item_view_document(J(R"({"id":"c2"})"), item, payload, "counting_outcomes")));
  EXPECT_NE(base, fingerprint(item_view_document(context, ItemRef{"i", "v2"}, payload, "counting_outcomes")));
  EXPECT_NE(base, fingerprint(item_view_document(context, item, J(R"({"nodeId":"e"})"), "counting_outcomes")));
  // An empty prefix is a different view from an absent one, because the document holds [] in one
  // case and null in the other.
  EXPECT_NE(base, fingerprint(item_view_document(context, item, J(R"({"nodeId":"d","prefix":[]})"), "counting_outcomes")));
  EXPECT_NE(base, fingerprint(item_view_document(context, item, payload, "counting_tree")));

  // The request view does keep count, unlike the item view, and drops only offset and requestId.
  // Two requests with different counts therefore have different fingerprints.
  EXPECT_EQ(json::write(request_view_document(context, payload)),
            R"({"context":{"id":"c1"},"request":{"count":3,"nodeId":"d"},"version":1})");
}

TEST(TopicPattern, CursorsBelongToOneView) {
  // Any text serves as a fingerprint here, since paged_request is given the expected one and only
  // compares.
  const std::string print(64, 'a');
  // No cursor, or a null one: the payload as it is.
  EXPECT_EQ(json::write(*paged_request(counting(), J(R"({"offset":"4"})"), print)), R"({"offset":"4"})");
  EXPECT_EQ(json::write(*paged_request(counting(), J(R"({"cursor":null,"offset":"4"})"), print)),
            R"({"cursor":null,"offset":"4"})");
  // The cursor's offset replaces the payload's, and an absent one is null.
  const json::Value taken = *paged_request(
      counting(), J(R"({"offset":"4","cursor":{"fingerprint":")" + print + R"(","offset":"9"}})"), print);
  EXPECT_EQ(taken["offset"], "9");
  // The payload's 7 must not survive: a cursor without an offset gives null. Falling back to 7
  // would mix the position of one request with the cursor of another.
  EXPECT_TRUE(
      (*paged_request(counting(), J(R"({"offset":7,"cursor":{"fingerprint":")" + print + R"("}})"), print))["offset"]
          .is_null());
  // A missing fingerprint, one of the wrong type, one of another view and a cursor that is no
  // object all get the same refusal, so malformed cursors need no message of their own.
  for (const std::string& foreign :
       {std::string(R"({"cursor":{"offset":"1"}})"), std::string(R"({"cursor":{"fingerprint":1}})"),
        std::string(R"({"cursor":{"fingerprint":")") + std::string(64, 'b') + R"("}})",
        std::string(R"({"cursor":"x"})")}) {
    auto refused = paged_request(counting(), J(foreign), print);
    ASSERT_FALSE(refused) << foreign;
    EXPECT_EQ(refused.error().message, "This cursor belongs to another captured counting view.");
  }

  json::Value result = J(R"({"nextCursor":{"offset":"5"}})");
  // Stamping changes the result in place and leaves the offset beside the new fingerprint, which
  // is the shape paged_request accepts on the next call.
  stamp_cursor(result, print);
  EXPECT_EQ(result["nextCursor"]["fingerprint"], print);
  // A null nextCursor marks the last page and must stay null; a fingerprint written there would
  // turn it into a cursor.
  json::Value last = J(R"({"nextCursor":null})");
  stamp_cursor(last, print);
  EXPECT_TRUE(last["nextCursor"].is_null());
}

TEST(TopicPattern, AFinishedBudgetRefusesCompleteResultsButNotPartialPages) {
  algebra::Budget spent = algebra::Budget::default_();
  // Setting the cancel flag is enough to make the final check see a finished budget; no work has
  // to be charged.
  spent.cancel->store(true);
  EXPECT_TRUE(final_check(counting(), J(R"({"status":"partial"})"), spent));
  // Probability also finds its partial status one level down, under total.
  EXPECT_TRUE(final_check(probability(), J(R"({"total":{"status":"partial"}})"), spent));
  EXPECT_EQ(final_check(counting(), J(R"({"status":"exact"})"), spent).error().code, "canceled");
  // Integers get no exemption for partial results, so the same status that passes for counting is
  // refused here.
  EXPECT_EQ(final_check(integers(), J(R"({"status":"partial"})"), spent).error().code, "canceled");
  // The flag set above is still true, so this passes only if every default budget has a flag of
  // its own.
  algebra::Budget fresh = algebra::Budget::default_();
  EXPECT_TRUE(final_check(counting(), J("{}"), fresh));
}

TEST(TopicPattern, ResponsesAreBoundedAtTheLimitInclusive) {
  // {"a":"..."} is 8 bytes around its text.
  const json::Value fits{{"a", std::string(MAX_RESULT_BYTES - 8, 'x')}};
  // Confirms the arithmetic before it is relied on: six bytes stand before the text and two after
  // it. If the writer's format changed, this would fail first.
  ASSERT_EQ(json::write(fits).size(), MAX_RESULT_BYTES);
  EXPECT_TRUE(bounded(counting(), fits));
  // One more character makes the response a single byte too long, the smallest case that must be
  // refused.
  const json::Value over{{"a", std::string(MAX_RESULT_BYTES - 7, 'x')}};
  auto refused = bounded(counting(), over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "result_limit");
  EXPECT_EQ(refused.error().message, "The counting result exceeds 256 KiB. Choose a smaller window.");
}

// With the inputs' text length given, the limit falls where it falls for the
// whole response measured at once, and the inputs end up in the response.
TEST(TopicPattern, ResponsesWithInputsOfKnownLengthAreBoundedAlike) {
  // Room 0 makes the whole response one byte too long, and room 1 makes it exactly
  // MAX_RESULT_BYTES, so the two rounds stand on either side of the limit.
  for (const std::size_t room : {std::size_t{0}, std::size_t{1}}) {
    // {"a":"...","inputs":…} is 18 bytes around the text and the inputs.
    const json::Value inputs{{"b", std::string(1000, 'y')}};
    // The inputs take 1008 bytes, 1000 of text and 8 around it. This measured length is what lets
    // bounded_with_inputs decide without writing them again, so it has to match their canonical
    // text.
    const std::size_t inputs_size = json::write(inputs).size();
    json::Value response{{"a", std::string(MAX_RESULT_BYTES - 18 - inputs_size + 1 - room, 'x')}};
    json::Value whole = response;
    whole["inputs"] = inputs;
    const bool expected = json::write(whole).size() <= MAX_RESULT_BYTES;
    // Guards the test itself: without it, wrong arithmetic could put both rounds on the same side
    // of the limit.
    EXPECT_EQ(expected, room == 1);
    app::Status checked = bounded_with_inputs(counting(), response, inputs, inputs_size);
    EXPECT_EQ(static_cast<bool>(checked), expected);
    EXPECT_EQ(static_cast<bool>(bounded(counting(), whole)), expected);
    if (!checked) {
      EXPECT_EQ(checked.error().code, "result_limit");
    }
    // Holds in both rounds, so the inputs are added to the response even when it is refused.
    EXPECT_EQ(response, whole);
  }
}

TEST(TopicPattern, JsonPointers) {
  const json::Value doc = J(R"({"a":{"b":[10,20]},"":1,"x/y":2,"m~n":3})");
  // The empty pointer names the whole document, and the address shows that no copy is made.
  EXPECT_EQ(pointer(doc, ""), &doc);
  EXPECT_EQ(*pointer(doc, "/a/b/1"), 20);
  // A lone slash is not the root but the member whose key is the empty string.
  EXPECT_EQ(*pointer(doc, "/"), 1);
  EXPECT_EQ(*pointer(doc, "/x~1y"), 2);
  EXPECT_EQ(*pointer(doc, "/m~0n"), 3);
  // In turn: no leading slash, an index past the end, an index with a leading zero, the position
  // after the last element, an absent member, a step into a number, and an unknown escape. Each
  // gives a null pointer.
  for (const char* missing : {"a", "/a/b/2", "/a/b/01", "/a/b/-", "/q", "/a/b/1/c", "/m~2n"})
    EXPECT_EQ(pointer(doc, missing), nullptr) << missing;
}

TEST(TopicPattern, QuestionsSelectAnInputOrAResultValue) {
  const json::Value model = J(R"({"notation":"N","values":{"k":{"status":"exact","value":"2"}}})");
  const json::Value payload = J(R"({"item":{"itemId":"i","versionId":"v"}})");
  json::Value ran;
  // Stands in for the topic's operation: it keeps the request it was given in ran, so the test can
  // inspect it, and answers with a fixed count.
  const auto run = [&](const json::Value& request) -> app::Result<json::Value> {
    ran = request;
    return J(R"({"result":{"count":{"value":"12"}}})");
  };
  // With no selection the answer is built from the model alone. Members the model lacks, here
  // inputs and specification, appear as null and are not left out.
  const json::Value plain = *question(counting(), model, payload, std::nullopt, run);
  EXPECT_EQ(json::write(plain),
            R"({"inputs":null,"interpretationState":"accepted-counting","notation":"N","specification":null,"values":{"k":{"status":"exact","value":"2"}}})");

  EXPECT_EQ((*question(counting(), model, payload, J(R"({"kind":"parameter","parameterId":"k"})"), run))["selectedResult"]["value"], "2");
  EXPECT_EQ(question(counting(), model, payload, J(R"({"kind":"parameter","parameterId":"z"})"), run).error().message,
            "Choose an input of this item.");
  // A selection without parameterId is told apart from one naming an unknown input, which gets the
  // message checked above.
  EXPECT_EQ(question(counting(), model, payload, J(R"({"kind":"parameter"})"), run).error().message, "Choose an input.");

  // The operation runs on the payload's item, and the path is then resolved inside its result:
  // /count/value leads to 12. The outer "result" member of the answer is taken off first, so paths
  // do not start with it.
  const json::Value picked =
      *question(counting(), model, payload, J(R"({"arguments":{"operation":"x"},"resultPath":"/count/value"})"), run);
  EXPECT_EQ(picked["selectedResult"], "12");
  EXPECT_EQ(ran["item"]["itemId"], "i");
  EXPECT_EQ(picked["operationResult"]["count"]["value"], "12");
  EXPECT_EQ(picked["selection"]["resultPath"], "/count/value");
  // Without a resultPath the whole result is selected.
  EXPECT_EQ((*question(counting(), model, payload, J(R"({"arguments":{}})"), run))["selectedResult"],
            J(R"({"count":{"value":"12"}})"));
  EXPECT_EQ(question(counting(), model, payload, J(R"({"arguments":{},"resultPath":"count"})"), run).error().message,
            "Choose a value within the selected result.");
  // Arguments are joined with the captured payload for the run, so one naming contextId could
  // point the question at another context. It is refused instead.
  EXPECT_EQ(question(counting(), model, payload, J(R"({"arguments":{"contextId":"c"}})"), run).error().message,
            "A selection cannot replace its captured target.");
  EXPECT_EQ(question(counting(), model, payload, J(R"({"arguments":[]})"), run).error().message,
            "Supply the selected operation arguments.");
  // The slash and the q's make exactly MAX_RESULT_PATH_BYTES. Such a path passes the length check
  // and fails only because it names nothing, while one more q gets the length message, so the
  // limit is inclusive.
  const std::string path_at_limit = "/" + std::string(MAX_RESULT_PATH_BYTES - 1, 'q');
  EXPECT_EQ(question(counting(), model, payload, json::Value{{"arguments", json::Value::object()}, {"resultPath", path_at_limit}}, run)
                .error()
                .message,
            "Choose a value within the selected result.");
  EXPECT_EQ(question(counting(), model, payload,
                     json::Value{{"arguments", json::Value::object()}, {"resultPath", path_at_limit + "q"}}, run)
                .error()
                .message,
            "The selected result path is too long.");
}

// Each topic's first rules differ: counting and probability keep the sources
// of the item replaced whatever else the payload says, and each has its own
// members that give no sources (probability also "sourceData"); an integer's
// copied value has no sources even when it replaces an item that has some,
// and integers have no source models or guide cases.
TEST(TopicPattern, AcceptedItemsTakeTheirSourcesByEachTopicsRules) {
  using Sources = app::Result<std::vector<json::Value>> (*)(const Snapshot&, const json::Value&, const Item*, Prepared&);
  const Sources counting_refs = &foundation::counting::source_refs;
  const Sources probability_refs = &foundation::probability::source_refs;
  const Sources integer_refs = &foundation::integers::review::source_refs;
  // All cases share this snapshot. Its draft id "d" is what baseDraftId is compared with, so "old"
  // in the table means the reading has changed since.
  Snapshot snapshot;
  snapshot.notebook_id = "n";
  snapshot.draft.id = "d";
  Batch batch;
  // The second item's sources are no array and contribute nothing, and page 2 occurs twice. The
  // merged list is page 1, page 2, ink 3, in order of first appearance.
  batch.items = {J(R"({"sources":[{"kind":"page","id":1},{"kind":"page","id":2}]})"), J(R"({"sources":"none"})"),
                 J(R"({"sources":[{"kind":"page","id":2},{"kind":"ink","id":3}]})")};
  Item replaced;
  replaced.sources = {J(R"({"kind":"ink","id":9})")};

  // What each topic answers: "replaced", "none", "typed" (one new typed draft),
  // "batch" (the reading's sources, each once) or a refusal's message.
  struct Case {
    std::string_view payload;
    bool replacing;
    bool with_batch;
    std::string_view counting, probability, integers;
  };
  // Several rows fix the order of the rules. Replacing an item comes before the draft check, since
  // a stale draft id still gives "replaced". The stale id comes before the missing batch, as the
  // last row shows for counting and integers. A fromDraft that is the string "true" does not count
  // as true, so that row gives a typed draft.
  const std::vector<Case> cases = {
      {R"({"text":"t"})", false, false, "typed", "typed", "typed"},
      {R"({"text":"t"})", true, false, "replaced", "replaced", "replaced"},
      {R"({"sourceValue":{"item":1}})", false, false, "none", "none", "none"},
      {R"({"sourceValue":{"item":1}})", true, false, "replaced", "replaced", "none"},
      {R"({"sourceValue":null,"text":"t"})", false, false, "typed", "typed", "typed"},
      {R"({"sourceModel":{"item":1}})", false, false, "none", "none", "typed"},
      {R"({"sourceData":{"item":1}})", false, false, "typed", "none", "typed"},
      {R"({"guideCase":{"id":1}})", false, false, "none", "none", "typed"},
      {R"({"fromDraft":true,"baseDraftId":"old"})", false, true, "The original reading changed. Review it again.",
       "The original reading changed. Review it again.", "The original reading changed. Review it again."},
      {R"({"fromDraft":true,"baseDraftId":"old"})", true, false, "replaced", "replaced", "replaced"},
      {R"({"fromDraft":true,"baseDraftId":"d"})", false, false, "Prepare the source reading.",
       "Prepare the source reading.", "Prepare the source reading."},
      {R"({"fromDraft":true,"baseDraftId":"d"})", false, true, "batch", "batch", "batch"},
      {R"({"fromDraft":"true","baseDraftId":"d"})", false, true, "typed", "typed", "typed"},
      {R"({"sourceData":{"item":1},"fromDraft":true,"baseDraftId":"old"})", false, false,
       "The original reading changed. Review it again.", "none", "The original reading changed. Review it again."},
  };
  const auto answer = [&](Sources refs, const Case& c) -> std::string {
    // The batch is set or cleared for every case, since one left from an earlier row would hide
    // the refusal that asks to prepare the reading.
    if (c.with_batch) snapshot.batch = batch;
    else snapshot.batch.reset();
    // Starts empty for each call, so any draft found afterwards was made by this one.
    Prepared prepared;
    const app::Result<std::vector<json::Value>> got =
        refs(snapshot, J(c.payload), c.replacing ? &replaced : nullptr, prepared);
    if (!got) return got.error().message;
    if (got->empty()) return prepared.drafts.empty() ? "none" : "drafts without sources";
    // A typed answer needs exactly one draft and one source, and the source must name that draft's
    // id. The draft's text is compared too: "t" when the payload has a text, otherwise empty.
    if (prepared.drafts.size() == 1 && got->size() == 1 &&
        json::write((*got)[0]) == R"({"draftVersionId":")" + prepared.drafts[0].id + R"(","kind":"typed"})")
      return prepared.drafts[0].text == (c.payload.find("\"text\"") != std::string_view::npos ? "t" : "")
                 ? "typed"
                 : "typed with another text";
    if (!prepared.drafts.empty()) return "a draft beside other sources";
    if (json::write(json::Value(*got)) == json::write(json::Value(replaced.sources))) return "replaced";
    if (json::write(json::Value(*got)) == R"([{"id":1,"kind":"page"},{"id":2,"kind":"page"},{"id":3,"kind":"ink"}])")
      return "batch";
    // Anything unexpected is returned as its JSON, so a failing comparison prints the actual
    // sources.
    return json::write(json::Value(*got));
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(counting_refs, c), c.counting) << "counting " << c.payload << (c.replacing ? " replacing" : "");
    EXPECT_EQ(answer(probability_refs, c), c.probability)
        << "probability " << c.payload << (c.replacing ? " replacing" : "");
    EXPECT_EQ(answer(integer_refs, c), c.integers) << "integers " << c.payload << (c.replacing ? " replacing" : "");
  }
}

}  // namespace
}  // namespace lumaro::foundation::topic
