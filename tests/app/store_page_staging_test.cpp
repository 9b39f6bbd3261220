// The staging allowance of page imports (512 MiB of declared originals over
// all notebooks) after imports were abandoned: a process killed mid-upload
// leaves its imports receiving, and they keep their share across openings so
// that the uploads can resume. The space comes back when each notebook's open
// imports are listed and discarded (or finished); nothing is dropped behind
// the learner's back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

constexpr std::uint64_t kTwentyMiB = 20'971'520;

class PageStaging : public testing_support::StoreFixture {
 protected:
  app::Result<json::Value> begin(const std::string& notebook, const std::string& import_id) {
    json::Value args = json::Value::object();
    args["notebookId"] = notebook;
    args["importId"] = import_id;
    args["byteLength"] = kTwentyMiB;
    args["name"] = "Page";
    args["mime"] = "image/jpeg";
    args["origin"] = "camera";
    args["sha256"] = std::string(64, 'a');
    return store().page_stage("begin_page_import", args);
  }

  json::Value open_imports(const std::string& notebook) {
    app::Result<json::Value> listed = store().page_read("list_page_imports", {{"notebookId", notebook}});
    EXPECT_TRUE(listed.has_value()) << (listed ? "" : listed.error().message);
    return listed ? *listed : json::Value::array();
  }

  app::Status discard(const std::string& notebook, const std::string& import_id) {
    auto done = store().page_stage("discard_page_import", {{"notebookId", notebook}, {"importId", import_id}});
    if (!done) return std::unexpected(done.error());
    return {};
  }
};

TEST_F(PageStaging, AbandonedImportsHoldTheAllowanceUntilListedAndDiscarded) {
  const std::string first = create("First");
  const std::string second = create("Second");
  // 25 originals of 20 MiB fill the allowance but for 12 MiB, over two notebooks.
  for (int i = 0; i < 25; ++i) {
    const std::string& notebook = i % 2 == 0 ? first : second;
    ASSERT_TRUE(begin(notebook, "upload-" + std::to_string(i)).has_value()) << i;
  }
  auto chunk = store().page_stage("write_page_import_chunk", {{"notebookId", first},
                                                              {"importId", "upload-0"},
                                                              {"offset", 0},
                                                              {"bytes", "aGVsbG8="},
                                                              {"sha256", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"}});
  ASSERT_TRUE(chunk.has_value()) << chunk.error().message;

  // The process is killed: nothing stopped them, and the next opening keeps
  // them as they were, still counting.
  reopen();
  auto refused = begin(first, "late");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "staging_limit");
  EXPECT_EQ(refused.error().message, "Finish or discard interrupted imports before adding more images.");

  // Each notebook lists its own, with the bytes already received.
  const json::Value listed_first = open_imports(first);
  const json::Value listed_second = open_imports(second);
  ASSERT_EQ(listed_first.size(), 13U);
  ASSERT_EQ(listed_second.size(), 12U);
  EXPECT_EQ(listed_first[0]["importId"], "upload-0");
  EXPECT_EQ(listed_first[0]["status"], "receiving");
  EXPECT_EQ(listed_first[0]["receivedBytes"], 5);

  // Discarding one import of the other notebook gives its share back to every
  // notebook; the discarded one is listed no more and its chunks are gone.
  ASSERT_TRUE(discard(second, listed_second[0]["importId"].get<std::string>()));
  EXPECT_EQ(open_imports(second).size(), 11U);
  ASSERT_TRUE(begin(first, "late").has_value());
  EXPECT_FALSE(begin(first, "later").has_value());
  ASSERT_TRUE(discard(first, "upload-0"));
  EXPECT_EQ(integer("SELECT COUNT(*) FROM page_import_chunks WHERE import_id='upload-0'"), 0);
  EXPECT_TRUE(begin(first, "later").has_value());
  // A discarded identity is never reused for other content.
  EXPECT_EQ(store().page_stage("resume_page_import", {{"notebookId", first}, {"importId", "upload-0"}}).error().message,
            "This import cannot be resumed.");
}

}  // namespace
}  // namespace lumaro::store
