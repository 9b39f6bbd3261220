// Data investigations in the notebook: the version and context records, the
// content-addressed row chunks, the readers of items, rows and imported text,
// and the preparation of acceptances, branches, row edits and appends, on
// small in-memory snapshots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/digest/digest.hpp"
#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/prepare.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/records/data/records.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/parsing/cells.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::Column;
using lumaro::data::ColumnKind;
using lumaro::data::Row;
using lumaro::data::Specification;

// A text that does not parse is reported and read as null, so the test runs on and its later
// checks may fail too; the first failure is the one to read.
json::Value J(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// The height column keeps the default kind of `Column`, under which a reading such as "100"
// becomes numeric. The order of the columns matches the fields written by `table`, and their ids
// are the keys by which the tests look up cells and supply inserted rows.
Specification heights() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Heights";
  s.observationUnit = "one pupil";
  Column name;
  name.id = "name";
  name.name = "Name";
  name.kind = ColumnKind::Text;
  Column height;
  height.id = "height";
  height.name = "Height";
  height.unitLabel = "cm";
  s.columns = {name, height};
  return s;
}

std::string table(std::size_t rows) {
  std::string text = "name,height\n";
  // Row i reads "p<i>" and 100 + i % 90, so `table(2)` holds p0 with 100 and p1 with 101, and row
  // 90 repeats the height of row 0. The names stay distinct at any size.
  for (std::size_t i = 0; i < rows; ++i) text += "p" + std::to_string(i) + "," + std::to_string(100 + i % 90) + "\n";
  return text;
}

// A notebook whose edits are applied to its snapshot as the store would.
struct Notebook {
  Snapshot snapshot;
  Notebook() {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.draft.notebook_id = "n";
    snapshot.source_revision_id = "src";
  }

  app::Result<Prepared> edit(std::string_view action, json::Value payload) {
    // The base document is filled in just when the payload does not name one, so ordinary edits
    // build on the current document. A test that wants a stale base puts the key in itself, and an
    // explicit null counts as named.
    if (!payload.contains("baseDocumentId"))
      payload["baseDocumentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
    // The edit is prepared against the snapshot but not written to it. Tests can thus prepare
    // several edits from one state, and must call `apply` before they read the outcome through the
    // snapshot.
    return foundation::prepare(action, json::Value{{"payload", payload}}, snapshot);
  }

  void apply(const Prepared& prepared) {
    snapshot.document = *prepared.document;
    SharedList<Item> items;
    // The new document's list decides which items remain and in what order. Each reference is
    // looked up among the prepared items and then among the held ones. An edited item has a new
    // version id, so its old version matches no listed reference and drops out, while untouched
    // items are carried over.
    for (const ItemRef& listed : snapshot.document->items) {
      for (const Item& made : prepared.items)
        if (made.reference() == listed) items.push_back(made);
      for (const Item& held : snapshot.items)
        if (held.reference() == listed) items.push_back(held);
    }
    snapshot.items = items;
    // Contexts and versions are added, never replaced, so earlier ones can still be found by their
    // ids. `emplace` keeps a chunk that is already there, which is right because a chunk's id is
    // derived from its rows: the same id means the same content.
    for (const auto& c : prepared.data.contexts) snapshot.data.contexts.push_back(c);
    for (const auto& v : prepared.data.versions) snapshot.data.versions.push_back(v);
    for (const auto& [id, rows] : prepared.data.rows) snapshot.data.rows.emplace(id, rows);
  }

  // Accepts `text` as a new dataset and answers the new item.
  Item accept(const std::string& text) {
    app::Result<Prepared> made = edit("accept_data", json::Value{{"mappingConfirmed", true},
                                                                {"text", text},
                                                                {"specification", json::to_value(heights())}});
    // This runs inside a helper that returns a value, where ASSERT cannot be used. The outcome is
    // applied before the item is returned, so the caller can read its rows or edit it at once.
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message);
    apply(*made);
    return made->items.front();
  }
  json::Value ref(const Item& item) const { return json::to_value(item.reference()); }
};

std::vector<Row> rows_of(const Notebook& book, const Item& item) {
  // Both results are taken without a check, so the item's context, version and chunks must already
  // be in the snapshot. An item fresh from `edit` needs `apply` first. Tests of refusals call the
  // readers directly instead.
  const DataContext* held = *data::context(book.snapshot, item);
  return *rows(book.snapshot, *held);
}

TEST(DataRecords, VersionFormsAndReadingRules) {
  // An unset parent is written as null, and on reading, a missing `parentId` means the same.
  // Unknown members are ignored, and an array giving all eight fields in order is accepted. A
  // negative or fractional row count, a repeated key and an array of seven fields are refused.
  DataVersion v{.id = "v", .notebook_id = "n", .dataset_id = "d", .schema_hash = "h", .chunks = {"c"}, .row_count = 3};
  EXPECT_EQ(json::to_text(v),
            R"({"id":"v","notebookId":"n","datasetId":"d","parentId":null,"schemaHash":"h","chunks":["c"],"rowCount":3,"sources":[]})");
  const auto without = json::from_text<DataVersion>(
      R"({"id":"v","notebookId":"n","datasetId":"d","schemaHash":"h","chunks":["c"],"rowCount":3,"sources":[],"note":1})");
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(json::to_text(*without), json::to_text(v));
  const auto positional = json::from_text<DataVersion>(R"(["v","n","d",null,"h",["c"],3,[]])");
  ASSERT_TRUE(positional.has_value());
  EXPECT_EQ(json::to_text(*positional), json::to_text(v));
  for (std::string_view bad : {R"({"id":"v","notebookId":"n","datasetId":"d","schemaHash":"h","chunks":[],"rowCount":-1,"sources":[]})",
                               R"({"id":"v","notebookId":"n","datasetId":"d","schemaHash":"h","chunks":[],"rowCount":2.5,"sources":[]})",
                               R"({"id":"v","id":"w","notebookId":"n","datasetId":"d","schemaHash":"h","chunks":[],"rowCount":0,"sources":[]})",
                               R"(["v","n","d",null,"h",[],0])"})
    EXPECT_FALSE(json::from_text<DataVersion>(bad).has_value()) << bad;
  const auto context = json::from_text<DataContext>(
      R"({"id":"c","notebookId":"n","datasetVersionId":"v","inactiveValueSources":[],"profile":null})");
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(json::to_text(*context),
            R"({"id":"c","notebookId":"n","parentId":null,"datasetVersionId":"v","inactiveValueSources":[],"profile":null})");
}

// `rows_text` has to produce the very bytes of the general JSON writer. Chunk names are digests
// over rows written that way, so a difference in escaping, key order or number form would leave a
// stored text that no longer agrees with its name.
TEST(DataManifest, RowsListIsTheRowsJsonValuesWritten) {
  const auto cell = [](std::string raw, lumaro::data::CellValue value, json::Value origin,
                       std::vector<json::Value> sources = {}) {
    lumaro::data::Cell made;
    made.rawText = std::move(raw);
    made.value = std::move(value);
    made.origin = std::move(origin);
    made.requiredSources = std::move(sources);
    return made;
  };
  using lumaro::data::CellValue;
  // The row gathers what a writer could get wrong: a quote in the id, a line break and a non-ASCII
  // letter in a column key, a tab and a backslash in raw texts, and origins that are an object,
  // null, an empty object, an empty array, a string and a number. Each cell holds a different kind
  // of value; 12.5 is held as 25 over 2.
  Row first;
  first.id = "r\"1";
  first.origin = J(R"({"record":3,"assetId":"a","z":[1,2.5,null]})");
  first.cells.emplace("b", cell("12.5", CellValue::numeric(lumaro::data::Number::lowest(25, 2)),
                                J(R"({"sourceId":"a","record":3})"), {J(R"({"kind":"asset","assetId":"a"})"), J("[1]")}));
  first.cells.emplace("a\n\u00e9", cell("yes\t", CellValue::boolean(true), json::Value()));
  first.cells.emplace("c", cell("", CellValue::missing("blank"), json::Value::object()));
  first.cells.emplace("d", cell("x", CellValue::categorical("cat"), json::Value::array()));
  first.cells.emplace("e", cell("text \\ here", CellValue::text("text \\ here"), json::Value("o")));
  first.cells.emplace("f", cell("1/0", CellValue::invalid("not_a_number"), J("17")));
  Row bare;
  bare.id = "";
  // The empty list must come out as "[]", and a row with an empty id and no cells must still be
  // written. The list of three checks the commas between rows and that a repeated row is written
  // again.
  const std::vector<std::vector<Row>> cases = {{}, {bare}, {first}, {first, bare, first}};
  for (const std::vector<Row>& rows : cases) {
    std::string written = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i != 0) written += ',';
      json::write(written, json::to_value(rows[i]));
    }
    written += ']';
    EXPECT_EQ(rows_text(rows), written);
  }
}

TEST(DataManifest, ChunksOf128RowsNamedByNotebookAndRows) {
  const Specification spec = heights();
  // The rows go through the real parser and interpreter, so they carry ids and origins as imported
  // ones do. Later checks call this twice for 129 rows and expect equal chunk names, which holds
  // only if the same text and source label give identical rows.
  const auto rows = [&](std::size_t count) {
    return *lumaro::data::parsing::interpret(
        spec, lumaro::data::parsing::parse_delimited_guarded(table(count), U',', true, never)->records, "s");
  };
  struct Case {
    std::size_t rows;
    std::vector<std::size_t> chunks;
  };
  // Chunks are filled to 128 rows and the rest goes into a last, shorter one: 300 rows make 128,
  // 128 and 44. At exactly 128 no empty chunk follows, and a dataset without rows has no chunks at
  // all.
  for (const Case& c : {Case{0, {}}, Case{128, {128}}, Case{129, {128, 1}}, Case{300, {128, 128, 44}}}) {
    RowChunks chunks;
    RowTexts texts;
    const Manifest made = *manifest("n", spec, rows(c.rows), nullptr, chunks, texts, false, {});
    ASSERT_EQ(made.version.chunks.size(), c.chunks.size()) << c.rows;
    EXPECT_EQ(texts.size(), chunks.size()) << c.rows;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      const std::string& id = made.version.chunks[i];
      EXPECT_EQ(chunks.at(id)->size(), c.chunks[i]) << c.rows;
      // The list kept for the store is the rows' own, and names the chunk.
      const std::vector<Row>& held = *chunks.at(id);
      EXPECT_EQ(texts.at(id), rows_text(held)) << c.rows;
      EXPECT_EQ(chunk_id("n", held), id) << c.rows;
      json::Value listed = json::Value::array();
      for (const Row& row : held) listed.push_back(json::to_value(row));
      // The expected name is worked out here independently, as the SHA-256 of an object holding
      // the notebook id and the rows. Any change to how a row is written therefore renames its
      // chunk, and the new names would not match those already stored.
      EXPECT_EQ(id, digest::sha256_hex(json::write(json::Value{{"book", "n"}, {"rows", listed}}))) << c.rows;
    }
    EXPECT_EQ(made.version.row_count, c.rows);
    EXPECT_FALSE(made.version.parent_id.has_value());
    EXPECT_EQ(made.context.dataset_version_id, made.version.id);
    EXPECT_TRUE(json::equal(made.context.profile, J(R"({"id":"finite-data-v1","version":1})")));
  }
  RowChunks chunks;
  RowTexts texts;
  const Manifest first = *manifest("n", spec, rows(129), nullptr, chunks, texts, false, {});
  // Just row 129 changes, and it sits alone in the second chunk. The first chunk keeps its name
  // and is shared, so the two versions together hold 2 + 1 = 3 chunks. Renaming a column changes
  // the schema hash and not the first chunk, because the names of columns are no part of the rows.
  std::vector<Row> changed = rows(129);
  changed.back().id = "other";
  Specification renamed = spec;
  renamed.columns[1].name = "Tallness";
  const Manifest second = *manifest("n", renamed, changed, &first.version, chunks, texts, false, {});
  EXPECT_EQ(second.version.chunks[0], first.version.chunks[0]);
  EXPECT_NE(second.version.chunks[1], first.version.chunks[1]);
  EXPECT_NE(second.version.schema_hash, first.version.schema_hash);
  EXPECT_EQ(second.version.dataset_id, first.version.dataset_id);
  EXPECT_EQ(second.version.parent_id, first.version.id);
  EXPECT_EQ(chunks.size(), 3U);
  EXPECT_EQ(texts.size(), 3U);
  // Branching differs from a further version in the dataset id alone: the branch gets a new one,
  // while the parent still points to the version it came from.
  const Manifest branched = *manifest("n", spec, rows(129), &first.version, chunks, texts, true, {});
  EXPECT_NE(branched.version.dataset_id, first.version.dataset_id);
  EXPECT_EQ(branched.version.parent_id, first.version.id);
  // The notebook id is part of the digest, so the same rows in another notebook get other chunk
  // names. Separate maps keep the chunks of the two notebooks apart.
  RowChunks elsewhere;
  RowTexts elsewhere_texts;
  EXPECT_NE(manifest("m", spec, rows(129), nullptr, elsewhere, elsewhere_texts, false, {})->version.chunks[0],
            first.version.chunks[0]);
  Specification unnamed = spec;
  unnamed.columns.clear();
  EXPECT_EQ(manifest("n", unnamed, {}, nullptr, chunks, texts, false, {}).error().code, "invalid_data_schema");
}

TEST(DataReaders, RowsCheckTheirChunksAndWithdrawnSources) {
  Notebook book;
  const Item item = book.accept(table(3));
  ASSERT_TRUE(is_data(item));
  std::vector<Row> read = rows_of(book, item);
  ASSERT_EQ(read.size(), 3U);
  const json::Value asset = book.snapshot.data.versions.front().sources.front();
  // The typed text's cells depend on no source; one that names the asset is withdrawn.
  std::vector<Row> withdrawn = *book.snapshot.data.rows.begin()->second;
  withdrawn[0].cells.at("height").requiredSources = {
      J(R"({"kind":"asset","assetId":)" + json::write(asset["assetId"]) + "}")};
  book.snapshot.data.rows.begin()->second = std::make_shared<const std::vector<Row>>(std::move(withdrawn));
  book.snapshot.data.contexts.front().inactive_value_sources = {
      json::Value{{"kind", "asset"}, {"assetId", asset["assetId"]}}};
  read = rows_of(book, item);
  // Withdrawal acts while rows are read: the value becomes missing with the reason
  // `sourceRemoved`, yet the raw text "100" stays available. The next row's height names no
  // required source and keeps its numeric value.
  EXPECT_EQ(json::to_text(read[0].cells.at("height").value), R"({"kind":"missing","reason":"sourceRemoved"})");
  EXPECT_EQ(read[0].cells.at("height").rawText, "100");
  EXPECT_EQ(read[1].cells.at("height").value.kind(), "numeric");

  // A copy of the context is taken because the snapshot's own is altered further down. Each fault
  // is added on top of the earlier ones, so the messages also fix the order of the checks: the
  // version is looked up first, then its chunks, and the row count is compared last.
  const DataContext context = book.snapshot.data.contexts.front();
  book.snapshot.data.versions.front().row_count = 4;
  EXPECT_EQ(rows(book.snapshot, context).error().message, "Dataset row count differs from its chunks.");
  book.snapshot.data.rows.clear();
  EXPECT_EQ(rows(book.snapshot, context).error().message, "A captured row chunk is unavailable.");
  book.snapshot.data.versions.front().notebook_id = "m";
  EXPECT_EQ(rows(book.snapshot, context).error().message, "The captured dataset is unavailable.");
  book.snapshot.data.contexts.front().notebook_id = "m";
  EXPECT_EQ(data::context(book.snapshot, item).error().message, "The captured dataset context is unavailable.");

  Item other = item;
  // Recognising a Data item and reading it are separate steps. A later family version is still
  // recognised as data, but its specification is refused; an item without a meaning fails both.
  other.meaning = json::Value{{"family", J(R"({"id":"data-investigation-v1","version":2})")}, {"payload", nullptr}};
  EXPECT_TRUE(is_data(other));
  EXPECT_EQ(specification(other).error().message, "This Data family needs a compatible reader.");
  other.meaning.reset();
  EXPECT_FALSE(is_data(other));
  EXPECT_EQ(specification(other).error().message, "Review this Data item.");
}

TEST(DataReaders, ParsedTakesTheDelimiterHeaderAndSourceTheCommandNames) {
  Notebook book;
  book.snapshot.draft.text = "a;b\n1;2\n";
  struct Case {
    std::string payload;
    std::string source;  // empty: refused with `message`
    std::size_t fields = 0;
    std::size_t records = 0;
    std::string message;
  };
  // A delimiter of several characters counts by its first, and an empty or non-text one falls back
  // to the comma. A header setting that is no boolean counts as true. A null `importId` is the
  // same as none. Text in the payload wins over the draft: "x\n1\n2\n" gives two records, where
  // the draft would give one.
  const std::vector<Case> cases = {
      {R"({"importId":null,"text":"a,b\n1,2\n"})", "typed-preview", 2, 1},
      {R"({"text":"a;b\n1;2\n","delimiter":";"})", "typed-preview", 2, 1},
      {R"({"text":"a;b\n1;2\n","delimiter":";,"})", "typed-preview", 2, 1},
      {R"({"text":"a,b\n1,2\n","delimiter":""})", "typed-preview", 2, 1},
      {R"({"text":"a,b\n1,2\n","delimiter":5})", "typed-preview", 2, 1},
      {R"({"text":"a,b\n1,2\n","header":false})", "typed-preview", 2, 2},
      {R"({"text":"a,b\n1,2\n","header":"no"})", "typed-preview", 2, 1},
      {R"({"fromDraft":true,"delimiter":";"})", "typed-preview", 2, 1},
      {R"({"fromDraft":true,"text":"x\n1\n2\n"})", "typed-preview", 1, 2},
      {R"({"importId":"up"})", "", 0, 0, "Finish uploading this original."},
      {R"({"fromDraft":false})", "", 0, 0, "Bring a table into Review."},
  };
  for (const Case& c : cases) {
    app::Result<ParsedTable> read = parsed(book.snapshot, J(c.payload), never);
    if (c.source.empty()) {
      ASSERT_FALSE(read.has_value()) << c.payload;
      EXPECT_EQ(read.error().message, c.message) << c.payload;
      continue;
    }
    ASSERT_TRUE(read.has_value()) << c.payload << ": " << read.error().message;
    EXPECT_EQ(read->source, c.source);
    EXPECT_EQ(read->table.headers.size(), c.fields) << c.payload;
    EXPECT_EQ(read->table.records.size(), c.records) << c.payload;
  }
  // Once the original is there, an `importId` takes precedence over the text in the same payload.
  // The value 7 can come from the uploaded table alone, and the source is then the import's id
  // instead of the preview label.
  book.snapshot.data.original = "q\n7\n";
  const app::Result<ParsedTable> uploaded = parsed(book.snapshot, J(R"({"importId":"up","text":"a,b\n"})"), never);
  ASSERT_TRUE(uploaded.has_value());
  EXPECT_EQ(uploaded->source, "up");
  EXPECT_EQ(uploaded->table.records.at(0).at(0), "7");
  EXPECT_EQ(parsed(book.snapshot, J(R"({"text":"a|b\n","delimiter":"|"})"), never).error().code,
            parsed(book.snapshot, J(R"({"text":"a|b\n","delimiter":"|"})"), never).error().code);
}

TEST(DataPrepare, AcceptingTypedTextMakesANewDatasetWithItsSealedText) {
  Notebook book;
  const std::string text = table(2);
  app::Result<Prepared> made =
      book.edit("accept_data", json::Value{{"mappingConfirmed", true},
                                           {"text", text},
                                           {"header", false},
                                           {"specification", json::to_value(heights())}});
  // Without a header the first line is an observation too (its height an
  // invalid reading), counted from 0.
  ASSERT_TRUE(made.has_value()) << made.error().message;
  // The table has two observations, but with the header switched off its first line counts as a
  // third, and numbering starts at 0. This edit is not applied, so the next one starts from the
  // same empty notebook.
  EXPECT_EQ(made->data.rows.begin()->second->size(), 3U);
  EXPECT_EQ(made->data.rows.begin()->second->at(0).origin["record"], 0);
  made = book.edit("accept_data",
                   json::Value{{"mappingConfirmed", true}, {"text", text}, {"specification", json::to_value(heights())}});
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Prepared& p = *made;
  ASSERT_EQ(p.items.size(), 1U);
  const Item& item = p.items.front();
  EXPECT_FALSE(item.parent_version_id.has_value());
  EXPECT_EQ(item.authored_text, "Heights");
  EXPECT_EQ(p.selected_item_id, item.item_id);
  EXPECT_TRUE(p.document->items == std::vector<ItemRef>{item.reference()});
  ASSERT_EQ(p.data.versions.size(), 1U);
  const DataVersion& version = p.data.versions.front();
  EXPECT_FALSE(version.parent_id.has_value());
  EXPECT_FALSE(p.data.contexts.front().parent_id.has_value());
  EXPECT_EQ(*item.context_version_id, p.data.contexts.front().id);
  ASSERT_EQ(p.data.assets.size(), 1U);
  const json::Value& asset = p.data.assets.front();
  // The typed text is kept as an asset of its own, measured in bytes: 12 for the header line and 7
  // for each of the two rows make 26. It fits in one chunk, whose id is the asset's id followed by
  // ":0".
  EXPECT_EQ(asset["byteLength"], text.size());
  EXPECT_EQ(asset["status"], "sealed");
  EXPECT_EQ(asset["name"], "Typed table");
  ASSERT_EQ(p.data.asset_chunks.size(), 1U);
  EXPECT_EQ(p.data.asset_chunks.front()["id"], asset["id"].get<std::string>() + ":0");
  EXPECT_EQ(p.data.asset_chunks.front()["bytes"].size(), text.size());
  EXPECT_TRUE(json::equal(version.sources.at(0), json::Value{{"kind", "asset"}, {"assetId", asset["id"]}}));
  const std::vector<Row>& rows = *p.data.rows.begin()->second;
  ASSERT_EQ(rows.size(), 2U);
  // Record numbers count the lines of the table with its header as 0, so the first observation is
  // record 1. Together with the asset id in each cell's origin this leads from a reading back to
  // its place in the text.
  EXPECT_EQ(rows[0].origin["record"], 1);
  EXPECT_EQ(rows[1].origin["record"], 2);
  EXPECT_EQ(rows[0].cells.at("height").origin["sourceId"], asset["id"]);
  EXPECT_NE(rows[0].id, rows[1].id);
}

TEST(DataPrepare, RefusalsOfTheOpeningAndOfAcceptance) {
  Notebook book;
  const json::Value spec = json::to_value(heights());
  struct Case {
    std::string action;
    json::Value payload;
    std::string code;
    std::string message;
  };
  json::Value blank_unit = spec;
  // The unit holds two ordinary spaces around an ideographic space, so the check for a blank unit
  // has to know Unicode white space and not just the ASCII kind.
  blank_unit["observationUnit"] = " \u3000 ";
  // Some payloads have more than one thing missing, which fixes the order of the checks. The first
  // has no text or specification either, yet the stale base is what gets reported. In the draft
  // case the payload brings its own text, and the outdated draft id is refused all the same.
  const std::vector<Case> cases = {
      {"accept_data", json::Value{{"baseDocumentId", "d"}, {"mappingConfirmed", true}}, "stale_document",
       "Review the current document before editing data."},
      {"accept_data", json::Value{{"text", "h\n1\n"}}, "invalid_request", "Confirm the column meanings and observation unit."},
      {"accept_data", json::Value{{"mappingConfirmed", true}, {"text", table(1)}, {"specification", blank_unit}},
       "invalid_request", "State what one row represents."},
      {"accept_data", json::Value{{"mappingConfirmed", true}, {"text", table(1)}, {"specification", spec},
                                  {"fromDraft", true}, {"baseDraftId", "old"}},
       "stale_draft", "Review the current source reading."},
      {"branch_data", json::Value::object(), "invalid_request", "Choose a Data item."},
      {"edit_data_rows", json::Value{{"item", nullptr}}, "invalid_request", "Choose a Data item."},
  };
  for (const Case& c : cases) {
    app::Result<Prepared> made = book.edit(c.action, c.payload);
    ASSERT_FALSE(made.has_value()) << c.message;
    EXPECT_EQ(made.error().code, c.code) << c.message;
    EXPECT_EQ(made.error().message, c.message);
  }
  const Item item = book.accept(table(2));
  // The item id is current and just the version is not, so a reference has to match in both parts.
  // In the next check a `contextId` that is present but null is refused; leaving the key out is
  // what counts as not naming a context.
  const json::Value stale = json::Value{{"itemId", item.item_id}, {"versionId", "old"}};
  EXPECT_EQ(book.edit("branch_data", json::Value{{"item", stale}}).error().code, "stale_item");
  EXPECT_EQ(book.edit("branch_data", json::Value{{"item", book.ref(item)}, {"contextId", nullptr}}).error().message,
            "Use the current data context.");
  EXPECT_EQ(book.edit("branch_data", json::Value{{"item", book.ref(item)}, {"baseDocumentId", nullptr}}).error().code,
            "stale_document");
}

TEST(DataPrepare, BranchKeepsTheOriginalAndStartsANewDataset) {
  Notebook book;
  const Item item = book.accept(table(3));
  app::Result<Prepared> made =
      book.edit("branch_data", json::Value{{"item", book.ref(item)}, {"contextId", *item.context_version_id}});
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Item& branch = made->items.front();
  EXPECT_NE(branch.item_id, item.item_id);
  EXPECT_EQ(branch.parent_version_id, item.id);
  // The original stays listed beside its branch. The rows are unchanged and belong to the same
  // notebook, so the branch names the same chunks and stores no second copy, and with no new text
  // there is no new asset.
  EXPECT_EQ(made->document->items.size(), 2U);
  const DataVersion& before = book.snapshot.data.versions.front();
  const DataVersion& after = made->data.versions.front();
  EXPECT_NE(after.dataset_id, before.dataset_id);
  EXPECT_EQ(after.parent_id, before.id);
  EXPECT_EQ(after.chunks, before.chunks);
  EXPECT_EQ(made->data.contexts.front().parent_id, item.context_version_id);
  EXPECT_TRUE(made->data.assets.empty());
}

TEST(DataPrepare, CorrectionsKeepTheirHistoryAndRowsComeAndGo) {
  Notebook book;
  const Item item = book.accept(table(3));
  const std::vector<Row> before = rows_of(book, item);
  const std::string version = book.snapshot.data.versions.front().id;
  // Edits to one cell apply in the order given, so 150 is replaced by 151 within the same patch.
  // The blank reading comes with its own reason. One row goes and one comes, so the count stays at
  // three.
  const json::Value patch{{"cells", json::Value::array({json::Value{{"rowId", before[0].id}, {"columnId", "height"}, {"rawText", "150"}},
                                                        json::Value{{"rowId", before[0].id}, {"columnId", "height"}, {"rawText", "151"}},
                                                        json::Value{{"rowId", before[1].id}, {"columnId", "height"}, {"rawText", ""}, {"missingReason", "notRecorded"}}})},
                          {"removeRowIds", json::Value::array({before[2].id})},
                          {"insertRows", json::Value::array({json::Value{{"name", "new"}, {"height", "99"}}})}};
  app::Result<Prepared> made = book.edit("edit_data_rows", json::Value{{"item", book.ref(item)}, {"patch", patch}});
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Item& edited = made->items.front();
  EXPECT_EQ(edited.item_id, item.item_id);
  EXPECT_EQ(made->data.versions.front().parent_id, version);
  EXPECT_EQ(made->data.versions.front().dataset_id, book.snapshot.data.versions.front().dataset_id);
  book.apply(*made);
  const std::vector<Row> after = rows_of(book, edited);
  ASSERT_EQ(after.size(), 3U);
  const lumaro::data::Cell& corrected = after[0].cells.at("height");
  // Each correction wraps the origin it found: 151 points to the correction that set 150, and that
  // one to the imported origin. Even a value that lasted only within the patch stays in the
  // history.
  EXPECT_EQ(corrected.rawText, "151");
  EXPECT_EQ(corrected.origin["kind"], "correction");
  EXPECT_EQ(corrected.origin["parentVersionId"], version);
  EXPECT_EQ(corrected.origin["previousOrigin"]["kind"], "correction");
  EXPECT_TRUE(json::equal(corrected.origin["previousOrigin"]["previousOrigin"], before[0].cells.at("height").origin));
  EXPECT_EQ(json::to_text(after[1].cells.at("height").value), R"({"kind":"missing","reason":"notRecorded"})");
  // The inserted row comes last, after the rows that were kept.
  EXPECT_EQ(after[2].cells.at("name").rawText, "new");
  EXPECT_EQ(book.snapshot.document->items.size(), 1U);

  struct Case {
    json::Value patch;
    std::string code;
    std::string message;
  };
  // The id belongs to a row that is still there after the edit, so each case fails for its own
  // reason and not because the row is gone.
  const json::Value row = after[0].id;
  // A column id of 131,072 characters alone fills 128 KiB, so the patch around it goes over. With
  // two columns, 501 removed rows make 1,002 cells; entries are counted as listed, for they all
  // name the same row. Several cell edits also lack `rawText`, which shows that the column and the
  // row are checked before the text.
  const std::vector<Case> cases = {
      {json::Value{{"cells", json::Value::array({json::Value{{"rowId", row}, {"columnId", std::string(131'072, 'x')}}})}},
       "invalid_request", "Keep one edit within 128 KiB."},
      {json::Value{{"removeRowIds", json::Value(std::vector<json::Value>(501, row))}}, "invalid_request",
       "Keep one edit within 1,000 cells."},
      {json::Value{{"removeRowIds", json::Value::array({"nobody"})}}, "invalid_request", "Remove rows in this dataset."},
      {json::Value{{"cells", json::Value::array({json::Value{{"rowId", row}}})}}, "invalid_request", "Missing columnId."},
      {json::Value{{"cells", json::Value::array({json::Value{{"rowId", row}, {"columnId", "weight"}}})}}, "missing_column",
       "Choose a column in this captured schema."},
      {json::Value{{"cells", json::Value::array({json::Value{{"rowId", "nobody"}, {"columnId", "height"}}})}},
       "invalid_request", "Edit a row in this captured dataset."},
      {json::Value{{"cells", json::Value::array({json::Value{{"rowId", row}, {"columnId", "height"}}})}}, "invalid_request",
       "Missing rawText."},
      {json::Value{{"cells", json::Value::array({json::Value{{"rowId", row}, {"columnId", "height"}, {"rawText", "1"},
                                                             {"missingReason", "lost"}}})}},
       "invalid_request", "Choose a supported missing reason."},
      {json::Value{{"insertRows", json::Value::array({json::Value{{"name", "x"}}})}}, "invalid_request",
       "Supply all cells for an inserted row."},
  };
  for (const Case& c : cases) {
    app::Result<Prepared> refused = book.edit("edit_data_rows", json::Value{{"item", book.ref(edited)}, {"patch", c.patch}});
    ASSERT_FALSE(refused.has_value()) << c.message;
    EXPECT_EQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message, c.message);
  }
}

TEST(DataPrepare, AppendMapsEveryColumnAndNamesItsOriginal) {
  Notebook book;
  const Item item = book.accept(table(2));
  // The incoming file has its fields the other way round.
  Specification incoming = heights();
  std::swap(incoming.columns[0], incoming.columns[1]);
  incoming.columns[0].id = "h";
  const std::string text = "h,who\n120,q\n130,r\n";
  // A null specification stands for the usual incoming one, so the cases spell out just what they
  // change. Every call is prepared against the same two-row dataset, because nothing is applied
  // until the end of the test.
  const auto append = [&](json::Value mapping, json::Value spec, const std::string& file) {
    return book.edit("append_data_import", json::Value{{"item", book.ref(item)},
                                                       {"mappingConfirmed", true},
                                                       {"text", file},
                                                       {"columnMapping", std::move(mapping)},
                                                       {"specification", spec.is_null() ? json::to_value(incoming) : spec}});
  };
  // The mapping goes from the id of a destination column to the position of a field in the
  // incoming file: name takes field 1 and height field 0. A key that is no destination column is
  // ignored, even though its field 7 does not exist.
  app::Result<Prepared> made = append(json::Value{{"name", 1}, {"height", 0}, {"unknown", 7}}, json::Value(), text);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const DataVersion& version = made->data.versions.front();
  ASSERT_EQ(version.sources.size(), 2U);
  const json::Value asset = made->data.assets.front()["id"];
  EXPECT_TRUE(json::equal(version.sources[1], json::Value{{"kind", "asset"}, {"assetId", asset}}));
  EXPECT_EQ(version.row_count, 4U);
  // The third column goes with the three-field file of the last case. Field 2 is then read but
  // mapped to nothing, and an append refuses to drop it silently.
  Specification wide = incoming;
  wide.columns.push_back(incoming.columns[1]);
  wide.columns.back().id = "extra";
  Specification other_unit = incoming;
  other_unit.columns[0].unitLabel = "mm";
  struct Case {
    json::Value mapping;
    json::Value spec;
    std::string message;
    std::string file = "h,who\n120,q\n130,r\n";
  };
  // A negative position counts as no mapping at all, while 2 is a proper position past the last of
  // two fields, hence the different messages. Mapping height to field 1 pairs a numeric column
  // with a text one, and the changed unit, mm against cm, is refused by the same comparison.
  const std::vector<Case> cases = {
      {json::Value("x"), {}, "Map each destination column to a source field."},
      {json::Value{{"name", 1}}, {}, "Map every destination column."},
      {json::Value{{"name", 1}, {"height", -1}}, {}, "Map every destination column."},
      {json::Value{{"name", 1}, {"height", 2}}, {}, "Map an existing source field."},
      {json::Value{{"name", 1}, {"height", 1}}, {},
       "Match each column's reviewed type, unit, token rules and category meanings before appending."},
      {json::Value{{"name", 1}, {"height", 0}}, json::to_value(other_unit),
       "Match each column's reviewed type, unit, token rules and category meanings before appending."},
      {json::Value{{"name", 1}, {"height", 0}}, json::to_value(wide),
       "Map every incoming field; extra columns require structural Review.", "h,who,extra\n120,q,r\n"},
  };
  for (const Case& c : cases) {
    app::Result<Prepared> refused = append(c.mapping, c.spec, c.file);
    ASSERT_FALSE(refused.has_value()) << c.message;
    EXPECT_EQ(refused.error().message, c.message);
  }
  EXPECT_EQ(append(json::Value{{"name", 1}, {"height", 0}}, J("{}"), text).error().code, "invalid_data");
  book.apply(*made);
  // Row 2 is the first appended one, following the two that were there. Its readings sit under the
  // destination's columns, while `field` in their origins keeps the position in the incoming file,
  // so height tells 0 although it is the second column here.
  const std::vector<Row> after = rows_of(book, made->items.front());
  EXPECT_EQ(after[2].cells.at("name").rawText, "q");
  EXPECT_EQ(after[2].cells.at("height").rawText, "120");
  EXPECT_EQ(after[2].cells.at("height").origin["field"], 0);
  EXPECT_EQ(after[2].cells.at("name").origin["field"], 1);
  EXPECT_EQ(after[2].cells.at("name").origin["record"], 0);
  EXPECT_EQ(after[2].origin["assetId"], asset);

}


TEST(DataPrepare, AnAnalysisKeptInWorkingHoldsItsRecordAsEvidence) {
  Notebook book;
  const Item item = book.accept(table(3));
  const json::Value asked{{"item", book.ref(item)},
                          {"operation", "data_summary"},
                          {"columnId", "height"},
                          {"recipe", json::Value{{"missing", "excludeWithCounts"}}},
                          {"explanation", "The middle pupil"}};
  app::Result<Prepared> made = book.edit("append_working_step", asked);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  ASSERT_EQ(made->steps.size(), 1U);
  ASSERT_EQ(made->evidence.size(), 1U);
  const Step& step = made->steps.front();
  const json::Value& record = made->evidence.front();
  EXPECT_EQ(record["notebookId"], "n");
  EXPECT_EQ(record["operation"], "data_summary");
  EXPECT_EQ(record["result"]["n"], 3);
  // The step and its evidence record have separate ids, and the step names the record in its list.
  // It also carries the same record in `data` and its result in the conclusion, so the three have
  // to agree.
  EXPECT_EQ(step.evidence_ids, std::vector<std::string>{record["id"].get<std::string>()});
  EXPECT_NE(step.id, record["id"].get<std::string>());
  EXPECT_EQ(step.notebook_id, "n");
  EXPECT_TRUE(step.premises == std::vector<ItemRef>{item.reference()});
  EXPECT_EQ(step.relation, "dataAnalysis");
  EXPECT_EQ(step.context_version_id, *item.context_version_id);
  EXPECT_TRUE(json::equal(step.conclusion, json::Value{{"kind", "result"}, {"value", record["result"]}}));
  EXPECT_TRUE(json::equal(*step.rule, json::Value{{"operation", "data_summary"}, {"version", 1}}));
  EXPECT_EQ(step.explanation, "The middle pupil");
  ASSERT_TRUE(step.data.has_value());
  EXPECT_TRUE(json::equal(*step.data, record));
  EXPECT_FALSE(step.probability || step.counting || step.integer || step.sequence || step.algebra || step.logic);
  // The document lists the step and nothing else changes.
  EXPECT_EQ(made->document->working_step_ids, std::vector<std::string>{step.id});
  // Keeping an analysis makes a new document on top of the held one, with one more step and the
  // same items. It selects no item and makes no new data version, since an analysis reads the rows
  // without changing them.
  EXPECT_TRUE(made->document->items == book.snapshot.document->items);
  EXPECT_EQ(made->document->parent_id, book.snapshot.document->id);
  EXPECT_FALSE(made->selected_item_id.has_value());
  EXPECT_TRUE(made->items.empty() && made->data.versions.empty());

  // An explanation that is no text is left out.
  json::Value plain = asked;
  plain["explanation"] = 7;
  EXPECT_FALSE(book.edit("append_working_step", plain)->steps.front().explanation.has_value());

  struct Case {
    std::string key;
    json::Value value;
    std::string code;
    std::string message;
  };
  // The two context keys are checked separately and refused with different codes. An empty message
  // means that the code alone is compared. Each value is written over the working payload, so one
  // key is wrong at a time.
  const std::vector<Case> cases = {
      {"baseDocumentId", "old", "stale_document", "Review the current document before editing data."},
      {"contextVersionId", "old", "stale_context", "Use this item's recorded context."},
      {"contextId", "old", "invalid_request", "Choose the captured context."},
      {"columnId", "weight", "missing_column", ""},
  };
  for (const Case& c : cases) {
    json::Value payload = asked;
    payload[c.key] = c.value;
    app::Result<Prepared> refused = book.edit("append_working_step", payload);
    ASSERT_FALSE(refused.has_value()) << c.key;
    EXPECT_EQ(refused.error().code, c.code) << c.key;
    if (!c.message.empty()) {
      EXPECT_EQ(refused.error().message, c.message);
    }
  }

  // The hundredth step is kept; a full Working refuses a further one.
  Document full = *book.snapshot.document;
  // The copy keeps the document's id, so the edit still passes the check of its base. The 99
  // entries share one made-up name, so the limit goes by the length of the list: 99 + 1 is kept,
  // and a step on top of 100 is refused.
  full.working_step_ids.assign(99, "s");
  book.snapshot.document = full;
  app::Result<Prepared> hundredth = book.edit("append_working_step", asked);
  ASSERT_TRUE(hundredth.has_value()) << hundredth.error().message;
  EXPECT_EQ(hundredth->document->working_step_ids.size(), 100U);
  full.working_step_ids.push_back("s");
  book.snapshot.document = full;
  app::Result<Prepared> crowded = book.edit("append_working_step", asked);
  ASSERT_FALSE(crowded.has_value());
  EXPECT_EQ(crowded.error().code, "invalid_request");
  EXPECT_EQ(crowded.error().message, "Keep at most 100 Working steps.");
}

}  // namespace
}  // namespace lumaro::foundation::data
