// A store in a fresh folder with the helpers the command tests share: sending
// commands the way the page does (an envelope around a payload, a fresh
// command identifier each time), building strokes, and counting rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/store/store.hpp"
#include "core/json/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store::testing_support {

// Throws std::runtime_error on text that is not JSON, which GoogleTest reports as a failure of the
// running test. A slip in a literal therefore stops the test there.
inline json::Value parse(std::string_view text) {
  auto value = json::parse(text);
  if (!value) throw std::runtime_error("bad JSON in a test: " + std::string(text));
  return *value;
}

// Builds exactly four members, because the command frame refuses an envelope with one more or one
// less. The revision stays an integer: a floating-point 1.0 is refused as well.
inline json::Value envelope(std::string_view command_id, std::string_view notebook_id, std::uint64_t revision,
                            json::Value payload) {
  json::Value args = json::Value::object();
  args["commandId"] = command_id;
  args["notebookId"] = notebook_id;
  args["expectedRevision"] = revision;
  args["payload"] = std::move(payload);
  return args;
}

// A valid stroke of `samples` samples on a `width` by `height` surface.
inline json::Value stroke(std::string_view id, int samples = 3, double width = 800, double height = 600) {
  json::Value value = json::Value::object();
  value["id"] = id;
  value["surface"] = {{"width", width}, {"height", height}};
  value["pointerType"] = "pen";
  json::Value list = json::Value::array();
  for (int i = 0; i < samples; ++i) {
    // With the default surface, i = 0, 1, 2 gives points (1.5, 2), (2.5, 3), (3.5, 4) at 0, 8 and
    // 16 ms. The remainders keep x at 700.5 or less and y at 501 or less, so a smaller surface
    // needs few samples to stay valid.
    list.push_back({{"x", 1.5 + i % 700}, {"y", 2.0 + i % 500}, {"elapsedMs", 8.0 * i}, {"pressure", 0.5}});
  }
  value["samples"] = std::move(list);
  return value;
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { reopen(); }

  // The old store is dropped before the folder is opened again, so two stores never hold it at
  // once. What a test reads afterwards comes from disk, while the identifier counter runs on.
  void reopen() {
    store_.reset();
    auto opened = Store::open_in(dir_.path());
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    store_.emplace(std::move(*opened));
  }

  // The reference holds only until the next reopen(), which destroys the store behind it.
  Store& store() { return *store_; }
  base::Connection& db() { return store_->connection(); }

  std::string fresh_id() { return "cmd-" + std::to_string(next_++); }

  // create_notebook; answers the new notebook's identifier.
  std::string create(std::string_view title = "Notebook") {
    json::Value args = json::Value::object();
    args["commandId"] = fresh_id();
    args["title"] = title;
    auto answer = store_->apply_full("create_notebook", args);
    EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error().message);
    return answer ? (*answer)["notebook"]["id"].get<std::string>() : std::string();
  }

  // Reads the stored row, not the last answer, so it also sees revisions set by run().
  std::uint64_t revision(std::string_view notebook_id) {
    return static_cast<std::uint64_t>(integer("SELECT revision FROM notebooks WHERE id=?1", notebook_id));
  }

  // A command against the notebook's current revision (or the one given).
  app::Result<json::Value> send(std::string_view kind, std::string_view notebook_id, json::Value payload,
                                std::optional<std::uint64_t> at = std::nullopt) {
    // Tests whether a revision was given, not whether it is non-zero: an explicit 0 is sent as 0.
    const std::uint64_t expected = at ? *at : revision(notebook_id);
    return store_->apply_full(kind, envelope(fresh_id(), notebook_id, expected, std::move(payload)));
  }

  // A refusal is recorded as a non-fatal failure and gives a null value, so the test goes on.
  json::Value ok(std::string_view kind, std::string_view notebook_id, json::Value payload) {
    auto answer = send(kind, notebook_id, std::move(payload));
    EXPECT_TRUE(answer.has_value()) << kind << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }

  // Takes the first column of the first row. No row fails the test and gives -1.
  std::int64_t integer(std::string_view sql, base::Params params = {}) {
    auto found = db().query_row(sql, params.list(), [](const base::Row& row) { return row.get<std::int64_t>(0); });
    EXPECT_TRUE(found.has_value()) << sql;
    return found ? *found : -1;
  }

  std::string text(std::string_view sql, base::Params params = {}) {
    auto found = db().query_row(sql, params.list(), [](const base::Row& row) { return row.get<std::string>(0); });
    EXPECT_TRUE(found.has_value()) << sql;
    return found ? *found : std::string();
  }

  // Writes straight to the database, past the command frame: no command row, no action and no new
  // revision unless the SQL makes them.
  void run(std::string_view sql, base::Params params = {}) {
    auto done = db().execute(sql, params.list());
    ASSERT_TRUE(done.has_value()) << sql << ": " << done.error().display();
  }

 private:
  testing::TempDir dir_;
  // Declared after the folder, so it is destroyed first and the store closes before the folder
  // object goes.
  std::optional<Store> store_;
  int next_ = 0;
};

// Code and message must both match exactly. The fatal check leaves only this helper, not the
// calling test, but it keeps error() from being read on an answer that succeeded.
inline void expect_failure(const app::Result<json::Value>& answer, std::string_view code, std::string_view message) {
  ASSERT_FALSE(answer.has_value()) << json::write(*answer);
  EXPECT_EQ(answer.error().code, code);
  EXPECT_EQ(answer.error().message, message);
}

}  // namespace lumaro::store::testing_support
