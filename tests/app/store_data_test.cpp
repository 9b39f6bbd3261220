// The data store: uploads of originals in pieces (resuming at the acknowledged
// byte, sealing with the digest, refusals that leave nothing), the immutable
// writes with the notebook's storage bound counted in bytes, discards of
// originals that no dataset retains, pages of a proved original, and the row
// chunks kept parsed across commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/digest/digest.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/ids.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

using testing_support::envelope;
using testing_support::expect_failure;
using testing_support::parse;

json::Value byte_list(std::string_view bytes) {
  json::Value list = json::Value::array();
  for (char c : bytes) list.push_back(static_cast<unsigned char>(c));
  return list;
}

class DataStore : public testing_support::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    book_ = create();
  }

  app::Result<json::Value> upload(std::string_view kind, json::Value payload) {
    return send(kind, book_, std::move(payload));
  }
  json::Value piece(std::string_view id, std::size_t offset, std::string_view bytes) {
    return json::Value{{"importId", id}, {"offset", offset}, {"bytes", byte_list(bytes)}};
  }
  // A command under the identifier given, so that it can be sent again.
  app::Result<json::Value> send_as(std::string_view kind, std::string_view command_id, std::string_view notebook_id,
                                   json::Value payload) {
    return store().apply_full(kind, testing_support::envelope(command_id, notebook_id, revision(notebook_id),
                                                              std::move(payload)));
  }
  app::Result<json::Value> read(std::string_view name, json::Value args) {
    args["notebookId"] = book_;
    return store().data_read(name, args);
  }
  // The stored bytes of the counted tables, measured afresh.
  std::int64_t measured() {
    return integer(
        "SELECT coalesce(sum(length(CAST(data AS BLOB))),0) FROM (SELECT data FROM data_assets WHERE notebook_id=?1 "
        "UNION ALL SELECT data FROM data_asset_chunks WHERE notebook_id=?1 UNION ALL SELECT data FROM data_chunks WHERE "
        "notebook_id=?1 UNION ALL SELECT data FROM data_imports WHERE notebook_id=?1)",
        book_);
  }

  std::string book_;
};

TEST_F(DataStore, AnUploadResumesAtTheAcknowledgedByteAndSealsItsDigest) {
  std::string file(70'000, 'x');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('a' + i % 26);
  const std::uint64_t at = revision(book_);
  expect_failure(upload("begin_data_import", json::Value{{"importId", "up"}, {"byteLength", 8'388'609}}), "invalid_request",
                 "Choose a file within 8 MiB.");
  expect_failure(upload("begin_data_import", json::Value{{"importId", "up!"}, {"byteLength", 1}}), "invalid_request",
                 "The record identifier is invalid.");
  ok("begin_data_import", book_, json::Value{{"importId", "up"}, {"byteLength", file.size()}, {"name", std::string(513, 'n')}});
  ok("begin_data_import", book_, json::Value{{"importId", "up"}, {"byteLength", file.size()}, {"name", std::string(513, 'n')}});
  EXPECT_EQ(read("read_data_import", json::Value{{"importId", "up"}})->at("name"), "Imported table");

  ok("write_data_import_chunk", book_, piece("up", 0, file.substr(0, 65'536)));
  struct Case {
    json::Value payload;
    std::string code;
    std::string message;
  };
  const std::vector<Case> refusals = {
      {piece("up", 65'537, "y"), "invalid_request", "Resume at the acknowledged byte offset."},
      {piece("up", 100, "y"), "invalid_request", "Retry the original acknowledged chunk boundary."},
      {piece("up", 0, "z" + file.substr(1, 65'535)), "invalid_request",
       "The immutable record identity already has different contents."},
      {piece("up", 65'536, std::string(70'000 - 65'536 + 1, 'q')), "invalid_request",
       "Use chunks of 1\u201365536 bytes within the declared original."},
      {piece("up", 65'536, ""), "invalid_request", "Use chunks of 1\u201365536 bytes within the declared original."},
      {json::Value{{"importId", "up"}, {"bytes", byte_list("q")}}, "invalid_request", "Supply an upload offset."},
      {json::Value{{"importId", "up"}, {"offset", 65'536}, {"bytes", json::Value::array({256})}}, "invalid_data",
       "The notebook command or stored record is invalid."},
      {piece("nobody", 0, "q"), "not_found", "This record does not belong to the notebook."},
  };
  for (const Case& c : refusals) expect_failure(upload("write_data_import_chunk", c.payload), c.code, c.message);
  EXPECT_EQ(read("read_data_import", json::Value{{"importId", "up"}})->at("received"), 65'536);
  // The same piece again (a retry after a lost answer) changes nothing.
  ok("write_data_import_chunk", book_, piece("up", 0, file.substr(0, 65'536)));
  expect_failure(upload("finish_data_import", json::Value{{"importId", "up"}}), "invalid_request",
                 "Finish uploading all original bytes.");
  ok("write_data_import_chunk", book_, piece("up", 65'536, file.substr(65'536)));
  EXPECT_EQ(read("read_data_original", json::Value{{"assetId", "up"}})->at("bytes").size(), 65'536U);

  std::string upper = digest::sha256_hex(file);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  expect_failure(upload("finish_data_import", json::Value{{"importId", "up"}, {"sha256", upper}}), "invalid_request",
                 "The uploaded original hash differs.");
  EXPECT_EQ(read("read_data_import", json::Value{{"importId", "up"}})->at("status"), "staging");
  ok("finish_data_import", book_, json::Value{{"importId", "up"}, {"sha256", digest::sha256_hex(file)}});
  ok("finish_data_import", book_, json::Value{{"importId", "up"}});
  expect_failure(upload("write_data_import_chunk", piece("up", 0, "a")), "invalid_request",
                 "This original is already sealed or discarded.");
  EXPECT_EQ(revision(book_), at);

  // A piece stored in another layout of the same JSON reads alike.
  run("UPDATE data_asset_chunks SET data=' '||data||' ' WHERE id='up:0'");
  // Pages of the proved original.
  const json::Value first = *read("read_data_original", json::Value{{"assetId", "up"}, {"offset", -1}});
  EXPECT_EQ(first["byteLength"], 70'000);
  EXPECT_EQ(first["bytes"], byte_list(file.substr(0, 65'536)));
  EXPECT_EQ(read("read_data_original", json::Value{{"assetId", "up"}, {"offset", 65'536}})->at("bytes"),
            byte_list(file.substr(65'536)));
  EXPECT_TRUE(read("read_data_original", json::Value{{"assetId", "up"}, {"offset", 70'000}})->at("bytes").empty());
  // A piece changed behind the store's back is found on the next read: the
  // memo of a proved original holds only while its records are unchanged.
  run("UPDATE data_assets SET data=json_set(data,'$.sha256','0') WHERE id='up'");
  expect_failure(read("read_data_original", json::Value{{"assetId", "up"}}), "invalid_request",
                 "Original import hash differs from its sealed record.");
  run("UPDATE data_assets SET data=json_set(data,'$.sha256',?1) WHERE id='up'", digest::sha256_hex(file));
  ASSERT_TRUE(read("read_data_original", json::Value{{"assetId", "up"}}).has_value());
  expect_failure(read("read_data_views", json::Value::object()), "invalid_request", "Unknown data read.");

  run("UPDATE data_asset_chunks SET data=trim(data) WHERE id='up:0'");
  ok("discard_data_import", book_, json::Value{{"importId", "up"}});
  ok("discard_data_import", book_, json::Value{{"importId", "up"}});
  EXPECT_EQ(integer("SELECT count(*) FROM data_asset_chunks"), 0);
  expect_failure(read("read_data_original", json::Value{{"assetId", "up"}}), "invalid_request",
                 "Original import hash differs from its sealed record.");
  expect_failure(upload("finish_data_import", json::Value{{"importId", "up"}}), "invalid_request",
                 "Finish uploading all original bytes.");
  EXPECT_EQ(measured(), integer("SELECT bytes FROM data_usage WHERE notebook_id=?1", book_));
}

// An original is read through the key range of its own pieces; wherever that
// range could differ from the rule's statement (pieces chosen by the asset id
// inside them, in order of the offset inside them), the statement reads them.
TEST_F(DataStore, TheKeyRangeOfAnOriginalReadsWhatTheRuleOfItsPiecesReads) {
  ok("begin_data_import", book_, json::Value{{"importId", "up"}, {"byteLength", 6}});
  ok("begin_data_import", book_, json::Value{{"importId", "up-two"}, {"byteLength", 2}});
  // Sent out of order of their keys: "up:10" sorts before "up:3".
  for (const auto& [offset, bytes] : {std::pair<std::size_t, std::string>{0, "abc"}, {3, "d"}, {4, "ef"}})
    ok("write_data_import_chunk", book_, piece("up", offset, bytes));
  ok("write_data_import_chunk", book_, piece("up-two", 0, "zz"));
  // The rule, as the statement of the store's first reader.
  const auto by_rule = [&] {
    return integer(
        "SELECT count(*) FROM data_asset_chunks WHERE notebook_id=?1 AND json_extract(data,'$.assetId')='up'", book_);
  };
  const auto original = [&] { return data::original(db(), book_, "up"); };
  ASSERT_TRUE(original().has_value());
  EXPECT_EQ(*original(), "abcdef");
  EXPECT_EQ(*data::original(db(), book_, "up-two"), "zz");

  // A piece outside the range that names the asset belongs to it.
  run("INSERT INTO data_asset_chunks VALUES('elsewhere',?1,'{\"assetId\":\"up\",\"bytes\":[103],\"id\":\"elsewhere\","
      "\"notebookId\":\"x\",\"offset\":6}')",
      book_);
  EXPECT_EQ(by_rule(), 4);
  EXPECT_EQ(*original(), "abcdefg");
  run("DELETE FROM data_asset_chunks WHERE id='elsewhere'");
  // A piece inside the range that names another asset does not.
  run("UPDATE data_asset_chunks SET data=replace(data,'\"assetId\":\"up\"','\"assetId\":\"up-two\"') WHERE id='up:4'");
  EXPECT_EQ(by_rule(), 2);
  EXPECT_EQ(*original(), "abcd");
  EXPECT_EQ(data::original(db(), book_, "up-two").error().message, "Original import has an incomplete byte range.");
  run("UPDATE data_asset_chunks SET data=replace(data,'\"assetId\":\"up-two\"','\"assetId\":\"up\"') WHERE id='up:4'");
  // A piece whose key and offset disagree is placed by the offset inside it.
  run("UPDATE data_asset_chunks SET data=replace(data,'\"offset\":3}','\"offset\":5}') WHERE id='up:3'");
  EXPECT_EQ(original().error().message, "Original import has an incomplete byte range.");
  run("UPDATE data_asset_chunks SET data=replace(data,'\"offset\":5}','\"offset\":3}') WHERE id='up:3'");
  // A piece in another layout of the same JSON reads alike.
  run("UPDATE data_asset_chunks SET data=' '||data WHERE id='up:3'");
  EXPECT_EQ(*original(), "abcdef");
  // A piece that is not JSON fails in SQL as the statement does.
  run("UPDATE data_asset_chunks SET data='{' WHERE id='up:3'");
  const app::Result<std::string> broken = original();
  ASSERT_FALSE(broken.has_value());
  EXPECT_NE(broken.error().code, "invalid_request");
}

// The frame writes a piece's bytes once, for the command's hash and for the
// piece's stored text: both must be what writing the value itself gives.
TEST_F(DataStore, APieceListWrittenOnceIsTheTextOfItsValue) {
  const std::vector<json::Value> lists = {
      json::Value::array(), byte_list(std::string("\0\x09\x0a\x63\x64\xff", 6)), byte_list(std::string(65'536, '\x80')),
      json::Value::parse("[0,7,42,199,255]"), json::Value::array({json::Value(std::int64_t{5}), json::Value(std::int64_t{250})})};
  for (const json::Value& list : lists) {
    const std::optional<std::string> text = data::byte_list_text(list);
    ASSERT_TRUE(text.has_value()) << json::write(list).substr(0, 40);
    EXPECT_EQ(*text, json::write(list));
    const json::Value args{{"commandId", "c"},
                           {"expectedRevision", 1},
                           {"notebookId", "n"},
                           {"payload", {{"bytes", list}, {"importId", "up"}, {"offset", 0}}}};
    EXPECT_EQ(*store::hash("write_data_import_chunk", args, args["payload"]["bytes"], *text),
              *store::hash("write_data_import_chunk", args));
  }
  for (const char* other : {"[256]", "[-1]", "[1.0]", "[\"1\"]", "{}", "null", "[[1]]"})
    EXPECT_FALSE(data::byte_list_text(json::Value::parse(other)).has_value()) << other;

  // Through the frame: the stored piece is the record's own JSON text, and the
  // same command sent again replays while other bytes under its id do not.
  ok("begin_data_import", book_, json::Value{{"importId", "up"}, {"byteLength", 4}});
  const json::Value first = piece("up", 0, std::string("\x00\xff\x0a", 3));
  ASSERT_TRUE(send_as("write_data_import_chunk", "piece-1", book_, first).has_value());
  EXPECT_EQ(text("SELECT data FROM data_asset_chunks WHERE id='up:0'"),
            json::write(json::Value{{"assetId", "up"}, {"bytes", first["bytes"]}, {"id", "up:0"}, {"notebookId", book_},
                                    {"offset", 0}}));
  ASSERT_TRUE(send_as("write_data_import_chunk", "piece-1", book_, first).has_value());
  expect_failure(send_as("write_data_import_chunk", "piece-1", book_, piece("up", 0, "abc")), "command_conflict",
                 "This command identity has already been used for different content.");
}

// A finish leaves the original it proved for the next read, under the texts
// of the records it sealed; a refused finish leaves nothing.
TEST_F(DataStore, AFinishLeavesTheOriginalItSealedUnderItsRecords) {
  ok("begin_data_import", book_, json::Value{{"importId", "up"}, {"byteLength", 5}});
  ok("write_data_import_chunk", book_, piece("up", 0, "hello"));
  data::OriginalMemo memo;
  ASSERT_FALSE(data::import_change(db(), book_, "finish_data_import",
                                   json::Value{{"importId", "up"}, {"sha256", std::string(64, '0')}}, &memo)
                   .has_value());
  EXPECT_EQ(memo.bytes, nullptr);
  ASSERT_TRUE(data::import_change(db(), book_, "finish_data_import", json::Value{{"importId", "up"}}, &memo).has_value());
  ASSERT_NE(memo.bytes, nullptr);
  EXPECT_EQ(*memo.bytes, "hello");
  EXPECT_EQ(memo.notebook_id, book_);
  EXPECT_EQ(memo.asset_id, "up");
  EXPECT_EQ(memo.asset_text, text("SELECT data FROM data_assets WHERE id='up'"));
  EXPECT_EQ(memo.import_text, text("SELECT data FROM data_imports WHERE id='up'"));
  EXPECT_EQ(*data::remembered_original(db(), book_, "up", memo).value(), "hello");

  // Through the frame: the sealed original reads back, and a discard (which
  // rewrites the upload) ends what the finish left.
  ok("begin_data_import", book_, json::Value{{"importId", "two"}, {"byteLength", 3}});
  ok("write_data_import_chunk", book_, piece("two", 0, "abc"));
  ok("finish_data_import", book_, json::Value{{"importId", "two"}});
  EXPECT_EQ(read("read_data_original", json::Value{{"assetId", "two"}})->at("bytes"), byte_list("abc"));
  ok("discard_data_import", book_, json::Value{{"importId", "two"}});
  expect_failure(read("read_data_original", json::Value{{"assetId", "two"}}), "invalid_request",
                 "Original import hash differs from its sealed record.");
}

TEST_F(DataStore, AnEmptyOriginalSealsTheDigestOfNoBytes) {
  ok("begin_data_import", book_, json::Value{{"importId", "none"}, {"byteLength", 0}});
  expect_failure(upload("write_data_import_chunk", piece("none", 0, "a")), "invalid_request",
                 "Use chunks of 1\u201365536 bytes within the declared original.");
  ok("finish_data_import", book_, json::Value{{"importId", "none"}});
  EXPECT_EQ(text("SELECT json_extract(data,'$.sha256') FROM data_assets WHERE id='none'"), digest::sha256_hex(""));
  // A repeated begin after the upload moved on has other contents.
  expect_failure(upload("begin_data_import", json::Value{{"importId", "none"}, {"byteLength", 0}}), "invalid_request",
                 "The immutable record identity already has different contents.");
}

TEST_F(DataStore, StorageIsCountedInBytesAndKeptWithoutRescanning) {
  // Two-byte characters: counted as characters the records would seem half
  // their size.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\u00e9";
  ok("begin_data_import", book_, json::Value{{"importId", "w"}, {"byteLength", 3}, {"name", wide}});
  ok("write_data_import_chunk", book_, piece("w", 0, "abc"));
  EXPECT_EQ(integer("SELECT bytes FROM data_usage WHERE notebook_id=?1", book_), measured());
  EXPECT_GT(measured(), integer("SELECT sum(length(data)) FROM data_imports") + integer("SELECT sum(length(data)) FROM data_assets") +
                            integer("SELECT sum(length(data)) FROM data_asset_chunks"));

  const std::string record = "{\"rows\":\"\u00e9\u00e9\"}";  // 15 characters, 17 bytes
  run("UPDATE data_usage SET bytes=?1 WHERE notebook_id=?2",
      {static_cast<std::int64_t>(data::kStorageLimit) - static_cast<std::int64_t>(record.size()) + 1, book_});
  const app::Status over = data::insert(db(), data::Records::Chunks, book_, "c1", record);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, "data_storage_limit");
  EXPECT_EQ(over.error().message, "Data storage in this notebook exceeds 256 MiB.");
  run("UPDATE data_usage SET bytes=?1 WHERE notebook_id=?2",
      {static_cast<std::int64_t>(data::kStorageLimit) - static_cast<std::int64_t>(record.size()), book_});
  ASSERT_TRUE(data::insert(db(), data::Records::Chunks, book_, "c1", record).has_value());
  // The same record again writes nothing, even above the bound.
  ASSERT_TRUE(data::insert(db(), data::Records::Chunks, book_, "c1", record).has_value());
  const app::Status other = data::insert(db(), data::Records::Chunks, book_, "c1", "{}");
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().message, "The immutable record identity already has different contents.");
  const std::string second = create("Second");
  const app::Status foreign = data::insert(db(), data::Records::Chunks, second, "c1", record);
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(foreign.error().message, "The immutable record identity already has different contents.");
  EXPECT_EQ(integer("SELECT bytes FROM data_usage WHERE notebook_id=?1", book_),
            static_cast<std::int64_t>(data::kStorageLimit));

  // The total is kept across openings, and made again from what the tables
  // hold by an opening that finds it missing.
  run("DROP TABLE data_usage");
  reopen();
  EXPECT_EQ(integer("SELECT bytes FROM data_usage WHERE notebook_id=?1", book_), measured());
}

TEST_F(DataStore, ADiscardIsRefusedOnlyForTheOriginalADatasetNames) {
  for (std::string_view id : {"a_c", "abc"}) {
    ok("begin_data_import", book_, json::Value{{"importId", id}, {"byteLength", 1}});
    ok("write_data_import_chunk", book_, piece(id, 0, "1"));
    ok("finish_data_import", book_, json::Value{{"importId", id}});
  }
  const std::string version =
      R"({"id":"v","notebookId":")" + book_ +
      R"(","datasetId":"d","parentId":null,"schemaHash":"h","chunks":[],"rowCount":0,"sources":[{"kind":"asset","assetId":"abc"}]})";
  ASSERT_TRUE(data::insert(db(), data::Records::Versions, book_, "v", version).has_value());
  // A pattern match would take "a_c" for "abc" ("_" matches any character).
  ok("discard_data_import", book_, json::Value{{"importId", "a_c"}});
  expect_failure(upload("discard_data_import", json::Value{{"importId", "abc"}}), "invalid_request",
                 "The original is retained by a dataset.");
  EXPECT_EQ(read("read_data_import", json::Value{{"importId", "abc"}})->at("status"), "sealed");
}

TEST_F(DataStore, TheDataViewKeepsAnyValueOfItsKnownKeys) {
  ok("set_data_view", book_, json::Value{{"generation", 1}, {"reviewDraft", "draft"}, {"itemView", {{"lens", 1}}}});
  json::Value view = *read("read_data_view", json::Value::object());
  EXPECT_EQ(view["generation"], 1);
  EXPECT_EQ(view["reviewDraft"], "draft");
  EXPECT_TRUE(view["items"].empty());
  expect_failure(upload("set_data_view", json::Value{{"generation", 2}, {"itemId", "i"}, {"itemView", {{"lens", 1}}}}),
                 "invalid_request", "Open a document.");
  expect_failure(upload("set_data_view", json::Value{{"generation", 2.0}}), "invalid_request",
                 "Qualify the saved view with a generation.");
  json::Value big{{"generation", 3}, {"reviewDraft", std::string(262'144, 'x')}};
  expect_failure(upload("set_data_view", big), "invalid_request",
                 "Keep view drafts within 256 KiB; use an import for larger tables.");
  big["generation"] = 1;
  ok("set_data_view", book_, big);
  EXPECT_EQ(read("read_data_view", json::Value::object())->at("reviewDraft"), "draft");
}

TEST(ChunkCache, KeepsTheMostRecentlyUsedWithinItsBoundAndForgetsANotebook) {
  data::ChunkCache cache(10);
  const auto rows = std::make_shared<const std::vector<lumaro::data::Row>>();
  cache.keep("a", "1", rows, 4);
  cache.keep("a", "2", rows, 4);
  EXPECT_EQ(cache.find("a", "1"), rows);  // now the most recently used
  cache.keep("b", "1", rows, 4);          // makes room by letting a/2 go
  EXPECT_EQ(cache.find("a", "2"), nullptr);
  EXPECT_EQ(cache.held(), 8U);
  cache.keep("b", "2", rows, 11);  // longer than the bound: not kept, nothing let go
  EXPECT_EQ(cache.find("b", "2"), nullptr);
  EXPECT_EQ(cache.held(), 8U);
  cache.forget("a");
  EXPECT_EQ(cache.find("a", "1"), nullptr);
  EXPECT_EQ(cache.find("b", "1"), rows);
  EXPECT_EQ(cache.held(), 4U);
}

TEST_F(DataStore, ATableReadOnceIsNotReadAgainUntilItsNotebookIsForgotten) {
  const std::string table = "name,height\nAda,150\nBo,161\n";
  ok("begin_data_import", book_, json::Value{{"importId", "t"}, {"byteLength", table.size()}});
  ok("write_data_import_chunk", book_, piece("t", 0, table));
  ok("finish_data_import", book_, json::Value{{"importId", "t"}, {"sha256", digest::sha256_hex(table)}});
  const auto snapshot = [&](json::Value payload) {
    return store().edit_snapshot(json::Value{{"notebookId", book_}, {"payload", std::move(payload)}}, false);
  };
  const lumaro::foundation::Snapshot empty = *snapshot(json::Value::object());
  const json::Value accept = envelope(
      "accept", book_, revision(book_),
      json::Value{{"baseDocumentId", empty.document ? json::Value(empty.document->id) : json::Value(nullptr)},
                  {"importId", "t"},
                  {"mappingConfirmed", true},
                  {"specification", parse(R"({"kind":"dataInvestigation","name":"Heights","question":"","observationUnit":"one pupil","collectionDescription":"","originKind":"observed","columns":[{"id":"name","name":"Name","kind":"text","unitLabel":"","categoryLevels":[],"interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},"booleanTokenMap":{"false":false,"true":true}}},{"id":"height","name":"Height","kind":"numeric","unitLabel":"cm","categoryLevels":[],"interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},"booleanTokenMap":{"false":false,"true":true}}}]})")}});
  lumaro::foundation::Prepared prepared = *lumaro::foundation::prepare("accept_data", accept, *store().edit_snapshot(accept, false));
  ASSERT_TRUE(store().apply_foundation("accept_data", accept, std::move(prepared)).has_value());
  const json::Value item = json::to_value(snapshot(json::Value::object())->items.back().reference());
  const auto rows_read = [&]() -> app::Result<std::string> {
    const lumaro::foundation::Snapshot read = LUMARO_TRY(snapshot(json::Value{{"item", item}}));
    json::Value chunks = json::Value::object();
    for (const auto& [chunk, rows] : read.data.rows) chunks[chunk] = json::to_value(*rows);
    return json::write(chunks);
  };

  const std::string first = *rows_read();
  EXPECT_NE(first.find("\"Ada\""), std::string::npos) << first;
  // Stored text that no longer parses as a chunk: a read that went back to
  // the store would refuse it.
  run("UPDATE data_chunks SET data='{}' WHERE notebook_id=?1", book_);
  EXPECT_EQ(rows_read(), first);

  ASSERT_TRUE(store().forget_notebook(json::Value{{"notebookId", book_}}).has_value());
  EXPECT_FALSE(rows_read().has_value());
}

}  // namespace
}  // namespace lumaro::store
