// The table a review proposes: which of the three sources the arguments
// choose, a structural review of a kept table (columns dropped, retyped,
// never added; withdrawn cells kept withdrawn) and an import under the
// suggested description.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/data/candidate.hpp"
#include "app/foundation/data/common.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::CellValue;
using lumaro::data::Column;
using lumaro::data::ColumnKind;
using lumaro::data::Specification;

// Each call builds a fresh copy, so a test may edit its own without touching the kept table. The
// ids equal the header names in the accepted CSV text, and the tests below edit columns by
// position: 0 is name, 1 height, 2 code. Height sets no kind and takes the one a new Column starts
// with.
Specification kept_schema() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Class";
  s.observationUnit = "one pupil";
  Column name;
  name.id = "name";
  name.name = "Name";
  name.kind = ColumnKind::Text;
  Column height;
  height.id = "height";
  height.name = "Height";
  Column code;
  code.id = "code";
  code.name = "Code";
  code.kind = ColumnKind::Text;
  s.columns = {name, height, code};
  return s;
}

// A notebook holding the accepted table "name,height,code".
struct KeptTable {
  Snapshot snapshot;
  ItemRef item;

  // Runs the accept_data preparation, then merges its result into the snapshot by hand, so that a
  // later candidate call finds the table as if it had been stored.
  KeptTable() {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.draft.notebook_id = "n";
    snapshot.source_revision_id = "src";
    const json::Value payload{{"baseDocumentId", nullptr},
                              {"mappingConfirmed", true},
                              {"text", "name,height,code\nAna,151,7\nRui,160,x\n"},
                              {"specification", json::to_value(kept_schema())}};
    app::Result<Prepared> made = foundation::prepare("accept_data", json::Value{{"payload", payload}}, snapshot);
    // A fatal assertion cannot be used in a constructor, so a failed preparation is recorded here
    // and the early return below avoids reading an absent result. The item then stays
    // default-constructed.
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message);
    if (!made) return;
    snapshot.document = *made->document;
    // The items go into a new list that replaces the snapshot's, while contexts, versions and rows
    // are added to what the snapshot already holds.
    SharedList<Item> items;
    for (const Item& one : made->items) items.push_back(one);
    snapshot.items = items;
    for (const auto& c : made->data.contexts) snapshot.data.contexts.push_back(c);
    for (const auto& v : made->data.versions) snapshot.data.versions.push_back(v);
    for (const auto& [id, rows] : made->data.rows) snapshot.data.rows.emplace(id, rows);
    item = made->items.front().reference();
  }

  // Carries neither a run id nor a text, so the item reference is what selects the structural
  // review.
  json::Value review(const Specification& revised) const {
    return json::Value{{"replaceItem", json::to_value(item)}, {"specification", json::to_value(revised)}};
  }
  // Takes the first entry of the row map, which is the accepted table's. Fetch the reference again
  // after change_rows, which puts another vector in that entry.
  const std::vector<lumaro::data::Row>& stored_rows() const { return *snapshot.data.rows.begin()->second; }
  // Stored rows are shared and never changed in place: the snapshot is given
  // changed ones instead.
  template <class Change>
  void change_rows(Change change) {
    // This is a reference to the map's own pointer, so the assignment at the end replaces the rows
    // inside the snapshot. The edit works on a copy, and another holder of the old pointer still
    // sees the old rows.
    auto& held = snapshot.data.rows.begin()->second;
    std::vector<lumaro::data::Row> rows = *held;
    change(rows);
    held = std::make_shared<const std::vector<lumaro::data::Row>>(std::move(rows));
  }
};

app::Result<Candidate> candidate_of(const Snapshot& snapshot, const json::Value& arguments) {
  return candidate(snapshot, arguments, never);
}

TEST(DataCandidate, AStructuralReviewDropsAndRetypesButKeepsRowsAndWithdrawnCells) {
  KeptTable kept;
  // The second pupil's code was withdrawn with its source.
  kept.change_rows([](std::vector<lumaro::data::Row>& rows) {
    // The cell's value is replaced but its rawText stays "x", which the last expectation of this
    // test reads.
    rows[1].cells.at("code").value = CellValue::missing(lumaro::data::model::kSourceRemoved);
  });
  Specification revised = kept_schema();
  // The positions depend on the order of these edits. Code is at 2 and the renamed column at 0
  // until the erase leaves {name, code}; the swap then gives {code, name}. Erasing first would put
  // index 2 out of range.
  revised.columns[2].kind = ColumnKind::Numeric;  // code now reads as a number
  revised.columns[0].name = "Pupil";
  revised.columns.erase(revised.columns.begin() + 1);  // height dropped
  std::swap(revised.columns[0], revised.columns[1]);   // and the order changed
  app::Result<Candidate> reviewed = candidate_of(kept.snapshot, kept.review(revised));
  ASSERT_TRUE(reviewed.has_value()) << reviewed.error().message;
  ASSERT_EQ(reviewed->rows.size(), 2U);
  EXPECT_EQ(reviewed->specification.columns.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    const lumaro::data::Row& row = reviewed->rows[i];
    // Row ids must match the stored ones position by position, so a review neither renumbers nor
    // reorders rows.
    EXPECT_EQ(row.id, kept.stored_rows()[i].id);
    EXPECT_EQ(row.cells.size(), 2U);
    EXPECT_FALSE(row.cells.contains("height"));
  }
  // The code "7" was captured as text and is read as a number under the revised kind.
  EXPECT_EQ(json::to_value(reviewed->rows[0].cells.at("code").value)["kind"], "numeric");
  // The withdrawn cell keeps its own reason. It is not read again from the raw text, although that
  // text is still there.
  EXPECT_EQ(json::to_text(reviewed->rows[1].cells.at("code").value), R"({"kind":"missing","reason":"sourceRemoved"})");
  EXPECT_EQ(reviewed->rows[1].cells.at("code").rawText, "x");
}

TEST(DataCandidate, StructuralReviewRefusals) {
  KeptTable kept;
  Specification added = kept_schema();
  Column extra;
  extra.id = "weight";
  extra.name = "Weight";
  added.columns.push_back(extra);
  struct Case {
    json::Value arguments;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {kept.review(added), "invalid_request",
       "Structural review keeps captured column identities; append observations through their mapping."},
      {json::Value{{"replaceItem", json::to_value(kept.item)}}, "invalid_data",
       "The notebook command or stored record is invalid."},
      {json::Value{{"replaceItem", json::to_value(kept.item)}, {"specification", nullptr}}, "invalid_data",
       "The notebook command or stored record is invalid."},
      {json::Value{{"replaceItem", json::Value{{"itemId", "x"}, {"versionId", "y"}}},
                   {"specification", json::to_value(kept_schema())}},
       "stale_item", "This item version is absent from the selected document."},
      // A text run id chooses the saved run, whatever else is given.
      {json::Value{{"runId", "nowhere"}, {"replaceItem", json::to_value(kept.item)}}, "invalid_request",
       "Choose a saved run in this notebook."},
  };
  for (const Case& c : cases) {
    app::Result<Candidate> made = candidate_of(kept.snapshot, c.arguments);
    ASSERT_FALSE(made.has_value()) << json::write(c.arguments);
    EXPECT_EQ(made.error().code, c.code) << json::write(c.arguments);
    EXPECT_EQ(made.error().message, c.message) << json::write(c.arguments);
  }

  // A captured row without a cell of a kept column is a broken record.
  kept.change_rows([](std::vector<lumaro::data::Row>& rows) { rows[0].cells.erase("name"); });
  // The specification is unchanged here, so the erased cell is the sole cause of the refusal. This
  // check comes last because change_rows alters the table that the cases above share.
  app::Result<Candidate> broken = candidate_of(kept.snapshot, kept.review(kept_schema()));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().code, "invalid_data");
}

TEST(DataCandidate, ARunIdThatIsNoTextLeavesTheChoiceToTheOtherSources) {
  const KeptTable kept;
  // Not a text, with an item to review: the structural review runs.
  json::Value review = kept.review(kept_schema());
  // A number is not a text, so it does not select a run; the text "nowhere" in the refusals above
  // does, and fails.
  review["runId"] = 7;
  app::Result<Candidate> reviewed = candidate_of(kept.snapshot, review);
  ASSERT_TRUE(reviewed.has_value()) << reviewed.error().message;
  EXPECT_EQ(reviewed->rows.size(), 2U);
  // Null everywhere: the typed text is imported under the suggested description.
  const json::Value typed{{"runId", nullptr}, {"replaceItem", nullptr}, {"specification", nullptr},
                          {"text", "side,count\nleft,3\nright,4\n"}};
  // The snapshot still holds a table, but with a null replaceItem it plays no part. The kinds come
  // from the typed values: left and right give a text column, 3 and 4 a numeric one.
  app::Result<Candidate> imported = candidate_of(kept.snapshot, typed);
  ASSERT_TRUE(imported.has_value()) << imported.error().message;
  ASSERT_EQ(imported->specification.columns.size(), 2U);
  EXPECT_EQ(imported->specification.columns[0].kind, ColumnKind::Text);
  EXPECT_EQ(imported->specification.columns[1].kind, ColumnKind::Numeric);
  EXPECT_EQ(imported->rows.size(), 2U);
  EXPECT_FALSE(imported->trial_source);
}

}  // namespace
}  // namespace lumaro::foundation::data
