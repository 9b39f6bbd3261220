// Starts on a disk with no room, on a real small disk of each test's own: the
// very first start (no store yet, the disk out of blocks or of inodes) says
// there is no room and makes the store once there is; a start after the
// window was killed, with a little room left, has a line the disk refuses
// wait for room and be written once there is some, leaving no empty page
// behind; and a write made as soon as room is made is not refused.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/mounted_disk.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace full_disk_starts_test {
namespace {

namespace fs = std::filesystem;
using store::testing_support::envelope;
using testing::fill;
using testing::ServiceFixture;

constexpr const char* kMountedAt = "LUMARO_TEST_FULL_DISK_STARTS_AT";

// Takes every free inode of the disk, as empty files in `folder`.
void fill_inodes(const fs::path& folder) {
  fs::create_directory(folder);
  for (int n = 0;; ++n) {
    const int fd = ::open((folder / std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) break;
    ::close(fd);
  }
}

// The disk of the round that runs this, or none when the round is not run.
std::optional<fs::path> mounted() {
  const char* at = std::getenv(kMountedAt);
  if (at == nullptr) return std::nullopt;
  return fs::path(at);
}

void round_run(const fs::path& disk) { std::ofstream(disk.parent_path() / "round-run") << "1\n"; }

// Runs the test `test` of this program on a disk of its own mounted with
// `options`; skipped, with the reason, where no file system can be mounted.
void on_its_own_disk(std::string_view test, const std::string& options = "size=8m,mode=0700") {
  testing::TempDir dir;
  const fs::path mount_point = dir / "disk";
  fs::create_directory(mount_point);
  const int status = testing::run_on_mounted_disk(mount_point, kMountedAt, test, options);
  ASSERT_NE(status, -1) << "the child ended by a signal";
  if (status == testing::kMayNotMount) GTEST_SKIP() << "no file system can be mounted here (no mount namespace)";
  EXPECT_EQ(status, 0) << "the round on the mounted disk failed (see above)";
  EXPECT_TRUE(fs::exists(dir / "round-run")) << "the round on the mounted disk did not run";
}

// The first start on a full disk answers the no-room failure, and once room
// is made the next start makes the store and writes.
void first_start(const fs::path& disk, void (*take_room)(const fs::path&), const fs::path& taken) {
  testing::TempDir elsewhere;
  take_room(taken);
  {
    ServiceFixture fixture;
    fixture.folders(disk / "data", elsewhere.path() / "copies");
    const app::Result<std::shared_ptr<AppService>> opened = fixture.open();
    ASSERT_FALSE(opened.has_value()) << "a store was opened on a full disk";
    EXPECT_EQ(opened.error().code, "storage_no_room") << opened.error().message;
    EXPECT_NE(opened.error().message.find("no room on the disk"), std::string::npos) << opened.error().message;
  }
  fs::remove_all(taken);
  ServiceFixture fixture;
  fixture.folders(disk / "data", elsewhere.path() / "copies");
  const Answer made = fixture.run("create_notebook", {{"commandId", "create"}, {"title", "First"}});
  ASSERT_TRUE(made.has_value()) << made.error().code << " " << made.error().message;
  EXPECT_FALSE(fixture.service().wants_room());
}

TEST(FullDiskStarts, FirstStartOutOfBlocks) {
  const std::optional<fs::path> disk = mounted();
  if (!disk) GTEST_SKIP() << "run by TheFirstStartOnAFullDiskSaysSoAndStartsOnceThereIsRoom only";
  first_start(*disk, fill, *disk / "filler");
  round_run(*disk);
}

TEST(FullDiskStarts, FirstStartOutOfInodes) {
  const std::optional<fs::path> disk = mounted();
  if (!disk) GTEST_SKIP() << "run by TheFirstStartOnAFullDiskSaysSoAndStartsOnceThereIsRoom only";
  first_start(*disk, fill_inodes, *disk / "files");
  round_run(*disk);
}

TEST(FullDiskStarts, TheFirstStartOnAFullDiskSaysSoAndStartsOnceThereIsRoom) {
  on_its_own_disk("FullDiskStarts.FirstStartOutOfBlocks");
  on_its_own_disk("FullDiskStarts.FirstStartOutOfInodes", "size=8m,nr_inodes=64,mode=0700");
}

// The notebooks of the list, each with its line count.
std::map<std::string, std::int64_t> lines_of(ServiceFixture& fixture) {
  std::map<std::string, std::int64_t> found;
  const Answer listed = fixture.run("list_notebooks", json::Value::object());
  if (!listed) return found;
  const json::Value& list = listed->is_array() ? *listed : (*listed)["notebooks"];
  for (const json::Value& notebook : list) {
    const std::string id = notebook["id"].get<std::string>();
    const Answer page = fixture.run("read_page_marking", {{"notebookId", id}});
    found[id] = page && page->is_object() && page->contains("rows") ? static_cast<std::int64_t>((*page)["rows"].size()) : 0;
  }
  return found;
}

std::uint64_t revision_of(ServiceFixture& fixture, const std::string& id) {
  const Answer read = fixture.run("open_notebook", {{"notebookId", id}});
  return read ? (*read)["notebook"]["revision"].get<std::uint64_t>() : 0;
}

// A disk out of inodes, with blocks free, while the window runs: a line the
// marker has no room to mark is refused in the disk's words, the service
// waits for room, and the line is marked once there is room.
TEST(FullDiskStarts, OutOfInodesWhileRunning) {
  const std::optional<fs::path> disk = mounted();
  if (!disk) GTEST_SKIP() << "run by ALineMarkedOutOfInodesIsRefusedInTheDisksWords only";
  testing::TempDir elsewhere;
  ServiceFixture fixture;
  fixture.folders(*disk / "data", elsewhere.path() / "copies");
  const Answer made = fixture.run("create_notebook", {{"commandId", "c-1"}, {"title", "Page"}});
  ASSERT_TRUE(made.has_value()) << made.error().code;
  const std::string id = (*made)["notebook"]["id"].get<std::string>();
  const auto line = [&](const char* command) {
    return fixture.run("write_page", envelope(command, id, revision_of(fixture, id), {{"lines", json::Value::array({"x+1=2"})}}));
  };
  fill_inodes(*disk / "files");
  const Answer refused = line("w-1");
  ASSERT_FALSE(refused.has_value()) << "a line was marked with no inode left";
  EXPECT_EQ(refused.error().code, "storage_unwritable");
  EXPECT_NE(refused.error().message.find("no room left on the disk"), std::string::npos) << refused.error().message;
  EXPECT_TRUE(fixture.service().wants_room());
  fs::remove_all(*disk / "files");
  fixture.clock().advance(std::chrono::seconds(2));
  EXPECT_FALSE(fixture.service().write_again());
  const Answer written = line("w-2");
  EXPECT_TRUE(written.has_value()) << written.error().code << " " << written.error().message;
  round_run(*disk);
}

TEST(FullDiskStarts, ALineMarkedOutOfInodesIsRefusedInTheDisksWords) {
  on_its_own_disk("FullDiskStarts.OutOfInodesWhileRunning", "size=8m,nr_inodes=64,mode=0700");
}

TEST(FullDiskStarts, AfterAKill) {
  const std::optional<fs::path> disk = mounted();
  if (!disk) GTEST_SKIP() << "run by ALineRefusedAfterAKillOnAFullDiskWaitsAndIsWrittenOnceThereIsRoom only";
  testing::TempDir elsewhere;
  const fs::path data = *disk / "data";
  // The first window writes a page and is killed.
  const pid_t window = ::fork();
  ASSERT_GE(window, 0);
  if (window == 0) {
    ServiceFixture fixture;
    fixture.folders(data, elsewhere.path() / "copies");
    const Answer made = fixture.run("create_notebook", {{"commandId", "c-1"}, {"title", "Before"}});
    if (!made) _exit(3);
    const std::string id = (*made)["notebook"]["id"].get<std::string>();
    const Answer written = fixture.run(
        "write_page", envelope("w-1", id, revision_of(fixture, id), {{"lines", json::Value::array({"x+1=2", "2x=4"})}}));
    if (!written) _exit(4);
    ::raise(SIGKILL);
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(window, &status, 0), window);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the first window ended with " << status;

  // The disk fills, leaving about 20 KiB.
  const fs::path filler = *disk / "filler";
  fill(filler);
  fs::resize_file(filler, fs::file_size(filler) - 20 * 1024);

  ServiceFixture fixture;
  fixture.folders(data, elsewhere.path() / "copies");
  // A new page's first line, as the page writes it.
  std::optional<std::string> page;
  const Answer made = fixture.run("create_notebook", {{"commandId", "c-2"}, {"title", "After"}});
  if (made) page = (*made)["notebook"]["id"].get<std::string>();
  const json::Value line = page ? envelope("w-2", *page, revision_of(fixture, *page), {{"lines", json::Value::array({"x+1=5"})}})
                                : json::Value();
  Answer written = page ? fixture.run("write_page", line) : Answer(std::unexpected(made.error()));
  if (!written) {
    // Refused: in the disk's words, and the service waits for room.
    EXPECT_EQ(written.error().code, "storage_unwritable") << written.error().message;
    EXPECT_TRUE(fixture.service().wants_room()) << "a line refused for want of room, and the service wants none: "
                                                << written.error().code << " " << written.error().message;
    fixture.clock().advance(std::chrono::seconds(2));
    EXPECT_TRUE(fixture.service().write_again()) << "the service wants no room while the disk has none";
  }

  // Room is made: the service writes again, and the line waiting is written.
  fs::remove(filler);
  fixture.clock().advance(std::chrono::seconds(2));
  EXPECT_FALSE(fixture.service().write_again());
  if (!page) {
    const Answer again = fixture.run("create_notebook", {{"commandId", "c-2"}, {"title", "After"}});
    ASSERT_TRUE(again.has_value()) << again.error().code;
    page = (*again)["notebook"]["id"].get<std::string>();
  }
  if (!written) {
    written = fixture.run("write_page", envelope("w-3", *page, revision_of(fixture, *page),
                                                 {{"lines", json::Value::array({"x+1=5"})}}));
    ASSERT_TRUE(written.has_value()) << written.error().code << " " << written.error().message;
  }
  fixture.restart();
  const std::map<std::string, std::int64_t> kept = lines_of(fixture);
  EXPECT_EQ(kept.size(), 2U);
  for (const auto& [id, lines] : kept) EXPECT_GT(lines, 0) << "an empty page " << id << " was left";
  EXPECT_EQ(kept.contains(*page) ? kept.at(*page) : -1, 1) << "the line typed after the kill is not on its page";
  round_run(*disk);
}

TEST(FullDiskStarts, ALineRefusedAfterAKillOnAFullDiskWaitsAndIsWrittenOnceThereIsRoom) {
  on_its_own_disk("FullDiskStarts.AfterAKill");
}

// A store opened for reading only, since the log a killed window left needs
// more room than the disk has: the write made as soon as room is made is
// written, however soon after the last try that found none.
TEST(FullDiskStarts, AtOnceAfterRoom) {
  const std::optional<fs::path> disk = mounted();
  if (!disk) GTEST_SKIP() << "run by AWriteAsSoonAsRoomIsMadeIsWritten only";
  testing::TempDir elsewhere;
  const fs::path data = *disk / "data";
  const pid_t window = ::fork();
  ASSERT_GE(window, 0);
  if (window == 0) {
    ServiceFixture fixture;
    fixture.folders(data, elsewhere.path() / "copies");
    for (int n = 0; n < 40; ++n)
      if (!fixture.run("create_notebook", {{"commandId", "c-" + std::to_string(n)}, {"title", "Page"}})) _exit(3);
    ::raise(SIGKILL);
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(window, &status, 0), window);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the first window ended with " << status;
  fill(*disk / "filler");
  ServiceFixture fixture;
  fixture.folders(data, elsewhere.path() / "copies");
  ASSERT_TRUE(fixture.service().wants_room()) << "the log was copied in on a full disk";
  const Answer refused = fixture.run("create_notebook", {{"commandId", "r-1"}, {"title", "Refused"}});
  ASSERT_FALSE(refused.has_value()) << "the full disk took the notebook";
  EXPECT_EQ(refused.error().code, "storage_unwritable");
  // Room is made; no time passes on the service's clock before the next write.
  fs::remove(*disk / "filler");
  const Answer written = fixture.run("create_notebook", {{"commandId", "r-2"}, {"title", "Written"}});
  EXPECT_TRUE(written.has_value()) << written.error().code << " " << written.error().message;
  EXPECT_FALSE(fixture.service().wants_room());
  round_run(*disk);
}

TEST(FullDiskStarts, AWriteAsSoonAsRoomIsMadeIsWritten) { on_its_own_disk("FullDiskStarts.AtOnceAfterRoom"); }

}  // namespace
}  // namespace full_disk_starts_test
}  // namespace lumaro::service
