// A disk that fills up while the store writes, on a real small disk of the
// test's own: a write the disk refuses for want of room has the service want
// room, as a store opened on a full disk does (the page then says so, and
// sends what waits again once the service wants none); the write is refused
// the same while the disk stays full, and made once there is room.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json/json.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/mounted_disk.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace full_disk_writes_test {
namespace {

namespace fs = std::filesystem;
using store::testing_support::envelope;
using store::testing_support::stroke;
using testing::fill;
using testing::ServiceFixture;

constexpr const char* kMountedAt = "LUMARO_TEST_FULL_DISK_WRITES_AT";
constexpr const char* kOnItsOwnDisk = "FullDiskWrites.OnAMountedDiskOfItsOwn";

// Run by the test below, in a program of its own.
TEST(FullDiskWrites, OnAMountedDiskOfItsOwn) {
  const char* at = std::getenv(kMountedAt);
  if (at == nullptr) GTEST_SKIP() << "run by AWriteRefusedForWantOfRoomHasTheServiceWantRoomUntilThereIsSome only";
  const fs::path disk = at;
  testing::TempDir elsewhere;
  {
    ServiceFixture fixture;
    fixture.folders(disk / "data", elsewhere.path() / "copies");
    const Answer made = fixture.run("create_notebook", {{"commandId", "create"}, {"title", "Full"}});
    ASSERT_TRUE(made.has_value()) << made.error().code;
    const std::string id = (*made)["notebook"]["id"].get<std::string>();
    EXPECT_FALSE(fixture.service().wants_room());
    const json::Value ink = envelope("ink-1", id, 1, {{"addStroke", stroke("s1", 120)}, {"activeStrokeIds", {"s1"}}});

    fill(disk / "filler");
    const Answer refused = fixture.run("apply_ink_edit", ink);
    ASSERT_FALSE(refused.has_value()) << "the full disk took the stroke";
    EXPECT_EQ(refused.error().code, "storage_unwritable");
    EXPECT_TRUE(fixture.service().wants_room()) << "a write refused for want of room left the service wanting none";
    // While the disk stays full, the service still wants room, and reads.
    EXPECT_TRUE(fixture.service().write_again());
    EXPECT_TRUE(fixture.service().wants_room());
    EXPECT_FALSE(fixture.run("apply_ink_edit", ink).has_value());
    EXPECT_TRUE(fixture.service().wants_room());
    const Answer read = fixture.run("open_notebook", {{"notebookId", id}});
    ASSERT_TRUE(read.has_value()) << read.error().code;
    EXPECT_EQ((*read)["notebook"]["revision"], 1);

    // Room is made: the service wants none, and the stroke is written.
    fs::remove(disk / "filler");
    EXPECT_FALSE(fixture.service().write_again());
    EXPECT_FALSE(fixture.service().wants_room());
    const Answer written = fixture.run("apply_ink_edit", ink);
    ASSERT_TRUE(written.has_value()) << written.error().code << " " << written.error().message;
    const Answer after = fixture.run("open_notebook", {{"notebookId", id}});
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ((*after)["notebook"]["revision"], 2);
    EXPECT_EQ((*after)["sourceRevision"]["activeStrokeIds"], json::Value::array({"s1"}));
    EXPECT_FALSE(fixture.service().wants_room());
  }
  std::ofstream(disk.parent_path() / "round-run") << "1\n";
}

TEST(FullDiskWrites, AWriteRefusedForWantOfRoomHasTheServiceWantRoomUntilThereIsSome) {
  testing::TempDir dir;
  const fs::path mount_point = dir / "disk";
  fs::create_directory(mount_point);
  const int status = testing::run_on_mounted_disk(mount_point, kMountedAt, kOnItsOwnDisk);
  ASSERT_NE(status, -1) << "the child ended by a signal";
  if (status == testing::kMayNotMount) GTEST_SKIP() << "no file system can be mounted here";
  EXPECT_EQ(status, 0) << "the round on the mounted disk failed (see above)";
  EXPECT_TRUE(fs::exists(dir / "round-run")) << "the round on the mounted disk did not run";
}

}  // namespace
}  // namespace full_disk_writes_test
}  // namespace lumaro::service
