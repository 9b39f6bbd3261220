// A disk that refuses the store's writes is told as full only when the system
// says it has no room (ENOSPC, EDQUOT): a disk that fails (EIO) or is read
// only (EROFS) is answered as a failing store and never has the service want
// room, and a spent quota is worded as a full disk and waits for room, like
// ENOSPC. A write the disk takes while the store waits for room has it wait
// no more.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <tuple>

#include "app/base/error.hpp"
#include "app/model/error.hpp"
#include "app/store/copy_check/copies.hpp"
#include "core/json/json.hpp"
#include "tests/support/disk_faults.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace failing_disk_words_test {
namespace {

using testing::ServiceFixture;

struct Case {
  const char* what;
  int sqlite;
  int system;
  const char* code;
  bool no_room;
};

TEST(FailingDiskWords, OnlyAWantOfRoomIsToldAsNoRoom) {
  const Case cases[] = {
      {"a failing disk", SQLITE_IOERR_WRITE, EIO, "storage_error", false},
      {"a read-only file system", SQLITE_IOERR_WRITE, EROFS, "storage_error", false},
      {"a spent quota", SQLITE_IOERR_WRITE, EDQUOT, "storage_unwritable", true},
      {"a full disk", SQLITE_FULL, ENOSPC, "storage_unwritable", true},
  };
  for (const Case& c : cases) {
    ServiceFixture fixture;
    const Answer made = fixture.run("create_notebook", {{"commandId", "c-1"}, {"title", "Page"}});
    ASSERT_TRUE(made.has_value()) << c.what;
    {
      const testing::DiskFaults faults(fixture.data(), c.sqlite, c.system, true);
      // The store is opened again while the disk refuses its writes.
      fixture.restart();
      const app::Result<std::shared_ptr<AppService>> opened = fixture.open();
      if (!c.no_room && !opened) {
        EXPECT_EQ(opened.error().code, "storage_error") << c.what << ": " << opened.error().message;
      } else {
        ASSERT_TRUE(opened.has_value()) << c.what << ": " << opened.error().code;
        AppService& service = **opened;
        EXPECT_EQ(service.wants_room(), c.no_room) << c.what << ": the store's opening";
        const Answer created = service.run("create_notebook", {{"commandId", "c-2"}, {"title", "Refused"}});
        ASSERT_FALSE(created.has_value()) << c.what << ": the refusing disk took the notebook";
        EXPECT_EQ(created.error().code, c.code) << c.what << ": " << created.error().message;
        EXPECT_EQ(service.wants_room(), c.no_room) << c.what << ": after a refused write";
      }
    }
    fixture.restart();
    const Answer after = fixture.run("create_notebook", {{"commandId", "c-3"}, {"title", "Written"}});
    EXPECT_TRUE(after.has_value()) << c.what << ": " << after.error().code;
  }
}

// A store whose write the disk refused for want of room, and which then takes
// a write with no more room shown than at the refusal (a smaller write, room
// made and taken again meanwhile): the write proves there is room, and the
// service wants none. A write refused again has it want room again.
TEST(FailingDiskWords, AWriteTheDiskTookEndsTheWaitForRoom) {
  for (const auto& [what, code, system] : {std::tuple{"a full disk", SQLITE_FULL, ENOSPC}}) {
    ServiceFixture fixture;
    ASSERT_TRUE(fixture.run("create_notebook", {{"commandId", "c-1"}, {"title", "Page"}}).has_value()) << what;
    testing::DiskFaults faults(fixture.data(), code, system);
    faults.pause();
    // The store is opened for writing, its files watched.
    fixture.restart();
    ASSERT_TRUE(fixture.run("create_notebook", {{"commandId", "c-2"}, {"title", "Written"}}).has_value()) << what;
    ASSERT_FALSE(fixture.service().wants_room()) << what;

    faults.resume();
    const Answer refused = fixture.run("create_notebook", {{"commandId", "c-3"}, {"title", "Refused"}});
    ASSERT_FALSE(refused.has_value()) << what << ": the refusing disk took the notebook";
    EXPECT_EQ(refused.error().code, "storage_unwritable") << what;
    ASSERT_TRUE(fixture.service().wants_room()) << what << ": after a refused write";

    faults.pause();
    const Answer taken = fixture.run("create_notebook", {{"commandId", "c-4"}, {"title", "Taken"}});
    ASSERT_TRUE(taken.has_value()) << what << ": " << taken.error().code;
    EXPECT_FALSE(fixture.service().wants_room()) << what << ": a write the disk took left the service wanting room";

    faults.resume();
    EXPECT_FALSE(fixture.run("create_notebook", {{"commandId", "c-5"}, {"title", "Refused again"}}).has_value()) << what;
    EXPECT_TRUE(fixture.service().wants_room()) << what << ": after a write refused again";
  }
}

// The conversion of the database layer's failures: a refusal the system
// told as no room is worded as a full disk's, whatever SQLite's code.
TEST(FailingDiskWords, AQuotaIsWordedAsAFullDisk) {
  base::Error quota = base::Error::sqlite(SQLITE_IOERR_WRITE, "disk I/O error");
  std::get<base::Error::Sqlite>(quota.kind).system_errno = EDQUOT;
  base::Error failing = base::Error::sqlite(SQLITE_IOERR_WRITE, "disk I/O error");
  std::get<base::Error::Sqlite>(failing.kind).system_errno = EIO;
  base::Error index = base::Error::sqlite(SQLITE_IOERR_SHMSIZE, "disk I/O error");
  std::get<base::Error::Sqlite>(index.kind).system_errno = EIO;
  EXPECT_EQ(model::AppError(quota).code, "storage_unwritable");
  EXPECT_EQ(model::AppError(failing).code, "storage_error");
  EXPECT_EQ(model::AppError(index).code, "storage_error");
  EXPECT_TRUE(quota.no_room());
  EXPECT_FALSE(failing.no_room());
  EXPECT_FALSE(index.no_room());
  EXPECT_TRUE(base::Error::sqlite(SQLITE_FULL, "database or disk is full").no_room());
}

// A copy or an export the disk refused is told in the learner's words,
// never in SQLite's ("disk I/O error").
TEST(FailingDiskWords, ACopyTheDiskRefusedIsToldInTheLearnersWords) {
  struct Failure {
    const char* what;
    int code;
    int system;
    const char* answer;
    const char* message;
  };
  const Failure failures[] = {
      {"a failing disk", SQLITE_IOERR_WRITE, EIO, "copy_error", "The disk could not be read or written. Nothing was changed."},
      {"a failing read", SQLITE_IOERR_READ, EIO, "copy_error", "The disk could not be read or written. Nothing was changed."},
      {"a spent quota", SQLITE_IOERR_WRITE, EDQUOT, "storage_unwritable", "There is no room for the copy."},
      {"a full disk", SQLITE_FULL, 0, "storage_unwritable", "There is no room for the copy."},
      {"the copy's own content", SQLITE_CONSTRAINT, 0, "copy_error", "UNIQUE constraint failed: notebooks.id"},
  };
  for (const Failure& f : failures) {
    base::Error error = base::Error::sqlite(f.code, f.code == SQLITE_CONSTRAINT ? "UNIQUE constraint failed: notebooks.id"
                                                                                : "disk I/O error");
    std::get<base::Error::Sqlite>(error.kind).system_errno = f.system;
    const model::AppError told = store::copy::failure(error);
    EXPECT_EQ(told.code, f.answer) << f.what;
    EXPECT_EQ(told.message, f.message) << f.what;
  }
}

}  // namespace
}  // namespace failing_disk_words_test
}  // namespace lumaro::service
