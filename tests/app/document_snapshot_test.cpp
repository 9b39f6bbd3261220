/*
 * Runs commit_in_order against a recording fake and checks the two values around it, Prepared and
 * Snapshot. A commit test sets `head` on the target, hands over an edit and compares the log with
 * the expected calls, so that order, number and ids are checked together. All but the
 * stale-document test start from full_edit(), whose base is "d1"; `head` must then be "d1" as
 * well, or the commit ends after its first call. The last tests need no target: they check that
 * default values are empty and that changing a copied Snapshot leaves the first one as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/commit.hpp"
#include "app/foundation/snapshot.hpp"

namespace lumaro::foundation {
namespace {

// The single time the target reports, fixed so that the stamps on the batch, items and evidence
// can be compared exactly.
constexpr const char* kNow = "2026-03-04T05:06:07.089Z";

// A document store that writes nothing: it logs each call, keeps what it was
// handed, and fails the call whose log entry equals `fail_at`.
class RecordingTarget final : public CommitTarget {
 public:
  // Reported as the current document; nullopt means there is none yet. Tests set it to agree or
  // disagree with the edit's base_document_id.
  std::optional<std::string> head;
  // Has to equal a whole entry, id or count included: "item v2" or "counting 1", not just "item".
  // "current" and "time" cannot be made to fail this way, because those two calls do not go
  // through note().
  std::string fail_at;
  std::vector<std::string> log;
  std::vector<Item> items;
  std::optional<Batch> batch;
  std::vector<json::Value> evidence;

  app::Result<std::optional<std::string>> current_document_id() override {
    log.push_back("current");
    return head;
  }
  app::Result<std::string> commit_time() override {
    log.push_back("time");
    return std::string(kNow);
  }
  app::Status insert_draft(const model::DraftVersion& d) override { return note("draft " + d.id); }
  app::Status check_sources(const std::vector<json::Value>& s) override { return note("sources " + json::write(s)); }
  app::Status insert_batch(const Batch& b) override {
    // Kept before note() decides the result, so a call that is made to fail still leaves its
    // record here. insert_item and insert_evidence work the same way.
    batch = b;
    return note("batch " + b.id);
  }
  app::Status insert_context(const Context& c) override { return note("context " + c.id); }
  app::Status insert_item(const Item& i) override {
    items.push_back(i);
    return note("item " + i.id);
  }
  app::Status insert_evidence(const json::Value& e) override {
    evidence.push_back(e);
    return note("evidence " + e.at("id").get<std::string>());
  }
  app::Status insert_step(const Step& s) override { return note("step " + s.id); }
  app::Status insert_document(const Document& d) override { return note("document " + d.id); }
  // Only logs: `head` keeps the value the test gave it, so a second commit on the same target
  // would still be compared with the old head.
  app::Status make_head(const std::string& id) override { return note("head " + id); }
  app::Status commit_logic(const logic::LogicPrepared& p) override { return part("logic", p.proofs.size()); }
  app::Status commit_connected(const connected::ConnectedPrepared& p) override {
    // Scopes and systems share one number. full_edit() has one scope and no system, so 1 + 0 is
    // logged as "connected 1".
    return part("connected", p.scopes.size() + p.systems.size());
  }
  app::Status commit_geometry(const geometry::GeometryPrepared& p) override {
    return part("geometry", p.constructions.size());
  }
  app::Status commit_sequences(const sequences::SequencePrepared& p) override {
    return part("sequences", p.contexts.size());
  }
  app::Status commit_integers(const integers::IntegerPrepared& p) override {
    return part("integers", p.contexts.size());
  }
  app::Status commit_counting(const std::vector<counting::CountingContext>& p) override {
    return part("counting", p.size());
  }
  app::Status commit_probability(const std::vector<probability::ProbabilityContext>& p) override {
    return part("probability", p.size());
  }
  app::Status commit_data(const data::DataPrepared& p) override { return part("data", p.contexts.size()); }
  app::Status select_item(const std::string& id) override { return note("select item " + id); }
  app::Status select_algebra(const json::Value& v) override { return note("select algebra " + json::write(v)); }

 private:
  // Logs first and compares second, through log.back() because `entry` has been moved from. A
  // refused call is therefore the last entry in the log, which FirstFailureStopsTheCommit relies
  // on.
  app::Status note(std::string entry) {
    log.push_back(std::move(entry));
    if (log.back() != fail_at) return {};
    return std::unexpected(model::AppError("stale_source", "Review the current ink before accepting."));
  }
  // Logs a count instead of ids, and only of the list the caller measured: for logic the proofs,
  // for data the contexts. Records in a topic's other lists do not show in the log.
  app::Status part(const char* name, std::size_t records) {
    return note(std::string(name) + " " + std::to_string(records));
  }
};

// The entries in the order the topics are committed. Tests compare whole logs, so a new topic
// needs its entry here and in the full list below, at the same position.
const std::vector<std::string> kEmptyTopicParts = {"logic 0",    "connected 0", "geometry 0", "sequences 0",
                                                   "integers 0", "counting 0",  "probability 0", "data 0"};

std::vector<std::string> with_topics(std::vector<std::string> before, const std::vector<std::string>& topics,
                                     const std::vector<std::string>& after = {}) {
  before.insert(before.end(), topics.begin(), topics.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

// Carries no "createdAt", so the one the time test finds later can only have been added by the
// commit.
json::Value evidence(const char* id) {
  json::Value e = json::Value::object();
  e["id"] = id;
  e["notebookId"] = "n";
  return e;
}

// An edit that makes one of everything (two of the ordered lists), listed out
// of commit order on purpose.
Prepared full_edit() {
  Prepared p;
  // Must equal the target's `head` for the commit to go on.
  p.base_document_id = "d1";
  p.selected_item_id = "i1";
  // An empty object is still a present selection, so the commit ends with "select algebra {}". An
  // edit without a selection makes no such call.
  p.connected.selection = json::Value::object();
  p.connected.scopes.push_back(connected::Scope{});
  p.data.contexts.push_back(data::DataContext{});
  p.logic.proofs.push_back(logic::Proof{});
  p.geometry.constructions.push_back(geometry::Construction{});
  p.sequence.contexts.push_back(sequences::SequenceContext{});
  p.integer.contexts.push_back(integers::IntegerContext{});
  p.counting.push_back(counting::CountingContext{});
  p.probability.push_back(probability::ProbabilityContext{});
  p.document = Document{.id = "d2", .notebook_id = "n", .parent_id = "d1", .working_step_ids = {"w1", "w2"}};
  p.steps = {Step{.id = "w1"}, Step{.id = "w2"}};
  p.evidence = {evidence("e1"), evidence("e2")};
  p.items = {Item{.id = "v1"}, Item{.id = "v2"}};
  p.contexts = {Context{.id = "c1"}, Context{.id = "c2"}};
  p.batch = Batch{.id = "b"};
  // The outer list holds the checks and the inner one the sources of a single check: one check
  // with one source gives the one entry `sources ["ink"]`.
  p.source_checks = {{json::Value("ink")}};
  p.drafts = {model::DraftVersion{.id = "dv"}};
  return p;
}

TEST(PreparedCommit, EveryRecordInItsPlaceInTheOrder) {
  RecordingTarget target;
  target.head = "d1";
  ASSERT_TRUE(commit_in_order(full_edit(), target).has_value());
  // Comparing the whole vector also catches an extra or repeated call. Records with two entries
  // keep their list order, the document is inserted before it is made head, and both selections
  // come after the topics.
  EXPECT_EQ(target.log,
            with_topics({"current", "time", "draft dv", R"(sources ["ink"])", "batch b", "context c1", "context c2",
                         "item v1", "item v2", "evidence e1", "evidence e2", "step w1", "step w2", "document d2",
                         "head d2"},
                        {"logic 1", "connected 1", "geometry 1", "sequences 1", "integers 1", "counting 1",
                         "probability 1", "data 1"},
                        {"select item i1", "select algebra {}"}));
}

TEST(PreparedCommit, OneCommitTimeForBatchItemsAndEvidence) {
  RecordingTarget target;
  target.head = "d1";
  ASSERT_TRUE(commit_in_order(full_edit(), target).has_value());
  ASSERT_TRUE(target.batch.has_value());
  EXPECT_EQ(target.batch->created_at, kNow);
  // The size is asserted first, since a loop over an empty list would pass without checking
  // anything.
  ASSERT_EQ(target.items.size(), 2U);
  for (const Item& item : target.items) EXPECT_EQ(item.created_at, kNow);
  ASSERT_EQ(target.evidence.size(), 2U);
  for (const json::Value& e : target.evidence) {
    EXPECT_EQ(e.at("createdAt"), kNow);
    EXPECT_EQ(e.at("notebookId"), "n");
  }
  // Equal stamps alone would not show this, as the fake returns the same time on every call; the
  // count proves that it was asked for once.
  EXPECT_EQ(std::count(target.log.begin(), target.log.end(), "time"), 1);
}

TEST(PreparedCommit, StaleDocumentIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::optional<std::string> current;
    std::optional<std::string> base;
    bool goes_on;
  };
  // Going on requires both sides to be equal, and two absent ids count as equal: that is the first
  // document of a notebook. An id on one side only is a mismatch, just like "d2" against "d1".
  const Case table[] = {
      {std::nullopt, std::nullopt, true}, {"d1", "d1", true},  {"d1", std::nullopt, false},
      {std::nullopt, "d1", false},        {"d2", "d1", false},
  };
  for (const Case& c : table) {
    RecordingTarget target;
    target.head = c.current;
    Prepared empty;
    empty.base_document_id = c.base;
    const app::Status status = commit_in_order(std::move(empty), target);
    ASSERT_EQ(status.has_value(), c.goes_on) << c.current.value_or("none") << " / " << c.base.value_or("none");
    if (c.goes_on) {
      // The empty edit reads the head and the time, and hands every topic an
      // empty part: nothing of its own to write.
      EXPECT_EQ(target.log, with_topics({"current", "time"}, kEmptyTopicParts));
    } else {
      EXPECT_EQ(status.error().code, "stale_document");
      EXPECT_EQ(status.error().message, "The document changed during preparation.");
      // Even the time is not read once the head turns out to differ.
      EXPECT_EQ(target.log, std::vector<std::string>{"current"});
    }
  }
}

TEST(PreparedCommit, FirstFailureStopsTheCommit) {
  // The points lie in different phases: inside a list, at the head, among the topics and in the
  // selections. "item v2" comes after "item v1", so stopping in the middle of a list is covered
  // too.
  for (const std::string fail_at : {"item v2", "head d2", "counting 1", "select item i1"}) {
    RecordingTarget target;
    target.head = "d1";
    target.fail_at = fail_at;
    const app::Status status = commit_in_order(full_edit(), target);
    ASSERT_FALSE(status.has_value()) << fail_at;
    EXPECT_EQ(status.error().code, "stale_source");
    EXPECT_EQ(target.log.back(), fail_at);
  }
}

TEST(PreparedCommit, EvidenceThatIsNotAnObjectFailsTheCommit) {
  RecordingTarget target;
  target.head = "d1";
  Prepared edit = full_edit();
  // Appended last, behind two good records, yet the log ends at "time". Evidence is thus checked
  // as a whole before the first draft is written, not when its turn to be inserted comes.
  edit.evidence.push_back(json::Value("e3"));
  const app::Status status = commit_in_order(std::move(edit), target);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().code, "invalid_data");
  EXPECT_EQ(target.log, (std::vector<std::string>{"current", "time"}));
}

// A default Prepared has to be empty for the stale-document test, which commits one and expects
// zero for every topic.
TEST(Prepared, EmptyValueHoldsNothing) {
  const Prepared p;
  EXPECT_TRUE(p.probability.empty() && p.counting.empty() && p.integer.contexts.empty() &&
              p.sequence.contexts.empty() && p.source_checks.empty() && p.drafts.empty() && p.items.empty() &&
              p.contexts.empty() && p.steps.empty() && p.evidence.empty());
  EXPECT_TRUE(p.data.contexts.empty() && p.data.versions.empty() && p.data.rows.empty() && !p.data.view);
  EXPECT_TRUE(p.geometry.constructions.empty() && !p.geometry.selection);
  EXPECT_TRUE(p.connected.scopes.empty() && p.connected.systems.empty() && !p.connected.selection);
  EXPECT_TRUE(p.logic.models.empty() && p.logic.proofs.empty() && p.logic.contexts.empty() && !p.logic.selection);
  EXPECT_FALSE(p.document || p.batch || p.selected_item_id || p.base_document_id);
}

TEST(Snapshot, CopiesAreIndependent) {
  Snapshot original;
  original.notebook_id = "n";
  original.document = Document{.id = "d1", .notebook_id = "n", .items = {{"i", "v1"}}};
  original.items = {Item{.id = "v1", .notebook_id = "n", .item_id = "i", .authored_text = "x+1"}};
  original.contexts = {Context{.id = "c1"}};
  original.steps = {Step{.id = "w1"}};
  original.batch = Batch{.id = "b", .items = {json::Value("x")}};
  original.counting.contexts.push_back(counting::CountingContext{.id = "k1"});
  // The pointer refers to a const vector, so a chunk's rows cannot be edited through the map;
  // changing them means storing a new vector under the key.
  original.data.rows["chunk"] =
      std::make_shared<const std::vector<lumaro::data::Row>>(std::vector{lumaro::data::Row{.id = "1"}});

  Snapshot copy = original;
  // Items are changed through edit(), while the counting contexts below are indexed directly. Both
  // ways, and push_back, must leave the original untouched.
  copy.items.edit()[0].authored_text = "x+2";
  copy.items.push_back(Item{.id = "v2"});
  copy.document->items.clear();
  copy.batch->items[0] = json::Value("y");
  copy.counting.contexts[0].id = "k2";
  // Rows are shared and immutable: a copy changes them by holding others.
  copy.data.rows["chunk"] =
      std::make_shared<const std::vector<lumaro::data::Row>>(std::vector{lumaro::data::Row{.id = "2"}});

  EXPECT_EQ(original.items.size(), 1U);
  EXPECT_EQ(original.items[0].authored_text, "x+1");
  EXPECT_EQ(original.document->items.size(), 1U);
  EXPECT_EQ(original.batch->items[0], "x");
  EXPECT_EQ(original.counting.contexts[0].id, "k1");
  EXPECT_EQ(original.data.rows["chunk"]->at(0).id, "1");
}

// Of the members checked here, `notation` is the one that does not start out empty.
TEST(Snapshot, FreshSnapshotHasNoDocumentAndNoSeed) {
  const Snapshot s;
  EXPECT_FALSE(s.document || s.batch || s.mathematics);
  EXPECT_TRUE(s.items.empty() && s.contexts.empty() && s.steps.empty());
  EXPECT_EQ(s.notation, "pt");
}

}  // namespace
}  // namespace lumaro::foundation
