// The envelope reader, the stored-record readers, receipts and their replay,
// and recognition attempts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/tutor.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/frame/receipts.hpp"
#include "app/store/frame/strokes.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/math/math_context.hpp"
#include "core/json/members.hpp"
#include "app/store/records.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

using testing_support::parse;

// read_mutation takes an object with exactly these four keys, in any order and case-sensitive, or
// an array of exactly four items in a fixed order. It judges shape and types alone, so empty
// identifiers and a null payload still read.
TEST(StoreEnvelope, ReadsExactlyTheFourMembers) {
  // The flag beside each text says whether it should read. The revision must be written as an
  // unsigned 64-bit integer: 18446744073709551615 is the largest and passes, one more is refused,
  // and 1.0 and 1e2 are refused although their values are whole.
  const std::pair<const char*, bool> cases[] = {
      {R"({"commandId":"c","notebookId":"n","expectedRevision":0,"payload":{}})", true},
      {R"({"payload":{},"expectedRevision":0,"notebookId":"n","commandId":"c"})", true},
      {R"({"commandId":"","notebookId":"","expectedRevision":18446744073709551615,"payload":null})", true},
      {R"({"commandId":"c","notebookId":"n","expectedRevision":0,"payload":{},"kind":"x"})", false},
      {R"({"commandId":"c","notebookId":"n","expectedRevision":1.0,"payload":{}})", false},
      {R"({"commandId":"c","notebookId":"n","expectedRevision":1e2,"payload":{}})", false},
      {R"({"commandId":"c","notebookId":"n","expectedRevision":-1,"payload":{}})", false},
      {R"({"commandId":"c","notebookId":"n","expectedRevision":"3","payload":{}})", false},
      {R"({"commandId":"c","notebookId":"n","expectedRevision":18446744073709551616,"payload":{}})", false},
      {R"({"commandId":"c","notebookId":"n","expectedRevision":0})", false},
      {R"({"commandId":1,"notebookId":"n","expectedRevision":0,"payload":{}})", false},
      {R"({"commandId":"c","notebookId":null,"expectedRevision":0,"payload":{}})", false},
      {R"({"CommandId":"c","notebookId":"n","expectedRevision":0,"payload":{}})", false},
      {R"(["c","n",4,{"title":"t"}])", true},
      {R"(["c","n",4])", false},
      {R"(["c","n",4,{},5])", false},
      {R"("c")", false},
      {"null", false},
      {"3", false},
      {"true", false},
  };
  for (const auto& [text, reads] : cases) {
    EXPECT_EQ(read_mutation(parse(text)).has_value(), reads) << text;
  }
  // The unchecked dereference rests on the table above, where an array of this shape is expected
  // to read. Position alone decides the meaning: command, notebook, revision, then payload.
  const Mutation positional = *read_mutation(parse(R"(["c","n",4,{"title":"t"}])"));
  EXPECT_EQ(positional.command_id, "c");
  EXPECT_EQ(positional.notebook_id, "n");
  EXPECT_EQ(positional.expected_revision, 4U);
  EXPECT_EQ(positional.payload, parse(R"({"title":"t"})"));
  // A null payload counts as present and is kept as null, whereas an envelope without the key is
  // refused in the table.
  EXPECT_TRUE(read_mutation(parse(R"({"commandId":"c","notebookId":"n","expectedRevision":0,"payload":null})"))
                  ->payload.is_null());
}

// googletest does not let TEST and TEST_F share a suite name, so the tests that need no database
// stand under StoreRecordSteps instead.
class StoreRecords : public testing_support::StoreFixture {};

TEST_F(StoreRecords, ReadJsonRefusesTrailingTextAndRepeatedKeys) {
  // Blanks around the document are allowed; only other text after it makes the read fail.
  EXPECT_TRUE(read_json<model::SourceRevision>(R"( {"id":"a","parentId":null,"activeStrokeIds":[]} )").has_value());
  // Four different faults: a stray character after the object, a repeated key, no text at all, and
  // an unclosed object. They share one code and message, so a caller cannot tell them apart.
  for (const char* text : {R"({"id":"a","parentId":null,"activeStrokeIds":[]}x)",
                           R"({"id":"a","id":"b","parentId":null,"activeStrokeIds":[]})", "", "{"}) {
    auto read = read_json<model::SourceRevision>(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error().code, "invalid_data");
    EXPECT_EQ(read.error().message, "The notebook command or stored record is invalid.");
  }
  // A plain value keeps the last of repeated keys.
  EXPECT_EQ((*read_json<json::Value>(R"({"a":1,"a":2})"))["a"], 2);
}

TEST_F(StoreRecords, ObjectIsLookedUpWithItsNotebook) {
  const std::string a = create();
  const std::string b = create();
  // Creating a notebook already leaves it with a current source, so this test needs no insert of
  // its own.
  const std::string source = text("SELECT current_source_id FROM notebooks WHERE id=?1", a);
  auto own = v3::object<model::SourceRevision>(db(), Table::Sources, a, source);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->id, source);
  // The first pair asks for a real source through the wrong notebook, the second for an identifier
  // that no row has. Both get the same answer, so the reply does not give away that the record
  // exists elsewhere.
  for (const auto& [notebook, id] : {std::pair<std::string, std::string>{b, source}, {a, "missing"}}) {
    auto read = v3::object<model::SourceRevision>(db(), Table::Sources, notebook, id);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, "not_found");
    EXPECT_EQ(read.error().message, "This record does not belong to the notebook.");
  }
  // The row is still found by its id column, so the failure moves from not_found to invalid_data.
  // The new text is bad twice over: its id is a number, and an x follows the object.
  run("UPDATE sources SET data='{\"id\":1}x' WHERE id=?1", source);
  EXPECT_EQ(v3::object<model::SourceRevision>(db(), Table::Sources, a, source).error().code, "invalid_data");
}

// A page holds at most 100 records, the newest ones, listed oldest first. A cursor names the
// record before which the next page ends, and that record is not repeated.
TEST_F(StoreRecords, PagedHistory) {
  const std::string notebook = create();
  const std::string other = create();
  // The ordinal gives the message its place in the history. Sorted as text, m10 would come before
  // m2 and m99 would be last, so the ends expected below cannot come from identifier order.
  const auto add = [&](std::string_view book, const std::string& id, int ordinal) {
    run("INSERT INTO messages VALUES(?1,?2,NULL,'r',?3,?4)",
        {id, book, R"({"id":")" + id + R"(","role":"user","text":"q","status":"complete"})", ordinal});
  };
  // Exactly 100 messages fill the page with nothing left over, so has_more must come from a real
  // further record and not from the page being full.
  for (int i = 1; i <= 100; ++i) add(notebook, "m" + std::to_string(i), i);
  // This message must not count towards the first notebook's page. It also serves later as a
  // cursor that exists but belongs elsewhere.
  add(other, "theirs", 1);
  auto page = paged<model::TutorMessage>(db(), Table::Messages, notebook, std::nullopt);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->records.size(), 100U);
  EXPECT_FALSE(page->has_more);
  EXPECT_EQ(page->records.front().id, "m1");

  // One message over the limit pushes out the oldest: the page now runs from m2 to m101, and m1 is
  // left for the page before m2.
  add(notebook, "m101", 101);
  page = paged<model::TutorMessage>(db(), Table::Messages, notebook, std::nullopt);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->records.front().id, "m2");
  EXPECT_EQ(page->records.back().id, "m101");
  EXPECT_TRUE(page->has_more);
  auto older = paged<model::TutorMessage>(db(), Table::Messages, notebook, std::string("m2"));
  ASSERT_TRUE(older.has_value());
  ASSERT_EQ(older->records.size(), 1U);
  EXPECT_EQ(older->records.front().id, "m1");
  EXPECT_FALSE(older->has_more);

  // A cursor from another notebook and one that names nothing are both refused with an error,
  // rather than answered with an empty page or the newest one.
  for (const char* cursor : {"theirs", "nothing"}) {
    auto refused = paged<model::TutorMessage>(db(), Table::Messages, notebook, std::string(cursor));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "invalid_request");
    EXPECT_EQ(refused.error().message, "The history page is unavailable.");
  }
  // all_data has no page limit: it returns the 101 messages of this notebook, oldest first, and
  // leaves out the other notebook's.
  auto all = all_data<model::TutorMessage>(db(), Table::Messages, notebook);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), 101U);
  EXPECT_EQ(all->front().id, "m1");
}

// The set sized for a few identifiers and then given many, so that it grows
// while every identifier stays findable and none is taken twice.
TEST(StoreRecordSteps, IdSetHoldsEachIdentifierOnceAndGrows) {
  // The empty string goes in as an ordinary identifier, which makes 201 in total. A set that
  // marked its unused places with an empty string would fail here.
  std::vector<std::string> ids{""};
  for (int i = 0; i < 200; ++i) ids.push_back("stroke-" + std::to_string(i));
  IdSet set(3);
  for (const std::string& id : ids) EXPECT_TRUE(set.insert(id)) << id;
  // This second pass starts only once the set has finished growing, so it catches an identifier
  // lost while entries were moved. The repeated insert must answer false, as insert reports
  // whether the identifier was new.
  for (const std::string& id : ids) {
    EXPECT_TRUE(set.contains(id)) << id;
    EXPECT_FALSE(set.insert(id)) << id;
  }
  // A default string_view has a null data pointer and length zero. It must compare equal to the
  // empty string already held, so nothing is added.
  EXPECT_FALSE(set.insert(std::string_view()));
  // Near misses: one past the last number used (199), a bare prefix of the held identifiers, and a
  // held one with a trailing blank.
  for (const char* absent : {"stroke-200", "stroke-", "stroke-1 "}) EXPECT_FALSE(set.contains(absent)) << absent;
  // A set sized for nothing must still answer a lookup, and must not take an unused place for the
  // empty identifier.
  EXPECT_FALSE(IdSet(0).contains(""));
}

TEST(StoreRecordSteps, StrokesNotHeldBeforeAndCutOffs) {
  // The result is the first list without what the second holds, in the first list's order.
  EXPECT_EQ(not_held({"a", "b", "c"}, {"b"}), (std::vector<std::string>{"a", "c"}));
  // An older receipt's "_strokeCutoff" is read as a whole number within 64
  // signed bits.
  const auto stroke_cutoff = [](const json::Value& value) { return json::int64_of(&value); };
  EXPECT_EQ(stroke_cutoff(parse("12")), 12);
  EXPECT_EQ(stroke_cutoff(parse("-3")), -3);
  EXPECT_FALSE(stroke_cutoff(parse("1.0")).has_value());
  // This is 2 to the 63rd, one more than a signed 64-bit number can hold; it gives no value rather
  // than wrapping round to a negative cutoff.
  EXPECT_FALSE(stroke_cutoff(parse("9223372036854775808")).has_value());
  EXPECT_FALSE(stroke_cutoff(parse(R"("1")")).has_value());
}

TEST(StoreRecordSteps, PreparationCandidateParameterAndExportRows) {
  const model::InputOrigin ink = model::InputOrigin::Ink{"src", std::string("from-ink"), false};
  const model::InputOrigin bare_ink = model::InputOrigin::Ink{"src", std::nullopt, false};
  const model::InputOrigin typed = model::InputOrigin::Typed{};
  // A string candidateId in the payload wins over the one in the ink origin. A number there, or a
  // payload that is not an object, counts as not given, so the ink's own candidate is used;
  // without that, and for typed input, there is none.
  EXPECT_EQ(v3::preparation_candidate(parse(R"({"candidateId":"given"})"), ink), "given");
  EXPECT_EQ(v3::preparation_candidate(parse(R"({"candidateId":7})"), ink), "from-ink");
  EXPECT_EQ(v3::preparation_candidate(parse("null"), ink), "from-ink");
  EXPECT_FALSE(v3::preparation_candidate(parse("{}"), bare_ink).has_value());
  EXPECT_FALSE(v3::preparation_candidate(parse("{}"), typed).has_value());

  v3::MathContext context;
  // With no current revision the parameter falls back to one, so callers need no check of their
  // own; once a revision is set, its value is used.
  EXPECT_EQ(context.parameter(), Rational::one());
  model::MathRevision revision;
  revision.parameter = *Rational::make("3", "4");
  context.current = revision;
  EXPECT_EQ(context.parameter(), revision.parameter);

  EXPECT_EQ(*v3::origin_export_row("m1", R"({"kind":"typed"})"),
            parse(R"({"mathRevisionId":"m1","origin":{"kind":"typed"}})"));
  // A result without an evaluation still has the evaluation key, set to null, so the exported rows
  // keep the same shape.
  EXPECT_EQ(*v3::result_export_row("m1", R"({"r":1})", std::nullopt),
            parse(R"({"evaluation":null,"mathRevisionId":"m1","result":{"r":1}})"));
  EXPECT_EQ(*v3::result_export_row("m1", R"({"r":1})", std::string(R"({"e":2.0})")),
            parse(R"({"evaluation":{"e":2.0},"mathRevisionId":"m1","result":{"r":1}})"));
  // Stored text that does not parse, whether the origin or the optional evaluation, fails the
  // whole row instead of being exported as null.
  EXPECT_EQ(v3::origin_export_row("m1", "{").error().code, "invalid_data");
  EXPECT_EQ(v3::result_export_row("m1", "{}", std::string("x")).error().code, "invalid_data");
}

// ---- receipts ----------------------------------------------------------------

TEST(StoreReceipts, CompactReplacesRecordsByReferences) {
  // The input has gaps on purpose: a page entry without a thumbnail, pages without a review, a
  // stroke without an identifier and a question draft without one. Each must turn into a null
  // reference.
  const json::Value full = parse(R"({
    "kind":"notebookMutation","commandId":"c",
    "changes":{
      "pages":{"collectionId":"col","entries":[{"pageId":"p","original":{"id":"a1","sha256":"x"},"preview":{"id":"a2"}}],
               "retainedBytes":3},
      "source":{"revision":{"id":"s2","parentId":"s1","activeStrokeIds":["k"]},"addedStrokes":[{"id":"k"},{"x":1}],
                "candidate":null,"recognition":{}},
      "paperExtent":{"width":300.0,"height":280.0},
      "draft":{"id":"d2","text":"x"},
      "questionDraft":{"text":"q"},
      "mathematics":{"revision":{"id":"m"},"result":{"kind":"r"},"evaluation":null,"origin":null,"computationDiagnostic":null},
      "editing":{"headActionId":null}
    }})");
  auto receipt = v3::compact(full);
  ASSERT_TRUE(receipt.has_value());
  // Records shrink to identifiers, while small parts such as paperExtent and editing are copied
  // whole. The stroke without an id keeps its place as null, giving ["k",null]. The mathematics
  // result is reduced to the flag _hasResult, and its evaluation is dropped.
  EXPECT_EQ(*receipt, parse(R"({
    "_receiptVersion":2,"kind":"notebookMutation","commandId":"c",
    "changes":{
      "pages":{"collectionId":"col","entries":[{"pageId":"p","original":{"_assetId":"a1"},"preview":{"_assetId":"a2"},
               "thumbnail":{"_assetId":null}}],"retainedBytes":3,"review":{"_reviewId":null}},
      "source":{"_sourceId":"s2","_strokeIds":["k",null],"candidate":null,"recognition":{}},
      "paperExtent":{"width":300.0,"height":280.0},
      "draft":{"_versionId":"d2"},
      "questionDraft":{"_versionId":null},
      "mathematics":{"_mathId":"m","_hasResult":true,"origin":null,"computationDiagnostic":null},
      "editing":{"headActionId":null}
    }})"));
  // Admissions keep their change set one level down.
  auto admitted = v3::compact(parse(R"({"requestId":"r","admission":{"changes":{"draft":{"id":"d"}}}})"));
  EXPECT_EQ(*admitted, parse(R"({"_receiptVersion":2,"requestId":"r","admission":{"changes":{"draft":{"_versionId":"d"}}}})"));
  // A source change without addedStrokes is refused, whereas a stroke without an id is let through
  // as null.
  auto patchless = v3::compact(parse(R"({"changes":{"source":{"revision":{"id":"s"}}}})"));
  ASSERT_FALSE(patchless.has_value());
  EXPECT_EQ(patchless.error().message, "Missing stroke patch.");
  // A change set that is not an object passes through untouched, and a version number already in
  // the answer is overwritten with 2.
  EXPECT_EQ(*v3::compact(parse(R"({"changes":3,"_receiptVersion":7})")), parse(R"({"changes":3,"_receiptVersion":2})"));
}

// The text stored is the compact form's, byte for byte, and the answer is
// handed back as it came, the document projection it lends included; so is
// an answer the compact form refuses.
TEST(StoreReceipts, CompactTextIsTheCompactFormsTextAndLeavesTheAnswer) {
  // The answers cover a document projection at the top level, one inside an admission, a null
  // document, a null projection, no projection, changes that are not an object, and no changes at
  // all.
  const char* answers[] = {
      R"({"kind":"notebookMutation","changes":{"mathDocument":{"document":{"id":"doc","items":[{"itemId":"i"}]},
          "items":[{"versionId":"v"}]},"draft":{"id":"d"},"editing":{"headActionId":"h"}},"notebook":{"revision":2}})",
      R"({"requestId":"r","admission":{"changes":{"mathDocument":{"document":null},"draft":{"id":"d"}}}})",
      R"({"changes":{"mathDocument":null,"questionDraft":{"id":"q"}}})",
      R"({"changes":{"draft":{"id":"d"}}})",
      R"({"changes":3})",
      R"({"answer":[1,2.0]})",
  };
  for (const char* text : answers) {
    SCOPED_TRACE(text);
    json::Value answer = parse(text);
    const app::Result<std::string> written = v3::compact_text(answer);
    ASSERT_TRUE(written.has_value());
    // The expected text comes from a fresh parse, not from the answer just used, so damage done to
    // that answer cannot affect both sides and go unnoticed.
    EXPECT_EQ(*written, json::write(*v3::compact(parse(text))));
    EXPECT_EQ(answer, parse(text));
  }
  // The projection stands beside a source without its strokes, so the failure comes while there is
  // a document to give back; the error path has to restore it too.
  const char* refused = R"({"changes":{"mathDocument":{"document":{"id":"doc"}},"source":{"revision":{"id":"s"}}}})";
  json::Value answer = parse(refused);
  const app::Result<std::string> written = v3::compact_text(answer);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "Missing stroke patch.");
  EXPECT_EQ(answer, parse(refused));
}

class StoreReplay : public testing_support::StoreFixture {
 protected:
  // A command row stored as an older build or another command left it.
  void stored(const std::string& id, const std::string& notebook, const json::Value& args, std::string_view result) {
    // The hash covers the command kind and its arguments. It is made with the same kind "k" that
    // replay below passes, as a different hash would be answered as a conflict.
    run("INSERT INTO commands VALUES(?1,?2,?3,?4)", {id, notebook, *hash("k", args), std::string(result)});
  }
  // There are three outcomes: an error, success without a value when the command was never stored,
  // and success with the answer. That is why the tests dereference twice.
  app::Result<std::optional<json::Value>> replay(const json::Value& args) { return store().replay("k", args); }
};

TEST_F(StoreReplay, StoredAnswersWithoutAReceiptVersion) {
  const std::string notebook = create();
  run("INSERT INTO strokes VALUES(?1,'s1','{\"id\":\"s1\"}')", notebook);
  run("INSERT INTO strokes VALUES(?1,'s2','{\"id\":\"s2\"}')", notebook);
  const auto args = [](const char* id) { return parse(std::string(R"({"commandId":")") + id + R"("})"); };
  stored("plain", notebook, args("plain"), R"({"answer":[1,2.0]})");
  // A cutoff of 1 brings back only the first of the two strokes inserted above, and 0 brings back
  // an empty list. The cutoff key itself is taken out of the answer.
  stored("cut", notebook, args("cut"), R"({"_strokeCutoff":1,"x":true})");
  stored("none", notebook, args("none"), R"({"_strokeCutoff":0})");
  // 1.5 is not a whole number, so the key is removed but no strokes list is added, which leaves an
  // empty object.
  stored("fraction", notebook, args("fraction"), R"({"_strokeCutoff":1.5})");
  // A receipt version other than 2 is not expanded: the answer comes back as stored, with its
  // version and references still in it.
  stored("v3", notebook, args("v3"), R"({"_receiptVersion":3,"changes":{"draft":{"_versionId":"d"}}})");
  EXPECT_EQ(**replay(args("plain")), parse(R"({"answer":[1,2.0]})"));
  EXPECT_EQ(**replay(args("cut")), parse(R"({"x":true,"strokes":[{"id":"s1"}]})"));
  EXPECT_EQ(**replay(args("none")), parse(R"({"strokes":[]})"));
  EXPECT_EQ(**replay(args("fraction")), json::Value::object());
  EXPECT_EQ(**replay(args("v3")), parse(R"({"_receiptVersion":3,"changes":{"draft":{"_versionId":"d"}}})"));
  EXPECT_FALSE(replay(args("unknown"))->has_value());
}

TEST_F(StoreReplay, ReceiptsExpandFromTheirTables) {
  const std::string notebook = create();
  const std::string draft = text("SELECT draft_id FROM current_drafts WHERE notebook_id=?1", notebook);
  const auto args = [](const char* id) { return parse(std::string(R"({"commandId":")") + id + R"("})"); };
  stored("pages", notebook, args("pages"),
         R"({"_receiptVersion":2,"changes":{"pages":{"entries":[{"original":{"_assetId":null}}],"review":{"_reviewId":null}}}})");
  // With no revision to look up, result and evaluation are null even though _hasResult is true.
  stored("math", notebook, args("math"),
         R"({"_receiptVersion":2,"changes":{"mathematics":{"_mathId":null,"_hasResult":true,"origin":null}}})");
  stored("draft", notebook, args("draft"),
         std::string(R"({"_receiptVersion":2,"changes":{"draft":{"_versionId":")") + draft + R"("}}})");
  // From here each row breaks in one way: a draft reference that is a number, a source without an
  // identifier, a stroke identifier that is a number, a well-formed reference to no row, and text
  // that is not JSON.
  stored("bad-draft", notebook, args("bad-draft"), R"({"_receiptVersion":2,"changes":{"draft":{"_versionId":4}}})");
  stored("bad-source", notebook, args("bad-source"),
         R"({"_receiptVersion":2,"changes":{"source":{"_sourceId":null,"_strokeIds":[]}}})");
  stored("bad-strokes", notebook, args("bad-strokes"),
         R"({"_receiptVersion":2,"changes":{"source":{"_sourceId":"s","_strokeIds":[3]}}})");
  stored("gone", notebook, args("gone"), R"({"_receiptVersion":2,"changes":{"draft":{"_versionId":"gone"}}})");
  stored("broken", notebook, args("broken"), "{");

  // Expanding removes _receiptVersion. Null asset and review references have nothing to look up
  // and stay as they are.
  EXPECT_EQ(**replay(args("pages")),
            parse(R"({"changes":{"pages":{"entries":[{"original":{"_assetId":null}}],"review":{"_reviewId":null}}}})"));
  EXPECT_EQ(**replay(args("math")),
            parse(R"({"changes":{"mathematics":{"revision":null,"result":null,"evaluation":null,"origin":null}}})"));
  EXPECT_EQ((**replay(args("draft")))["changes"]["draft"]["id"], draft);
  // A kept revision is read back; without a cached result (or with none
  // recorded) result and evaluation are null.
  run("INSERT INTO mathematics VALUES('m1',?1,?2,1)",
      {notebook, R"({"id":"m1","parentId":null,"candidateId":null,"expression":"x","acceptedInput":null,"inputProfile":null,"evaluationArgument":null,"parameter":{"numerator":"1","denominator":"1"},"domain":"real","reason":"accept_expression"})"});
  // The flag only says that a result existed when the receipt was written. With true, the lookup
  // finds no cached result here and yields null, the same as with false, instead of failing the
  // replay.
  for (const char* has_result : {"false", "true"}) {
    const std::string id = std::string("math-") + has_result;
    stored(id, notebook, args(id.c_str()),
           std::string(R"({"_receiptVersion":2,"changes":{"mathematics":{"_mathId":"m1","_hasResult":)") + has_result +
               R"(,"origin":null}}})");
    const json::Value mathematics = (**replay(args(id.c_str())))["changes"]["mathematics"];
    EXPECT_EQ(mathematics["revision"]["id"], "m1");
    EXPECT_EQ(mathematics["revision"]["expression"], "x");
    EXPECT_TRUE(mathematics["result"].is_null());
    EXPECT_TRUE(mathematics["evaluation"].is_null());
    EXPECT_FALSE(mathematics.contains("_mathId"));
  }
  const std::pair<const char*, std::pair<const char*, const char*>> failures[] = {
      {"bad-draft", {"invalid_request", "Invalid draft receipt."}},
      {"bad-source", {"invalid_request", "Invalid source receipt."}},
      {"bad-strokes", {"invalid_data", "The notebook command or stored record is invalid."}},
      {"gone", {"not_found", "This record does not belong to the notebook."}},
      {"broken", {"invalid_data", "The notebook command or stored record is invalid."}},
  };
  for (const auto& [id, failure] : failures) {
    auto replayed = replay(args(id));
    ASSERT_FALSE(replayed.has_value()) << id;
    EXPECT_EQ(replayed.error().code, failure.first) << id;
    EXPECT_EQ(replayed.error().message, failure.second) << id;
  }
  // The command identifier and arguments match a stored row, but the kind differs, so the hash
  // does too. Reusing an identifier for another command is an error, not a replay.
  auto conflict = store().replay("other", args("draft"));
  ASSERT_FALSE(conflict.has_value());
  EXPECT_EQ(conflict.error().code, "command_conflict");
}

// ---- recognition attempts ------------------------------------------------------

TEST_F(StoreRecords, RecognitionAttempts) {
  const std::string notebook = create();
  const std::string source = text("SELECT current_source_id FROM notebooks WHERE id=?1", notebook);
  // A source that was never attempted is a success without a value, kept apart from a failed read.
  auto none = recognition_attempt(db(), notebook, source);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  // Two attempts at one source, the later one failed. The lookup must answer r2 and not prefer r1
  // for having completed.
  run("INSERT INTO requests VALUES('r1',?1,'recognition',?2,NULL,NULL,'complete',NULL)", {notebook, source});
  run("INSERT INTO requests VALUES('r2',?1,'recognition',?2,NULL,NULL,'failed',?3)",
      {notebook, source, R"({"error":{"code":"provider_error","message":"The reader failed."}})"});
  auto latest = recognition_attempt(db(), notebook, source);
  ASSERT_TRUE(latest.has_value() && latest->has_value());
  EXPECT_EQ((*latest)->request_id, "r2");
  EXPECT_EQ((*latest)->status, model::RecognitionStatus::Failed);
  ASSERT_TRUE((*latest)->error.has_value());
  EXPECT_EQ((*latest)->error->code, "provider_error");
  // Nothing pending.
  EXPECT_FALSE(recognition_attempt(db(), notebook, std::nullopt)->has_value());

  // Without a source the lookup wants a pending attempt of the notebook, so it found nothing
  // before this row. An error of null in the metadata reads as no error.
  run("INSERT INTO requests VALUES('r3',?1,'recognition',?2,NULL,NULL,'pending','{\"error\":null}')", {notebook, source});
  auto pending = recognition_attempt(db(), notebook, std::nullopt);
  ASSERT_TRUE(pending.has_value() && pending->has_value());
  EXPECT_EQ((*pending)->request_id, "r3");
  EXPECT_FALSE((*pending)->error.has_value());

  // As the newest attempt for the source, r4 is the one read. A status outside the known ones is
  // an error and is not skipped in favour of an older attempt.
  run("INSERT INTO requests VALUES('r4',?1,'recognition',?2,NULL,NULL,'weird',NULL)", {notebook, source});
  EXPECT_EQ(recognition_attempt(db(), notebook, source).error().code, "invalid_data");
  // The status is made valid again so that the unreadable metadata is the only fault left to cause
  // the refusal.
  run("UPDATE requests SET status='complete',metadata='{' WHERE id='r4'");
  EXPECT_EQ(recognition_attempt(db(), notebook, source).error().code, "invalid_data");
}

}  // namespace
}  // namespace lumaro::store
