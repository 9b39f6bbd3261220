// The write-ahead log under the file layer that gathers its writes: what a
// commit wrote is in the file before another connection can be told of it,
// whatever the synchronous setting; a commit larger than one gathered write
// arrives whole, wherever its commit frame falls; a transaction that spills pages reads them back, rolls them
// back and commits them. A commit whose flush of the log is refused leaves
// its connection unsettled, and what the log holds of it is read by that
// connection opened again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "app/base/connection.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::base {
namespace {

Result<std::int64_t> whole_number(const Row& row) { return row.get<std::int64_t>(0); }
Result<std::string> text_column(const Row& row) { return row.get<std::string>(0); }

// A body of `size` bytes that differs from row to row and along its length.
std::string body(std::int64_t id, std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (id * 7 + static_cast<std::int64_t>(i) / 13) % 26);
  return text;
}

class LogWrites : public ::testing::Test {
 protected:
  std::unique_ptr<Connection> open(std::string_view settings) {
    auto opened = Connection::open(folder_.path() / "log.sqlite3");
    EXPECT_TRUE(opened) << opened.error().display();
    auto connection = std::make_unique<Connection>(std::move(*opened));
    EXPECT_TRUE(connection->execute_batch(std::string("PRAGMA journal_mode=WAL;") + std::string(settings) +
                                          "CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, body TEXT NOT NULL);"));
    return connection;
  }

  static void insert(Connection& db, std::int64_t id, std::size_t size) {
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES(?1,?2)", {id, body(id, size)}));
  }

  // Every row reads back as written, and there are `rows` of them.
  static void expect_rows(Connection& db, std::int64_t rows, std::size_t size_of(std::int64_t)) {
    ASSERT_EQ(*db.query_row("SELECT count(*) FROM t", {}, whole_number), rows);
    for (std::int64_t id = 1; id <= rows; ++id) {
      const auto text = db.query_row("SELECT body FROM t WHERE id=?1", {id}, text_column);
      ASSERT_TRUE(text) << "row " << id << ": " << text.error().display();
      ASSERT_EQ(*text, body(id, size_of(id))) << "row " << id;
    }
  }

  testing::TempDir folder_;
};

// Small rows (one page or two per commit) alternate with commits of about
// 600 KB, several times what one gathered write may carry.
std::size_t mixed_size(std::int64_t id) { return id % 5 == 0 ? 600'000 : 40 + static_cast<std::size_t>(id) * 31; }

TEST_F(LogWrites, EveryCommitIsInTheFileBeforeAnotherConnectionReadsIt) {
  for (const std::string_view synchronous : {"FULL", "NORMAL", "OFF"}) {
    SCOPED_TRACE(synchronous);
    {
      auto writer = open("PRAGMA synchronous=" + std::string(synchronous) + ";");
      auto reader = open("");
      ASSERT_TRUE(writer->execute_batch("DELETE FROM t;"));
      for (std::int64_t id = 1; id <= 12; ++id) {
        insert(*writer, id, mixed_size(id));
        ASSERT_EQ(*reader->query_row("SELECT count(*) FROM t", {}, whole_number), id);
        ASSERT_EQ(*reader->query_row("SELECT body FROM t WHERE id=?1", {id}, text_column), body(id, mixed_size(id)));
      }
    }
    auto reopened = open("");
    expect_rows(*reopened, 12, mixed_size);
    EXPECT_EQ(*reopened->query_row("PRAGMA integrity_check", {}, text_column), "ok");
  }
}

TEST_F(LogWrites, ACommitFrameThatStartsAFreshGatheredWriteIsWritten) {
  // Commits of 1 to 40 rows of about a page each put the commit frame at
  // every place of a gathered write, among them the one where its header
  // still fits and its page does not.
  for (const std::string_view synchronous : {"NORMAL", "OFF"}) {
    SCOPED_TRACE(synchronous);
    auto writer = open("PRAGMA synchronous=" + std::string(synchronous) + "; PRAGMA wal_autocheckpoint=0;");
    auto reader = open("");
    ASSERT_TRUE(writer->execute_batch("DELETE FROM t;"));
    std::int64_t rows = 0;
    for (int count = 1; count <= 40; ++count) {
      SCOPED_TRACE(count);
      {
        auto transaction = writer->transaction();
        ASSERT_TRUE(transaction);
        for (int i = 0; i < count; ++i) {
          ++rows;
          insert(*writer, rows, 3'000);
        }
        ASSERT_TRUE(transaction->commit());
      }
      const auto seen = reader->query_row("SELECT count(*) FROM t", {}, whole_number);
      ASSERT_TRUE(seen) << seen.error().display();
      ASSERT_EQ(*seen, rows);
      ASSERT_EQ(*reader->query_row("SELECT body FROM t WHERE id=?1", {rows}, text_column), body(rows, 3'000));
    }
  }
}

std::size_t spilled_size(std::int64_t) { return 9'000; }

TEST_F(LogWrites, ATransactionThatSpillsReadsBackRollsBackAndCommits) {
  // A cache of about 16 pages makes a 2 MB transaction write most of its pages
  // to the log before it commits, and read them back from there.
  auto writer = open("PRAGMA synchronous=NORMAL; PRAGMA cache_size=-64;");
  auto reader = open("");
  insert(*writer, 1, spilled_size(1));

  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    {
      auto transaction = writer->transaction();
      ASSERT_TRUE(transaction);
      for (std::int64_t id = 2; id <= 230; ++id) insert(*writer, id, spilled_size(id));
      expect_rows(*writer, 230, spilled_size);
      if (commit) {
        ASSERT_TRUE(transaction->commit());
      }
    }  // dropped uncommitted: rolled back
    const std::int64_t rows = commit ? 230 : 1;
    expect_rows(*reader, rows, spilled_size);
    expect_rows(*writer, rows, spilled_size);
  }
  writer.reset();
  reader.reset();
  auto reopened = open("");
  expect_rows(*reopened, 230, spilled_size);
  EXPECT_EQ(*reopened->query_row("PRAGMA integrity_check", {}, text_column), "ok");
}

// Refused once, the flush of the commit fails it: the connection reads the
// store without it and is unsettled; closed, it empties the log, and opened
// again reads nothing of it. Refused twice, the closing cannot empty the log
// either, and the connection opened again reads the commit back from it.
TEST_F(LogWrites, ARefusedFlushOfACommitIsReadAsTheLogHoldsItOnceTheConnectionIsOpenedAgain) {
  for (const std::size_t refusals : {1, 2}) {
    SCOPED_TRACE(std::to_string(refusals) + " refused");
    auto db = open("PRAGMA synchronous=FULL;");
    ASSERT_TRUE(db->execute_batch("DELETE FROM t;"));
    insert(*db, 1, 100);
    {
      testing::LogFlushes flushes;
      flushes.fail_nth(0, EIO, refusals);
      auto transaction = db->transaction(Connection::Begin::Immediate);
      ASSERT_TRUE(transaction);
      insert(*db, 2, 100);
      const Result<void> committed = transaction->commit();
      ASSERT_FALSE(committed);
      EXPECT_EQ(std::get<Error::Sqlite>(committed.error().kind).primary_code(), 10);  // SQLITE_IOERR
      EXPECT_TRUE(flushes.refused());
      EXPECT_TRUE(db->commit_unsettled());
      EXPECT_EQ(*db->query_row("SELECT count(*) FROM t", {}, whole_number), 1);
      ASSERT_TRUE(db->reopen());
    }
    EXPECT_FALSE(db->commit_unsettled());
    EXPECT_EQ(*db->query_row("SELECT count(*) FROM t", {}, whole_number), refusals == 1 ? 1 : 2);
    EXPECT_EQ(*db->query_row("PRAGMA integrity_check", {}, text_column), "ok");
  }
}

}  // namespace
}  // namespace lumaro::base
