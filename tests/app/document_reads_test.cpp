// Reading the mathematical document back: pages of items and steps and their
// cursors, item summaries cut by characters, whether a line and the steps it
// rests on are current, records of another notebook, the projection's list
// and topic parts, and the view commands (a dropped save leaves the revision,
// the math view forgets lines that left the document).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/foundation/context.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/step.hpp"
#include "app/store/document/document_reads.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/math_document.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/store/document/projection_steps.hpp"
#include "app/store/records.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

using lumaro::foundation::Context;
using lumaro::foundation::Document;
using lumaro::foundation::Item;
using lumaro::foundation::ItemRef;
using lumaro::foundation::Step;
using testing_support::expect_failure;
using testing_support::parse;

// Shared ground for the tests: two notebooks and helpers that store records straight through
// foundation::insert instead of through page commands. That lets a test list steps or items that
// were never stored, or keep several versions of one line. put_item yields a reference,
// put_document lists such references together with step ids, and read() or got() then asks the
// store for the answer a page would receive.
class DocumentReads : public testing_support::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    notebook = create("Reads");
    other = create("Another");
  }

  // Note the argument order: the version comes first and the line's own id second, while ItemRef
  // holds them the other way round. Several versions may share one item_id, as "a0" and "a1" do
  // for "a". The scope is derived from the item id, so the line "k0" gets "scope-k0". A null book
  // means the main notebook.
  ItemRef put_item(std::string_view version, std::string_view item_id, std::string text = "x + 1 = 2",
                   std::optional<json::Value> meaning = std::nullopt, const std::string* book = nullptr) {
    Item item;
    item.id = version;
    item.notebook_id = book ? *book : notebook;
    item.item_id = item_id;
    item.authored_text = std::move(text);
    item.scope_id = "scope-" + std::string(item_id);
    item.meaning = std::move(meaning);
    item.created_at = "2026-01-01T00:00:00.000Z";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void
    // and this helper returns the reference.
    EXPECT_TRUE(foundation::insert(db(), item.notebook_id, item.id, item).has_value());
    return item.reference();
  }

  // Stores the step record alone. The step bears on whether a line is current once a document
  // names its id among the working steps; until then it can still be read by its id. Nothing here
  // requires the premises or the evidence to exist, which the tests on missing and foreign records
  // use.
  void put_step(std::string_view id, std::vector<ItemRef> premises, json::Value conclusion,
                std::optional<json::Value> logic = std::nullopt, std::optional<json::Value> algebra = std::nullopt,
                std::vector<std::string> evidence = {}) {
    Step step;
    step.id = id;
    step.notebook_id = notebook;
    step.premises = std::move(premises);
    step.conclusion = std::move(conclusion);
    step.context_version_id = "ctx";
    step.relation = "equivalent";
    step.logic = std::move(logic);
    step.algebra = std::move(algebra);
    step.evidence_ids = std::move(evidence);
    EXPECT_TRUE(foundation::insert(db(), notebook, step.id, step).has_value());
  }

  // Stores a document version and, unless told otherwise, makes it current.
  Document put_document(std::string_view id, std::vector<ItemRef> items, std::vector<std::string> steps = {},
                        bool current = true) {
    Document document;
    document.id = id;
    document.notebook_id = notebook;
    document.items = std::move(items);
    document.working_step_ids = std::move(steps);
    EXPECT_TRUE(foundation::insert(db(), notebook, document.id, document).has_value());
    // With current set to false the earlier selection stays in force, so a test can list one
    // document by its id while step and item reads keep judging against another.
    if (current) {
      EXPECT_TRUE(foundation::select(db(), notebook, std::string(id)).has_value());
    }
    return document;
  }

  // The items "i0".."i<count-1>" (versions "v0"..), each stored once.
  std::vector<ItemRef> items(std::size_t count) {
    // Builds references in ItemRef order, item id before version id, and inserts just the lines
    // not made yet. In one test items(60) stores i0 to i59, a later items(80) adds i60 to i79, and
    // items(50) after that stores nothing and returns references to the first fifty.
    std::vector<ItemRef> refs;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      if (i < made_)
        refs.push_back({"i" + n, "v" + n});
      else
        refs.push_back(put_item("v" + n, "i" + n));
    }
    // Taking the larger count keeps a shorter request from lowering the mark; otherwise the next
    // longer request would insert version ids that are stored already.
    made_ = std::max(made_, count);
    return refs;
  }

  // Fills in the main notebook unless the arguments name one, so a test can pass another
  // notebook's id. A test about a missing notebookId has to call foundation_read itself.
  app::Result<json::Value> read(std::string_view name, json::Value args) {
    if (!args.contains("notebookId")) args["notebookId"] = notebook;
    return store().foundation_read(name, args);
  }

  // For reads that should succeed. A failure is recorded with the error's code and message, and a
  // null value comes back, so the test runs on instead of dereferencing an empty result.
  json::Value got(std::string_view name, json::Value args) {
    app::Result<json::Value> answer = read(name, std::move(args));
    EXPECT_TRUE(answer.has_value()) << name << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }

  std::string notebook;
  std::string other;

 private:
  // Starts at zero in each test, since gtest builds a new fixture object for each one.
  std::size_t made_ = 0;
};

// "cursor" as the page sends it (JSON text), against lists of several lengths.
TEST_F(DocumentReads, PagesOfFiftyFromACursorOfAtMostOneHundred) {
  // One line more than three full pages, so the page that starts at cursor 100 is full and still
  // has a line after it.
  const std::vector<ItemRef> all = items(151);
  struct Case {
    std::size_t length;
    std::string cursor;  // JSON text, or "" for none
    std::string expect;  // "<count> <first item> next <nextCursor>", or the failure
  };
  // The limit of 100 applies to non-negative whole numbers, and the largest unsigned 64-bit value
  // checks that the comparison does not wrap. A negative, fractional, exponent, text, null or
  // boolean cursor counts as none and gives the first page. Fifty lines end with a null next
  // cursor and fifty-one give 50. A cursor at or past the end, such as 51 or 100 in a list of 51,
  // is an empty page and not a failure.
  const std::vector<Case> cases = {
      {151, "", "50 i0 next 50"},
      {151, "0", "50 i0 next 50"},
      {151, "50", "50 i50 next 100"},
      {151, "100", "50 i100 next 150"},
      {151, "101", "invalid_request: Invalid metadata page."},
      {151, "18446744073709551615", "invalid_request: Invalid metadata page."},
      {151, "-1", "50 i0 next 50"},
      {151, "2.5", "50 i0 next 50"},
      {151, "1e1", "50 i0 next 50"},
      {151, "\"10\"", "50 i0 next 50"},
      {151, "null", "50 i0 next 50"},
      {151, "true", "50 i0 next 50"},
      {50, "0", "50 i0 next null"},
      {51, "0", "50 i0 next 50"},
      {51, "50", "1 i50 next null"},
      {51, "51", "0 - next null"},
      {51, "100", "0 - next null"},
      {0, "0", "0 - next null"},
  };
  for (std::size_t at = 0; at < cases.size(); ++at) {
    const Case& c = cases[at];
    const std::string id = "doc-" + std::to_string(at);
    // Each case gets its own document made of the first c.length lines. None is made current, as
    // the listing names its document by id.
    put_document(id, std::vector<ItemRef>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.length)), {}, false);
    json::Value args = {{"documentId", id}};
    // Parsing the text keeps the JSON type of the cursor, so that 10 in quotes arrives as a string
    // and 2.5 as a real number.
    if (!c.cursor.empty()) args["cursor"] = parse(c.cursor);
    const app::Result<json::Value> page = read("list_math_items", args);
    // Within the loop this string hides the helper got(). The request goes through read() because
    // a refusal is one of the expected answers and is written into the same string.
    std::string got;
    if (!page) {
      got = page.error().code + ": " + page.error().message;
    } else {
      const json::Value& listed = (*page)["items"];
      // Folds a page into one line of text for comparison. The last line of a list of 51 gives "1
      // i50 next null", and the dash stands in for the first id when the page is empty.
      got = std::to_string(listed.size()) + " " + (listed.empty() ? "-" : listed[0]["itemId"].get<std::string>()) +
            " next " + json::write((*page)["nextCursor"]);
      EXPECT_EQ((*page)["documentId"], id);
    }
    EXPECT_EQ(got, c.expect) << "length " << c.length << " cursor " << c.cursor;
  }
}

// Fifty-one steps are one more than a page holds, so the second page has the single step s50, the
// last one made. The document needs just one line, since these steps neither rest on a line nor
// conclude one.
TEST_F(DocumentReads, StepPagesFollowTheSameCursor) {
  const std::vector<ItemRef> refs = items(1);
  std::vector<std::string> steps;
  for (int i = 0; i < 51; ++i) {
    steps.push_back("s" + std::to_string(i));
    put_step(steps.back(), {}, {{"value", i}});
  }
  put_document("doc", refs, steps);
  const json::Value first = got("list_working_steps", {{"documentId", "doc"}});
  ASSERT_EQ(first["items"].size(), 50U);
  EXPECT_EQ(first["nextCursor"], 50);
  const json::Value second = got("list_working_steps", {{"documentId", "doc"}, {"cursor", 50}});
  ASSERT_EQ(second["items"].size(), 1U);
  // The listed conclusion is the bare 50, taken out of {"value":50}. With no premises and no
  // algebra part there is nothing that could be out of date, so premisesCurrent is true.
  EXPECT_EQ(second["items"][0],
            parse(R"({"conclusion":50,"id":"s50","premises":[],"premisesCurrent":true,"relation":"equivalent"})"));
  EXPECT_TRUE(second["nextCursor"].is_null());
  // Cursor 101 is refused here although the list ends at 51, whereas cursor 100 on a list of 51
  // lines gives an empty page: the limit does not depend on the length of the list.
  expect_failure(read("list_working_steps", {{"documentId", "doc"}, {"cursor", 101}}), "invalid_request",
                 "Invalid metadata page.");
}

TEST_F(DocumentReads, SummariesCountCharactersNotBytes) {
  std::string two_byte;
  // In UTF-8 this letter takes two bytes, so the text is 200 characters but 400 bytes long. A cut
  // counted in bytes would keep half as many characters as one counted in characters.
  for (int i = 0; i < 200; ++i) two_byte += "é";
  std::string mixed = "ab";
  for (int i = 0; i < 200; ++i) mixed += "€";  // three bytes each
  const json::Value function = parse(R"({"family":{"id":"scalar-v1","version":3},"payload":{"kind":"functionSpec","domain":{"kind":"real"}}})");
  struct Case {
    std::string name;
    std::string text;
    std::optional<json::Value> meaning;
    std::string expect;  // the summary without authoredText, itemId, scopeId, versionId
  };
  // The kind is taken from the payload when it is text, even empty text, and falls back to "text"
  // when the meaning is absent or the kind is a number. The domain is passed on for a functionSpec
  // alone: the equation has one as well, yet its functionDomain is null. A missing family becomes
  // null, and any other value is handed on as it stands.
  const std::vector<Case> cases = {
      {"no meaning", "x", std::nullopt, R"({"contextVersionId":null,"family":null,"functionDomain":null,"kind":"text"})"},
      {"function with a domain", "f(x)=x", function,
       R"({"contextVersionId":null,"family":{"id":"scalar-v1","version":3},"functionDomain":{"kind":"real"},"kind":"functionSpec"})"},
      {"function without a domain", "f(x)=x", parse(R"({"family":1,"payload":{"kind":"functionSpec"}})"),
       R"({"contextVersionId":null,"family":1,"functionDomain":null,"kind":"functionSpec"})"},
      {"a domain of another kind", "x", parse(R"({"family":1,"payload":{"kind":"equation","domain":"real"}})"),
       R"({"contextVersionId":null,"family":1,"functionDomain":null,"kind":"equation"})"},
      {"an empty kind", "x", parse(R"({"payload":{"kind":""}})"),
       R"({"contextVersionId":null,"family":null,"functionDomain":null,"kind":""})"},
      {"a kind that is no text", "x", parse(R"({"family":null,"payload":{"kind":7}})"),
       R"({"contextVersionId":null,"family":null,"functionDomain":null,"kind":"text"})"},
  };
  std::vector<ItemRef> refs;
  // The table's lines go in first, so item i of the page belongs to case i, and the two long texts
  // follow at cases.size() and cases.size() + 1.
  for (std::size_t i = 0; i < cases.size(); ++i)
    refs.push_back(put_item("m" + std::to_string(i), "k" + std::to_string(i), cases[i].text, cases[i].meaning));
  refs.push_back(put_item("long", "long", two_byte));
  refs.push_back(put_item("mixed", "mixed", mixed));
  put_document("doc", refs);
  const json::Value page = got("list_math_items", {{"documentId", "doc"}});
  ASSERT_EQ(page["items"].size(), cases.size() + 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    json::Value summary = page["items"][i];
    EXPECT_EQ(summary["authoredText"], cases[i].text) << cases[i].name;
    EXPECT_EQ(summary["itemId"], "k" + std::to_string(i));
    EXPECT_EQ(summary["scopeId"], "scope-k" + std::to_string(i));
    EXPECT_EQ(summary["versionId"], "m" + std::to_string(i));
    // These four members differ from case to case and were checked above. What remains is compared
    // as a whole, so an extra or missing member in the summary would show.
    for (const char* key : {"authoredText", "itemId", "scopeId", "versionId"}) summary.erase(key);
    EXPECT_EQ(json::write(summary), cases[i].expect) << cases[i].name;
  }
  const std::string cut = page["items"][cases.size()]["authoredText"];
  // The cut keeps 160 characters, here 160 times two bytes, which is 320.
  EXPECT_EQ(cut.size(), 320U);
  EXPECT_EQ(cut, two_byte.substr(0, 320));
  const std::string mixed_cut = page["items"][cases.size() + 1]["authoredText"];
  // The two plain letters take one byte each, leaving 158 of the 160 characters for the three-byte
  // sign: 2 + 474 = 476 bytes, with no character split.
  EXPECT_EQ(mixed_cut, mixed.substr(0, 2 + 158 * 3));
  // The item read carries the whole text.
  EXPECT_EQ(got("read_math_item", {{"versionId", "long"}})["item"]["authoredText"], two_byte);
}

// An item version is current while its document lists it, it waits for no
// source review and the premises of each step concluding it are current too.
TEST_F(DocumentReads, CurrencyFollowsPremisesThroughTheDocument) {
  const ItemRef a = put_item("a1", "a");
  // An older version of the line "a". It is stored but not listed in the current document, which
  // makes a step resting on it stale although a newer version of the same line is there.
  const ItemRef a_old = put_item("a0", "a");
  const ItemRef b = put_item("b1", "b");
  const ItemRef c = put_item("c1", "c");
  const ItemRef d = put_item("d1", "d");
  // Built by hand because put_item cannot set a diagnostic. The code source_review_required is
  // what makes this listed line, and whatever rests on it, not current.
  Item reviewed;
  reviewed.id = "r1";
  reviewed.notebook_id = notebook;
  reviewed.item_id = "r";
  reviewed.authored_text = "y";
  reviewed.scope_id = "s";
  reviewed.interpretation_diagnostic = model::AppError("source_review_required", "Review the sources.");
  ASSERT_TRUE(foundation::insert(db(), notebook, reviewed.id, reviewed).has_value());
  const ItemRef r = reviewed.reference();
  const ItemRef e = put_item("e1", "e");
  const ItemRef f = put_item("f1", "f");
  const ItemRef g = put_item("g1", "g");

  // A conclusion that refers to an item has exactly this shape, the two ids and nothing more. It
  // is what ties a step to the line it concludes.
  const auto concludes = [](const ItemRef& ref) {
    return json::Value{{"ref", {{"itemId", ref.item_id}, {"versionId", ref.version_id}}}};
  };
  put_step("b-from-a", {a}, concludes(b));
  put_step("c-from-old-a", {a_old}, concludes(c));
  put_step("d-from-r", {r}, concludes(d));
  // A judgement of f asks about g, which asks about f again. It has to end there, and the answer
  // for both lines is false.
  put_step("f-from-g", {g}, concludes(f));  // f and g rest on each other
  put_step("g-from-f", {f}, concludes(g));
  // A conclusion "ref" with one more member is not the item's reference.
  put_step("e-from-old-a", {a_old}, json::Value{{"ref", {{"itemId", "e"}, {"versionId", "e1"}, {"note", 1}}}});
  put_document("doc", {a, b, c, d, r, e, f, g},
               {"b-from-a", "c-from-old-a", "d-from-r", "f-from-g", "g-from-f", "e-from-old-a"});

  // Traced: b1 rests on a1, which is listed and which no step concludes, so both are current. c1
  // is listed but rests on a0, which is not. d1 rests on r1, which waits for its review. e1 stays
  // current because the step with the extra "note" does not count as concluding it.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a1", true}, {"a0", false}, {"b1", true}, {"c1", false}, {"d1", false},
      {"r1", false}, {"e1", true}, {"f1", false}, {"g1", false},
  };
  for (const auto& [version, current] : cases)
    EXPECT_EQ(got("read_math_item", {{"versionId", version}})["dependenciesCurrent"], current) << version;

  // Steps: judged against the current document in the step read.
  EXPECT_EQ(got("read_working_step", {{"stepId", "b-from-a"}})["premisesCurrent"], true);
  EXPECT_EQ(got("read_working_step", {{"stepId", "c-from-old-a"}})["premisesCurrent"], false);
  EXPECT_EQ(got("read_working_step", {{"stepId", "d-from-r"}})["premisesCurrent"], false);

  // The list judges against the document it lists: an older version that
  // still listed a0 finds c's premise current.
  put_document("old", {a_old, c}, {"c-from-old-a"}, false);
  EXPECT_EQ(got("list_working_steps", {{"documentId", "old"}})["items"][0]["premisesCurrent"], true);
  // Steps come back in the order the document lists them, so index 1 is c-from-old-a, the same
  // step that was current in the older document.
  EXPECT_EQ(got("list_working_steps", {{"documentId", "doc"}})["items"][1]["premisesCurrent"], false);
}

// A long chain of lines, each resting on the one before, with a branch that
// rests on a line waiting for its review: every read of one version and the
// list of steps (many judgements in one pass) agree with the chain; a step of
// the document that cannot be read is the answer once a walk reaches it.
TEST_F(DocumentReads, CurrencyAlongLongChainsAndSharedPremises) {
  constexpr std::size_t kLines = 300;
  const std::vector<ItemRef> lines = items(kLines);
  Item reviewed;
  reviewed.id = "r1";
  reviewed.notebook_id = notebook;
  reviewed.item_id = "r";
  reviewed.authored_text = "y";
  reviewed.scope_id = "s";
  reviewed.interpretation_diagnostic = model::AppError("source_review_required", "Review the sources.");
  ASSERT_TRUE(foundation::insert(db(), notebook, reviewed.id, reviewed).has_value());
  const auto concludes = [](const ItemRef& ref) {
    return json::Value{{"ref", {{"itemId", ref.item_id}, {"versionId", ref.version_id}}}};
  };
  // Line n rests on line n - 1 and on line 0 (a premise shared by every step);
  // line 200 also rests on the line waiting for review.
  std::vector<std::string> steps;
  for (std::size_t n = 1; n < kLines; ++n) {
    steps.push_back("s" + std::to_string(n));
    std::vector<ItemRef> premises{lines[n - 1], lines[0]};
    if (n == 200) premises.push_back(reviewed.reference());
    put_step(steps.back(), premises, concludes(lines[n]));
  }
  std::vector<ItemRef> listed = lines;
  listed.push_back(reviewed.reference());
  put_document("chain", listed, steps);

  for (std::size_t n : {0, 1, 150, 199, 200, 201, 299})
    EXPECT_EQ(got("read_math_item", {{"versionId", "v" + std::to_string(n)}})["dependenciesCurrent"], n < 200) << n;
  // Cursor 0 covers the steps s1 to s50 and cursor 100, the highest one accepted, covers s101 to
  // s150. The lines they conclude all lie below 200, so these steps have current premises.
  for (std::uint64_t cursor : {0, 100}) {
    const json::Value page = got("list_working_steps", {{"documentId", "chain"}, {"cursor", cursor}});
    for (std::size_t at = 0; at < page["items"].size(); ++at) {
      const std::size_t n = cursor + at + 1;  // step sn concludes line n
      EXPECT_EQ(page["items"][at]["premisesCurrent"], n < 200) << n;
    }
  }

  // A step id the document lists but the store does not hold.
  put_step("early", {lines[0]}, concludes(lines[1]));
  put_document("broken", lines, {"early", "missing", "s1"});
  const app::Result<json::Value> reached = read("read_math_item", {{"versionId", "v1"}});
  ASSERT_FALSE(reached.has_value());
  // Compared with the code a direct read of the missing step gives, so the failure of the walk has
  // to be the failure of that step and not a new one.
  EXPECT_EQ(reached.error().code, read("read_working_step", {{"stepId", "missing"}}).error().code);
  // This document leaves the reviewed line out. That alone makes the answer false, and the missing
  // step does not turn it into a failure.
  EXPECT_EQ(got("read_math_item", {{"versionId", "r1"}})["dependenciesCurrent"], false);  // not listed
}

// The reads of a notebook carry what they judged from one current document
// version to the next while the next only adds lines and steps: every answer
// is the one a fresh judgement of that version gives, also once an added step
// concludes a line judged before, closes a cycle or cannot be read, and once a
// version leaves a line out.
TEST_F(DocumentReads, CurrencyCarriedFromVersionToVersion) {
  const std::vector<ItemRef> lines = items(7);
  Item reviewed;
  reviewed.id = "r1";
  reviewed.notebook_id = notebook;
  reviewed.item_id = "r";
  reviewed.authored_text = "y";
  reviewed.scope_id = "s";
  reviewed.interpretation_diagnostic = model::AppError("source_review_required", "Review the sources.");
  ASSERT_TRUE(foundation::insert(db(), notebook, reviewed.id, reviewed).has_value());
  const ItemRef r = reviewed.reference();
  const auto concludes = [](const ItemRef& ref) {
    return json::Value{{"ref", {{"itemId", ref.item_id}, {"versionId", ref.version_id}}}};
  };
  // Each version is checked for all eight references, also those it does not list, so an answer
  // kept for a line that has since left would be noticed.
  std::vector<ItemRef> every = lines;
  every.push_back(r);

  int made = 0;
  std::size_t judged = 0;
  std::size_t refused = 0;
  // Stores the next version, makes it current and compares the store's answers with fresh ones. It
  // must run right after the version before it, since the order of the reads is what is being
  // tested. An ASSERT inside ends this lambda and not the whole test.
  const auto version = [&](const std::vector<ItemRef>& listed, const std::vector<std::string>& steps) {
    const Document document = put_document("doc" + std::to_string(made++), listed, steps);
    // The reference answer: it judges against the document just built and starts with an empty
    // visiting set on each call, so nothing from an earlier judgement can enter it.
    const auto fresh = [&](const ItemRef& ref) {
      std::unordered_set<std::string> visiting;
      return foundation::dependencies_current(db(), notebook, document, ref, visiting);
    };
    for (const ItemRef& ref : every) {
      const app::Result<bool> expected = fresh(ref);
      const app::Result<json::Value> answer = read("read_math_item", {{"versionId", ref.version_id}});
      // Whether there is an answer at all is settled first, because the value or the error is
      // taken from both results afterwards.
      ASSERT_EQ(answer.has_value(), expected.has_value()) << document.id << " " << ref.version_id;
      if (expected) {
        EXPECT_EQ((*answer)["dependenciesCurrent"], *expected) << document.id << " " << ref.version_id;
        // Counts the lines found current, not all the answers; a plain false adds nothing to
        // either counter.
        judged += *expected ? 1 : 0;
      } else {
        EXPECT_EQ(answer.error().code, expected.error().code) << document.id << " " << ref.version_id;
        ++refused;
      }
    }
    for (const std::string& id : steps) {
      // There is no record under this id to load the premises from.
      if (id == "missing") continue;
      const app::Result<Step> step = v3::object<Step>(db(), Table::MathSteps, notebook, id);
      ASSERT_TRUE(step.has_value()) << id;
      // A premise whose judgement fails counts here as not current, which is how the step read
      // answers. The item read passes the failure on instead.
      const bool expected = std::all_of(step->premises.begin(), step->premises.end(), [&](const ItemRef& premise) {
        const app::Result<bool> current = fresh(premise);
        return current && *current;
      });
      EXPECT_EQ(got("read_working_step", {{"stepId", id}})["premisesCurrent"], expected) << document.id << " " << id;
    }
  };

  // Line n rests on line n - 1, each line given and then its step recorded.
  std::vector<ItemRef> listed{lines[0]};
  std::vector<std::string> steps;
  version(listed, steps);
  // Two versions for each line: first the line without a step, current because nothing concludes
  // it, then the same list with the step that derives it from the line before. The second is the
  // case where a step arrives for a line that was already judged.
  for (std::size_t n = 1; n < 6; ++n) {
    listed.push_back(lines[n]);
    version(listed, steps);
    steps.push_back("s" + std::to_string(n));
    put_step(steps.back(), {lines[n - 1]}, concludes(lines[n]));
    version(listed, steps);
  }
  // A later step concludes line 1, judged current before, from the line
  // waiting for review: lines 1 to 5 are no longer current.
  listed.push_back(r);
  steps.push_back("late");
  put_step("late", {r}, concludes(lines[1]));
  version(listed, steps);
  // Line 0 from line 5 closes a cycle through every line.
  steps.push_back("loop");
  put_step("loop", {lines[5]}, concludes(lines[0]));
  version(listed, steps);
  // Line 2 leaves the document, with the steps after the first three.
  version({lines[0], lines[1], lines[3], lines[4], lines[5], lines[6]}, {"s1", "s2", "s3"});
  // A step that cannot be read, then a version without it.
  std::vector<ItemRef> again(lines.begin(), lines.begin() + 4);
  version(again, {"s1", "s2", "s3"});
  version(again, {"s1", "s2", "s3", "missing"});
  // The same lines and steps as before the unreadable one. A failure kept from the previous
  // version would show here as a refused read.
  version(again, {"s1", "s2", "s3"});
  again.push_back(lines[4]);
  put_step("s4-again", {lines[3]}, concludes(lines[4]));
  version(again, {"s1", "s2", "s3", "s4-again"});
  // Both kinds of answer were met.
  EXPECT_GT(judged, 20u);
  // The failures come from the one version that lists "missing"; the steps of the other versions
  // can all be read.
  EXPECT_GT(refused, 0u);
}

// A snapshot of each document version, read after the version before it, is
// what a store that never read an earlier version reads: the items in order
// (one listed twice) with their contexts (one shared by two lines), and the
// working steps; also after a version that leaves a line out.
TEST_F(DocumentReads, SnapshotsOfVersionsThatAddLines) {
  const auto context = [&](std::string_view id, std::string symbol_scope) {
    Context made;
    made.id = id;
    made.notebook_id = notebook;
    made.scope_id = std::move(symbol_scope);
    EXPECT_TRUE(foundation::insert(db(), notebook, made.id, made).has_value());
  };
  context("ctx-a", "scope-a");
  context("ctx-b", "scope-b");
  // Like put_item, but with a context version. The text contains the version id, for instance "x =
  // w0", so that two lines given in the wrong order or mixed up would change the snapshot's text.
  const auto line = [&](std::string_view version, std::string_view item_id, std::optional<std::string> context_id) {
    Item item;
    item.id = version;
    item.notebook_id = notebook;
    item.item_id = item_id;
    item.authored_text = "x = " + std::string(version);
    item.scope_id = "scope";
    item.context_version_id = std::move(context_id);
    item.created_at = "2026-01-01T00:00:00.000Z";
    EXPECT_TRUE(foundation::insert(db(), notebook, item.id, item).has_value());
    return item.reference();
  };
  const std::vector<ItemRef> lines{line("w0", "l0", "ctx-a"), line("w1", "l1", std::nullopt), line("w2", "l2", "ctx-b"),
                                   line("w3", "l3", "ctx-a"), line("w4", "l4", std::nullopt)};
  const auto concludes = [](const ItemRef& ref) {
    return json::Value{{"ref", {{"itemId", ref.item_id}, {"versionId", ref.version_id}}}};
  };
  for (std::size_t n = 1; n < lines.size(); ++n) put_step("t" + std::to_string(n), {lines[n - 1]}, concludes(lines[n]));

  // Writes the snapshot's items, contexts and steps as one text in the order they were delivered,
  // so a changed order counts as a difference just as a changed record does. A failed read is
  // recorded and gives an empty text, because a function that returns a string cannot use ASSERT.
  const auto snapshot_text = [&]() {
    const app::Result<lumaro::foundation::Snapshot> read = store().edit_snapshot({{"notebookId", notebook}}, false);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().code + " " + read.error().message);
    if (!read) return std::string();
    json::Value out = json::Value::object();
    out["items"] = json::Value::array();
    for (const Item& item : read->items) out["items"].push_back(item.to_value());
    out["contexts"] = json::Value::array();
    for (const Context& held : read->contexts) out["contexts"].push_back(held.to_value());
    out["steps"] = json::Value::array();
    for (const Step& step : read->steps) out["steps"].push_back(step.to_value());
    return out.dump();
  };

  // Twelve versions in all: one for the first line, two for each of the other four (the line, then
  // its step), and the three added by hand after the loop.
  std::vector<std::pair<std::vector<ItemRef>, std::vector<std::string>>> versions;
  std::vector<ItemRef> listed;
  std::vector<std::string> steps;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    listed.push_back(lines[n]);
    versions.emplace_back(listed, steps);
    if (n == 0) continue;
    steps.push_back("t" + std::to_string(n));
    versions.emplace_back(listed, steps);
  }
  listed.push_back(lines[1]);  // listed twice
  versions.emplace_back(listed, steps);
  versions.push_back({{lines[0], lines[2], lines[3], lines[4], lines[1]}, {"t1", "t3"}});
  versions.push_back({{lines[0], lines[2], lines[3], lines[4], lines[1], lines[1]}, {"t1", "t3", "t4"}});

  std::vector<std::string> seen;
  for (std::size_t at = 0; at < versions.size(); ++at) {
    // First pass: one store reads the versions one after another, each right after it becomes
    // current, and its texts are kept for the second pass.
    put_document("page" + std::to_string(at), versions[at].first, versions[at].second);
    seen.push_back(snapshot_text());
  }
  for (std::size_t at = 0; at < versions.size(); ++at) {
    // Second pass: the store is opened again before each version, so the answer cannot draw on an
    // earlier read. The documents are stored already and just need to be selected.
    reopen();
    ASSERT_TRUE(foundation::select(db(), notebook, "page" + std::to_string(at)).has_value());
    EXPECT_EQ(snapshot_text(), seen[at]) << at;
  }
  // The last version holds six lines, the contexts of its three lines that have one, and three steps.
  const json::Value last = parse(seen.back());
  EXPECT_EQ(last["items"].size(), 6u);
  // Contexts are given per line and not once per id: w0 and w3 both use ctx-a and w2 uses ctx-b,
  // while w1 and w4 have none.
  EXPECT_EQ(last["contexts"].size(), 3u);
  EXPECT_EQ(last["steps"].size(), 3u);
}

// No document is stored in this test. A line cannot be current without a list that holds it, while
// a step that rests on nothing still is. The algebra step has no premises, but its scope has no
// document to match, so it is not current.
TEST_F(DocumentReads, WithoutACurrentDocument) {
  const ItemRef a = put_item("a1", "a");
  put_step("plain", {}, {{"value", 1}});
  put_step("premised", {a}, {{"value", 1}});
  put_step("algebra", {}, {{"value", 1}}, std::nullopt, parse(R"({"scope":{"scopeId":"g","versionId":"gv"}})"));
  const json::Value item = got("read_math_item", {{"versionId", "a1"}});
  EXPECT_EQ(item["dependenciesCurrent"], false);
  // The item names no context version, so the context is null and the assumptions are an empty
  // list, not a missing member.
  EXPECT_TRUE(item["context"].is_null());
  EXPECT_EQ(item["assumptions"], json::Value::array());
  EXPECT_EQ(got("read_working_step", {{"stepId", "plain"}})["premisesCurrent"], true);
  EXPECT_EQ(got("read_working_step", {{"stepId", "premised"}})["premisesCurrent"], false);
  EXPECT_EQ(got("read_working_step", {{"stepId", "algebra"}})["premisesCurrent"], false);
}

TEST_F(DocumentReads, AlgebraPartsMustMatchTheCurrentDocument) {
  const ItemRef a = put_item("a1", "a");
  // Built by hand since put_document takes neither constructions nor algebra scopes. In both lists
  // the part's own id comes before its version: "k" with "kv", "g" with "gv".
  Document document;
  document.id = "doc";
  document.notebook_id = notebook;
  document.items = {a};
  document.constructions = {{"k", "kv"}};
  document.algebra_scopes = {{"g", "gv"}};
  ASSERT_TRUE(foundation::insert(db(), notebook, document.id, document).has_value());
  ASSERT_TRUE(foundation::select(db(), notebook, std::string("doc")).has_value());
  // Two shapes are accepted. The functions-geometry one needs all three input lists as arrays, and
  // whatever they name must be in the current document in that version; empty lists pass. The
  // other is a scope reference with exactly its two members, so the extra "more" fails although
  // both ids match. An empty object fits neither.
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"family":"functions-geometry","inputs":{"items":[],"constructions":[],"scopes":[]}})", true},
      {R"({"family":"functions-geometry","inputs":{"items":[{"id":"a1","itemId":"a"}],"constructions":[{"id":"kv","constructionId":"k"}],"scopes":[{"id":"gv","scopeId":"g"}]}})", true},
      {R"({"family":"functions-geometry","inputs":{"items":[{"id":"a0","itemId":"a"}],"constructions":[],"scopes":[]}})", false},
      {R"({"family":"functions-geometry","inputs":{"items":[],"scopes":[]}})", false},
      {R"({"family":"functions-geometry","inputs":{"items":[],"constructions":{},"scopes":[]}})", false},
      {R"({"scope":{"scopeId":"g","versionId":"gv"}})", true},
      {R"({"scope":{"scopeId":"g","versionId":"gv-old"}})", false},
      {R"({"scope":{"scopeId":"g","versionId":"gv","more":1}})", false},
      {R"({})", false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string id = "s" + std::to_string(i);
    // With no premises, the algebra part alone decides the answer. The steps are not listed in the
    // document, as the step read finds them by id.
    put_step(id, {}, {{"value", 1}}, std::nullopt, parse(cases[i].first));
    EXPECT_EQ(got("read_working_step", {{"stepId", id}})["premisesCurrent"], cases[i].second) << cases[i].first;
  }
}

TEST_F(DocumentReads, StepReadsCarryEvidenceAndConclusions) {
  const ItemRef a = put_item("a1", "a", "x = 1");
  run("INSERT INTO math_evidence VALUES('ev-2',?1,'{\"n\":2}')", notebook);
  run("INSERT INTO math_evidence VALUES('ev-1',?1,'[1,1.0]')", notebook);
  // The ids are given as ev-2 before ev-1, so evidence returned sorted by id would fail the
  // comparison below.
  put_step("by-ref", {}, {{"ref", {{"itemId", "a"}, {"versionId", "a1"}}}}, std::nullopt, std::nullopt, {"ev-2", "ev-1"});
  put_step("by-value", {}, {{"value", 3}});
  // A reference without a versionId does not name an item version. The read still succeeds and its
  // conclusion is null.
  put_step("neither", {}, {{"ref", {{"itemId", "a"}}}});
  put_document("doc", {a}, {"by-ref", "by-value", "neither"});

  const json::Value read_ref = got("read_working_step", {{"stepId", "by-ref"}});
  // Compared as written text, so that 1 and 1.0 stay distinct; a comparison of JSON values could
  // treat them as equal.
  EXPECT_EQ(json::write(read_ref["evidence"]), R"([{"n":2},[1,1.0]])");
  EXPECT_EQ(read_ref["conclusion"]["authoredText"], "x = 1");
  EXPECT_EQ(read_ref["step"]["id"], "by-ref");
  EXPECT_EQ(got("read_working_step", {{"stepId", "by-value"}})["conclusion"], 3);
  EXPECT_TRUE(got("read_working_step", {{"stepId", "neither"}})["conclusion"].is_null());

  const json::Value listed = got("list_working_steps", {{"documentId", "doc"}})["items"];
  // The list gives a concluded line as its text together with the reference, so a page can show it
  // and then ask for the whole item by version.
  EXPECT_EQ(listed[0]["conclusion"], parse(R"({"authoredText":"x = 1","ref":{"itemId":"a","versionId":"a1"}})"));
  EXPECT_EQ(listed[1]["conclusion"], 3);
  EXPECT_TRUE(listed[2]["conclusion"].is_null());
}

// Every record named on the way must belong to the command's notebook.
TEST_F(DocumentReads, AnotherNotebooksRecordsAreNotFound) {
  const ItemRef mine = put_item("mine", "m");
  put_item("theirs", "t", "z", std::nullopt, &other);
  run("INSERT INTO math_evidence VALUES('their-evidence',?1,'{}')", other);
  put_step("to-theirs", {}, {{"ref", {{"itemId", "t"}, {"versionId", "theirs"}}}});
  put_step("their-evidence", {}, {{"value", 1}}, std::nullopt, std::nullopt, {"their-evidence"});
  put_document("doc", {mine}, {"to-theirs"});
  // Not made current, so the reads by item and step are judged against "doc", which lists just
  // this notebook's own line.
  put_document("lists-theirs", {mine, {"t", "theirs"}}, {}, false);
  run("INSERT INTO math_contexts VALUES('their-context',?1,'{}')", other);
  Item with_context;
  with_context.id = "ctx-item";
  with_context.notebook_id = notebook;
  with_context.item_id = "w";
  with_context.authored_text = "w";
  with_context.scope_id = "s";
  with_context.context_version_id = "their-context";
  ASSERT_TRUE(foundation::insert(db(), notebook, with_context.id, with_context).has_value());

  // One read for each way to a foreign record: the item itself, an item's context, a step's
  // conclusion, a step's evidence, the conclusion within a list of steps, and an item within a
  // list. The last names the other notebook with a document that belongs to this one. All give the
  // same answer, whichever record on the way was foreign.
  const std::vector<std::pair<std::string, json::Value>> reads = {
      {"read_math_item", {{"versionId", "theirs"}}},
      {"read_math_item", {{"versionId", "ctx-item"}}},
      {"read_working_step", {{"stepId", "to-theirs"}}},
      {"read_working_step", {{"stepId", "their-evidence"}}},
      {"list_working_steps", {{"documentId", "doc"}}},
      {"list_math_items", {{"documentId", "lists-theirs"}}},
      {"list_math_items", {{"documentId", "doc"}, {"notebookId", other}}},
  };
  for (const auto& [name, args] : reads) {
    SCOPED_TRACE(name + " " + json::write(args));
    expect_failure(read(name, args), "not_found", "This record does not belong to the notebook.");
  }
}

TEST_F(DocumentReads, ArgumentsAndNames) {
  put_document("doc", items(1));
  // The notebook is checked before the name of the read: an unknown read without a notebookId
  // complains about the notebookId. A number or null where an id should be text counts as missing,
  // with the same message as no argument at all.
  const std::vector<std::tuple<std::string, json::Value, std::string>> cases = {
      {"read_everything", json::Value::object(), "Missing notebookId."},
      {"read_everything", {{"notebookId", notebook}}, "Unknown mathematical read."},
      {"read_math_item", {{"notebookId", 7}}, "Missing notebookId."},
      {"read_math_item", {{"notebookId", notebook}}, "Missing versionId."},
      {"read_working_step", {{"notebookId", notebook}, {"stepId", nullptr}}, "Missing stepId."},
      {"list_math_items", {{"notebookId", notebook}}, "Missing documentId."},
      {"list_working_steps", {{"notebookId", notebook}, {"documentId", 1}}, "Missing documentId."},
  };
  // Calls the store directly, because read() would supply the notebookId these cases leave out.
  for (const auto& [name, args, message] : cases)
    expect_failure(store().foundation_read(name, args), "invalid_request", message);
  // A step record the document lists but the notebook lacks: the item read
  // fails with it, the step reads count the premise as not current.
  const ItemRef b = put_item("b1", "b");
  put_step("b-from-i0", {{"i0", "v0"}}, {{"value", 0}});
  put_document("broken", {{"i0", "v0"}, b}, {"b-from-i0", "gone"});
  expect_failure(read("read_math_item", {{"versionId", "v0"}}), "not_found", "This record does not belong to the notebook.");
  EXPECT_EQ(got("read_working_step", {{"stepId", "b-from-i0"}})["premisesCurrent"], false);
}

TEST_F(DocumentReads, ReadingAnItemWithItsContext) {
  const ItemRef assumed = put_item("as1", "as", "x > 0");
  run("INSERT INTO math_contexts VALUES('ctx-1',?1,?2)",
      {notebook, R"({"id":"ctx-1","notebookId":")" + notebook +
                     R"(","parentId":null,"scopeId":"s","domain":"real","symbols":[],"givenValues":[],"evaluationArgument":null,"assumptions":[{"itemId":"as","versionId":"as1"}],"targetSymbolId":null})"});
  Item item;
  item.id = "it1";
  item.notebook_id = notebook;
  item.item_id = "it";
  item.authored_text = "x = 2";
  item.scope_id = "s";
  item.context_version_id = "ctx-1";
  ASSERT_TRUE(foundation::insert(db(), notebook, item.id, item).has_value());
  put_document("doc", {assumed, item.reference()});
  // The version id alone picks the item; the itemId sent along matches nothing and does no harm.
  const json::Value read_item = got("read_math_item", {{"versionId", "it1"}, {"itemId", "ignored here"}});
  EXPECT_EQ(read_item["context"]["id"], "ctx-1");
  ASSERT_EQ(read_item["assumptions"].size(), 1U);
  // The context holds just a reference to the assumption, and the read turns it into the item with
  // its text.
  EXPECT_EQ(read_item["assumptions"][0]["authoredText"], "x > 0");
  EXPECT_EQ(read_item["dependenciesCurrent"], true);
  EXPECT_EQ(read_item["item"], item.to_value());
}

// The projection lists at most 50 lines, never those a logic step concludes
// (in any version), and selects a line of the whole document.
TEST_F(DocumentReads, ProjectionListsLinesAndSelects) {
  std::vector<ItemRef> refs = items(60);
  std::vector<std::string> steps;
  // Leaves out i0, i4 and so on up to i56, fifteen of the sixty lines. The 45 that remain are
  // fewer than the limit of 50, so they all fit and the list starts at i1.
  for (int i = 0; i < 15; ++i) {
    steps.push_back("logic-" + std::to_string(i));
    // Concludes another version of line i*4: the line is left out whatever its version.
    put_step(steps.back(), {}, {{"ref", {{"itemId", "i" + std::to_string(i * 4)}, {"versionId", "elsewhere"}}}},
             parse(R"({"proofId":"p","blockId":"b"})"));
  }
  put_step("plain", {}, {{"ref", {{"itemId", "i1"}, {"versionId", "v1"}}}});  // no logic part: still listed
  // An itemId that is a number names no line, so this logic step leaves nothing out.
  put_step("logic-no-id", {}, {{"ref", {{"itemId", 5}}}}, parse(R"({"proofId":"p"})"));
  steps.push_back("plain");
  steps.push_back("logic-no-id");
  // The projection passes over a listed step it cannot find, whereas an item read that reaches
  // such a step fails.
  steps.push_back("missing-step");  // skipped
  put_document("doc", refs, steps);
  json::Value projection = *foundation::projection(db(), notebook);
  ASSERT_EQ(projection["items"].size(), 45U);
  EXPECT_EQ(projection["items"][0]["itemId"], "i1");
  // The count and the next cursor go by the whole document, not by the lines left after the logic
  // steps: 60 lines, more than one page of 50.
  EXPECT_EQ(projection["itemCount"], 60);
  EXPECT_EQ(projection["nextItemCursor"], 50);
  EXPECT_EQ(projection["selectedItemId"], "i0");  // the first line, though not listed
  EXPECT_TRUE(projection["itemView"].is_null());
  for (const char* topic : {"counting", "data", "integers", "sequences"})
    EXPECT_EQ(projection[topic], parse(R"({"viewState":{"generation":0,"items":{}}})")) << topic;
  EXPECT_EQ(projection["probability"], parse(R"({"runTargets":{},"viewState":{"generation":0,"items":{}}})"));
  EXPECT_EQ(projection["connected"], parse(R"({"groups":[],"systems":[],"viewState":{"generation":0,"selection":null}})"));
  EXPECT_EQ(projection["logic"], parse(R"({"proofs":[],"viewState":{"generation":0}})"));

  run("INSERT INTO math_view_state VALUES(?1,'{\"selectedItemId\":\"i59\",\"items\":{\"i59\":{\"lens\":\"forms\"}}}')",
      notebook);
  projection = *foundation::projection(db(), notebook);
  EXPECT_EQ(projection["selectedItemId"], "i59");
  EXPECT_EQ(projection["itemView"], parse(R"({"lens":"forms"})"));
  // A selected line the document does not hold gives way to the first line.
  run("UPDATE math_view_state SET data='{\"selectedItemId\":\"gone\"}' WHERE notebook_id=?1", notebook);
  EXPECT_EQ((*foundation::projection(db(), notebook))["selectedItemId"], "i0");

  // This version has no steps, so nothing is left out and the limit of 50 itself ends the list at
  // i49.
  put_document("eighty", items(80));
  projection = *foundation::projection(db(), notebook);
  EXPECT_EQ(projection["items"].size(), 50U);
  EXPECT_EQ(projection["items"][49]["itemId"], "i49");
  put_document("fifty", items(50));
  EXPECT_TRUE((*foundation::projection(db(), notebook))["nextItemCursor"].is_null());
  put_document("none", {});
  projection = *foundation::projection(db(), notebook);
  EXPECT_TRUE(projection["selectedItemId"].is_null());
  EXPECT_EQ(projection["items"], json::Value::array());

  // A listed version the notebook does not hold fails the projection.
  put_document("dangling", {{"x", "nowhere"}});
  const app::Result<json::Value> failed = foundation::projection(db(), notebook);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, "not_found");
}

TEST_F(DocumentReads, ProjectionTopicParts) {
  put_document("doc", items(1));
  // Three views for the run targets: a trial whose run is stored, a trial whose run has no row,
  // and a selection that is not a trial. The result holds run-1 alone, so an unknown run is passed
  // over without failing the projection.
  run("INSERT INTO probability_view_state VALUES(?1,?2)",
      {notebook, R"({"generation":3,"items":{"a":{"selection":{"kind":"trial","runId":"run-1"}},)"
                 R"("b":{"selection":{"kind":"trial","runId":"run-gone"}},"c":{"selection":{"kind":"input","runId":"run-1"}}}})"});
  run("INSERT INTO probability_runs(id,notebook_id,request_id,data) VALUES('run-1',?1,'req',?2)",
      {notebook, R"({"contextId":"pc-1","itemRef":{"itemId":"a","versionId":"av"},"status":"complete"})"});
  // The selected scope is not in the document, so the selection comes back as null while the saved
  // generation 2 is kept.
  run("INSERT INTO algebra_view_state VALUES(?1,'{\"generation\":2,\"selection\":{\"scopeId\":\"gone\"}}')", notebook);
  const json::Value projection = *foundation::projection(db(), notebook);
  EXPECT_EQ(projection["probability"]["runTargets"],
            parse(R"({"run-1":{"contextId":"pc-1","itemRef":{"itemId":"a","versionId":"av"}}})"));
  EXPECT_EQ(projection["probability"]["viewState"]["generation"], 3);
  EXPECT_EQ(projection["connected"]["viewState"], parse(R"({"generation":2,"selection":null})"));
}

TEST_F(DocumentReads, PassageSourcesKeepTheirOrder) {
  // The first and third passages lie on the same page and reading. They stay two separate sources,
  // in the order given.
  const std::vector<::lumaro::pages::PagePassage> passages = {{"p1", "r1", 0, 4}, {"p2", "r2", 5, 9}, {"p1", "r1", 10, 12}};
  const std::vector<json::Value> sources = foundation::passage_sources(passages);
  ASSERT_EQ(sources.size(), 3U);
  EXPECT_EQ(json::write(sources[1]), R"({"end":9,"kind":"page","pageVersionId":"p2","readingVersionId":"r2","start":5})");
  EXPECT_EQ(sources[2]["start"], 10);
  EXPECT_TRUE(foundation::passage_sources({}).empty());
}

// A save the generation check drops changes nothing: no row, no revision.
TEST_F(DocumentReads, DroppedViewSavesLeaveTheRevision) {
  for (const std::string kind : {"set_algebra_view", "set_geometry_view"}) {
    SCOPED_TRACE(kind);
    // Taken anew for each kind, because both rounds work on the same notebook and the first one
    // advances its revision.
    const std::uint64_t start = revision(notebook);
    const json::Value first = ok(kind, notebook, parse(R"({"generation":5,"lens":"forms","scrollTop":120})"));
    EXPECT_EQ(revision(notebook), start + 1);
    EXPECT_TRUE(first["changes"].contains("editing"));
    EXPECT_TRUE(first["changes"].contains("mathDocument"));
    // A save needs a generation above the stored one. With 5 stored, another 5 is dropped as well
    // as the older 2, even though both carry different view values.
    for (const char* older : {R"({"generation":5,"scrollTop":300})", R"({"generation":2,"lens":"graph"})"}) {
      const json::Value dropped = ok(kind, notebook, parse(older));
      EXPECT_EQ(revision(notebook), start + 1) << older;
      EXPECT_FALSE(dropped["changes"].contains("editing")) << older;
    }
    // A page that saw the revision before the dropped saves can still edit.
    ASSERT_TRUE(send("rename_notebook", notebook, {{"title", "Still " + kind}}, start + 1).has_value());
    ok(kind, notebook, parse(R"({"generation":6,"scrollTop":300})"));
    // Three changes were accepted since the start: the save with generation 5, the rename, and the
    // save with generation 6. The two dropped saves are not among them.
    EXPECT_EQ(revision(notebook), start + 3);
  }
}

TEST_F(DocumentReads, TheMathViewForgetsLinesThatLeftTheDocument) {
  const std::vector<ItemRef> refs = items(3);
  put_document("doc", refs);
  const std::uint64_t start = revision(notebook);
  // Each save selects a line and sets its lens, so the state gathers one entry per line and ends
  // with i2 selected.
  for (const char* line : {"i0", "i1", "i2"})
    ok("set_math_view", notebook, {{"selectedItemId", line}, {"lens", "forms"}});
  EXPECT_EQ(revision(notebook), start + 3);  // every accepted math save advances it
  EXPECT_EQ(parse(text("SELECT data FROM math_view_state WHERE notebook_id=?1", notebook))["items"].size(), 3U);

  put_document("without-i1", {refs[0], refs[2]});
  // Names no line, so the scroll position goes to the selected i2, next to the lens it had. The
  // same save removes the entry for i1; storing the document had left the view state as it was.
  ok("set_math_view", notebook, {{"scrollTop", 40}});
  const json::Value state = parse(text("SELECT data FROM math_view_state WHERE notebook_id=?1", notebook));
  EXPECT_EQ(state, parse(R"({"items":{"i0":{"lens":"forms"},"i2":{"lens":"forms","scrollTop":40}},"selectedItemId":"i2"})"));

  // Even a save that names no line leaves only listed lines behind.
  put_document("only-i0", {refs[0]});
  run("UPDATE math_view_state SET data='{\"items\":{\"i0\":{},\"i2\":{}}}' WHERE notebook_id=?1", notebook);
  // The state has no selected line and the save names none, so the lens has no entry to go to.
  // What the save does change is that i2, no longer listed, is removed.
  ok("set_math_view", notebook, {{"lens", "graph"}});
  EXPECT_EQ(text("SELECT data FROM math_view_state WHERE notebook_id=?1", notebook), R"({"items":{"i0":{}}})");

  // A refused save changes neither the view nor the revision.
  const std::uint64_t before = revision(notebook);
  // The version of i2 is still stored, but the current document lists i0 alone, and a selection
  // must be a line of that document.
  expect_failure(send("set_math_view", notebook, {{"selectedItemId", "i2"}}), "invalid_request",
                 "Select an active mathematical item.");
  EXPECT_EQ(revision(notebook), before);
}

}  // namespace
}  // namespace lumaro::store
