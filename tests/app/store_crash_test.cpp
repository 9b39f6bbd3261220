// A process that applies notebook commands is killed at random moments; the
// store it leaves behind must hold every command it saw committed, nothing of
// a command it did not finish, a revision that counts exactly the changing
// commands, and the same answers on replay. And a store whose log still
// holds work when the disk is full at the next start is read, and writes
// again once there is room.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/store/store.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/disk_faults.hpp"
#include "tests/support/kill_child.hpp"
#include "tests/support/mounted_disk.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace store_crash_test {
namespace {

using testing_support::envelope;
using testing_support::stroke;

constexpr int kRounds = 8;
constexpr int kMaxCommandsPerRound = 100000;

// Command n of the sequence: a rename to a new title, a rename to the title it
// already has (changes nothing), or a new stroke on the page.
bool changes(int n) { return n % 3 != 1; }

std::string kind_of(int n) { return n % 3 == 2 ? "apply_ink_edit" : "rename_notebook"; }

json::Value payload_of(int n) {
  if (n % 3 == 0) return {{"title", "T" + std::to_string(n)}};
  if (n % 3 == 1) return {{"title", "T" + std::to_string(n - 1)}};
  const std::string id = "s" + std::to_string(n);
  return {{"addStroke", stroke(id, 20)}, {"activeStrokeIds", {id}}};
}

// The revision command n is sent against: 1 plus the changing commands before it.
std::uint64_t revision_before(int n) {
  std::uint64_t revision = 1;
  for (int i = 0; i < n; ++i) revision += changes(i) ? 1 : 0;
  return revision;
}

json::Value arguments_of(const std::string& notebook, int n) {
  return envelope("c" + std::to_string(n), notebook, revision_before(n), payload_of(n));
}

std::string fingerprint(const json::Value& answer) { return digest::sha256_hex(json::write(answer)); }

// The child: applies commands from `first` on and reports each committed one
// as "n fingerprint\n". It never returns.
[[noreturn]] void apply_until_killed(const std::filesystem::path& folder, const std::string& notebook, int first,
                                     int report) {
  auto store = Store::open_in(folder);
  if (!store) _exit(2);
  if (::write(report, "ready\n", 6) != 6) _exit(4);
  for (int n = first; n < first + kMaxCommandsPerRound; ++n) {
    auto answer = store->apply_full(kind_of(n), arguments_of(notebook, n));
    if (!answer) _exit(3);
    const std::string line = std::to_string(n) + " " + fingerprint(*answer) + "\n";
    if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
  }
  _exit(0);
}

// Reads the child's reports until `deadline` (counted from the child's
// "ready" when `after_ready`), then kills it and reads the rest.
TEST(StoreCrash, CommittedCommandsSurviveAKill) {
  testing::TempDir dir;
  std::string notebook;
  {
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value());
    auto created = store->apply_full("create_notebook", testing_support::parse(R"({"commandId":"create","title":"T"})"));
    ASSERT_TRUE(created.has_value());
    notebook = (*created)["notebook"]["id"].get<std::string>();
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(0, 250);
  int next = 0;
  int acknowledged_total = 0;
  for (int round = 0; round < kRounds; ++round) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      apply_until_killed(dir.path(), notebook, next, report[1]);
    }
    ::close(report[1]);
    // Mostly while commands run; now and then while the store is still opening.
    const bool after_ready = random() % 4 != 0;
    const std::string received =
        testing::run_child_until(child, report[0], std::chrono::milliseconds(delay_ms(random)), after_ready);
    ::close(report[0]);

    std::map<int, std::string> acknowledged;
    std::istringstream lines(received);
    int n = 0;
    std::string print;
    std::string word;
    while (lines >> word) {
      if (word == "ready") continue;
      n = std::stoi(word);
      lines >> print;
      acknowledged[n] = print;
    }
    acknowledged_total += static_cast<int>(acknowledged.size());

    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value()) << store.error().message;
    base::Connection& db = store->connection();
    const auto count = [&](std::string_view sql) {
      return *db.query_row(sql, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
    };
    // Commands are applied one after the other, so the stored ones are exactly
    // c0 .. c(last) with no gap.
    const int stored = static_cast<int>(count("SELECT COUNT(*) FROM commands WHERE id<>'create'"));
    const int last = stored - 1;
    ASSERT_GE(last, next - 1) << "round " << round;
    for (int i = 0; i <= last; ++i) {
      auto replayed = store->replay(kind_of(i), arguments_of(notebook, i));
      ASSERT_TRUE(replayed.has_value() && replayed->has_value()) << "command " << i << " is missing";
      if (const auto ack = acknowledged.find(i); ack != acknowledged.end()) {
        EXPECT_EQ(fingerprint(**replayed), ack->second) << "command " << i;
      }
    }
    if (!acknowledged.empty()) {
      EXPECT_LE(acknowledged.rbegin()->first, last) << "round " << round;
    }

    const std::int64_t revision =
        *db.query_row("SELECT revision FROM notebooks WHERE id=?1", notebook,
                      [](const base::Row& row) { return row.get<std::int64_t>(0); });
    EXPECT_EQ(static_cast<std::uint64_t>(revision), revision_before(last + 1)) << "round " << round;
    // Every changing command left its trace, and only those.
    int strokes = 0;
    for (int i = 0; i <= last; ++i) strokes += i % 3 == 2 ? 1 : 0;
    EXPECT_EQ(count("SELECT COUNT(*) FROM strokes"), strokes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM notebook_actions"), strokes);
    next = last + 1;
  }
  std::cout << "[ crash    ] " << next << " commands applied, " << acknowledged_total << " acknowledged, in " << kRounds
            << " kills\n";
}

// ---- a full disk at the next start ------------------------------------------------

// How the program that wrote the store ended, the log still holding its pages:
// closed on the full disk, killed, or cut off by a power cut (killed, and the
// log's shared index lost with the memory that held it).
enum class Ending { Close, Kill, Cut };

const char* name_of(Ending ending) {
  return ending == Ending::Close ? "close" : ending == Ending::Kill ? "kill" : "cut";
}

constexpr int kFullDiskStrokes = 24;

// A disk that can be filled and given room again: a small file system of the
// test's own, filled with a file (or, out of inodes, with empty files while
// its blocks stay free), or the store's own write watch, which refuses every
// write of the files opened under the folder while it lasts.
class Disk {
 public:
  Disk(std::filesystem::path root, bool mounted, bool inodes = false)
      : root_(std::move(root)), mounted_(mounted), inodes_(inodes) {}
  bool mounted() const { return mounted_; }
  const std::filesystem::path& root() const { return root_; }
  void fill() {
    if (inodes_) {
      for (;; ++spent_) {
        const int fd = ::open((root_ / ("inode-" + std::to_string(spent_))).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) break;
        ::close(fd);
      }
      EXPECT_EQ(errno, ENOSPC);
      return;
    }
    if (!mounted_) {
      faults_ = std::make_unique<testing::DiskFaults>(root_, SQLITE_FULL);
      return;
    }
    const int fd = ::open((root_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(65536, 'x');
    for (;;) {
      const ssize_t written = ::write(fd, block.data(), block.size());
      if (written <= 0) break;
    }
    // The last few bytes a block did not fill.
    while (::write(fd, "x", 1) == 1) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  void make_room() {
    faults_.reset();
    if (mounted_) ::unlink((root_ / "filler").c_str());
    for (; spent_ > 0; --spent_) ::unlink((root_ / ("inode-" + std::to_string(spent_ - 1))).c_str());
  }

 private:
  std::filesystem::path root_;
  bool mounted_;
  bool inodes_;
  int spent_ = 0;
  std::unique_ptr<testing::DiskFaults> faults_;
};

std::int64_t strokes_in(Store& store) {
  return *store.connection().query_row("SELECT COUNT(*) FROM strokes", {},
                                      [](const base::Row& row) { return row.get<std::int64_t>(0); });
}

// Writes the strokes on a new notebook, the log keeping them; answers the notebook.
std::string write_strokes(Store& store) {
  auto created = store.apply_full("create_notebook", testing_support::parse(R"({"commandId":"create","title":"Kept"})"));
  if (!created) {
    std::cerr << "no notebook: " << created.error().message << "\n";
    return "";
  }
  const std::string notebook = (*created)["notebook"]["id"].get<std::string>();
  for (int n = 0; n < kFullDiskStrokes; ++n) {
    const std::string id = "s" + std::to_string(n);
    auto added = store.apply_full(
        "apply_ink_edit", envelope("c" + std::to_string(n), notebook, static_cast<std::uint64_t>(n) + 1,
                                   {{"addStroke", stroke(id, 200)}, {"activeStrokeIds", {id}}}));
    if (!added) {
      std::cerr << "stroke " << n << " refused: " << added.error().message << "\n";
      return "";
    }
  }
  return notebook;
}

std::uintmax_t size_of(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

// One ending on the full disk: the store opened next is read, refuses writes
// until the disk has room, and then writes again without a restart; nothing
// written before is lost.
void full_disk_round(Disk& disk, Ending ending) {
  SCOPED_TRACE(name_of(ending));
  const std::filesystem::path folder = disk.root() / name_of(ending);
  const std::filesystem::path database = folder / "notebooks.sqlite3";
  std::string notebook;
  if (ending == Ending::Close) {
    auto store = Store::open_in(folder);
    ASSERT_TRUE(store.has_value()) << store.error().message;
    notebook = write_strokes(*store);
    ASSERT_FALSE(notebook.empty());
    disk.fill();
  } else {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      auto store = Store::open_in(folder);
      if (!store) {
        std::cerr << "the writer could not open the store: " << store.error().message << "\n";
        _exit(2);
      }
      const std::string written = write_strokes(*store) + "\n";
      if (::write(report[1], written.data(), written.size()) != static_cast<ssize_t>(written.size())) _exit(4);
      for (;;) ::pause();
    }
    ::close(report[1]);
    std::string received;
    char buffer[256];
    while (received.find('\n') == std::string::npos) {
      const ssize_t got = ::read(report[0], buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    disk.fill();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    notebook = received.substr(0, received.find('\n'));
    ASSERT_FALSE(notebook.empty()) << "the writer did not write";
    if (ending == Ending::Cut) {
      ::unlink((database.string() + "-shm").c_str());
      // What the index gave back is taken too: the disk stays full.
      disk.fill();
    }
  }
  // What the test is about: the log still holds the strokes.
  ASSERT_GT(size_of(database.string() + "-wal"), 0U);

  {
    auto store = Store::open_in(folder);
    ASSERT_TRUE(store.has_value()) << store.error().code << " " << store.error().message;
    EXPECT_TRUE(store->wants_room());
    EXPECT_EQ(strokes_in(*store), kFullDiskStrokes);
    auto listed = store->summaries(200, std::nullopt);
    ASSERT_TRUE(listed.has_value()) << listed.error().message;
    EXPECT_NE(json::write(*listed).find(notebook), std::string::npos);
    const auto rename = [&](const std::string& id, std::uint64_t revision) {
      return store->apply_full("rename_notebook", envelope(id, notebook, revision, {{"title", "Renamed"}}));
    };
    auto refused = rename("r1", kFullDiskStrokes + 1);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "storage_unwritable");
    auto still = store->write_again();
    ASSERT_FALSE(still.has_value());
    EXPECT_EQ(still.error().code, "storage_unwritable");
    EXPECT_TRUE(store->wants_room());
    EXPECT_EQ(strokes_in(*store), kFullDiskStrokes);
    EXPECT_GT(size_of(database.string() + "-wal"), 0U);

    disk.make_room();
    auto again = store->write_again();
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_FALSE(store->wants_room());
    auto renamed = rename("r2", kFullDiskStrokes + 1);
    ASSERT_TRUE(renamed.has_value()) << renamed.error().message;
    EXPECT_EQ(strokes_in(*store), kFullDiskStrokes);
  }
  auto store = Store::open_in(folder);
  ASSERT_TRUE(store.has_value()) << store.error().message;
  EXPECT_FALSE(store->wants_room());
  EXPECT_EQ(strokes_in(*store), kFullDiskStrokes);
  const std::string title = *store->connection().query_row(
      "SELECT title FROM notebooks WHERE id=?1", notebook, [](const base::Row& row) { return row.get<std::string>(0); });
  EXPECT_EQ(title, "Renamed");
}

constexpr const char* kMountedAt = "LUMARO_TEST_FULL_DISK_AT";
constexpr const char* kOnItsOwnDisk = "StoreFullDisk.OnAMountedDiskOfItsOwn";
constexpr const char* kOutOfInodesAt = "LUMARO_TEST_NO_INODES_AT";
constexpr const char* kOnADiskOutOfInodes = "StoreFullDisk.OnADiskOutOfInodes";

// Run by the test below, in a program of its own: the rounds on the small
// file system that program's mount namespace holds.
TEST(StoreFullDisk, OnAMountedDiskOfItsOwn) {
  const char* at = std::getenv(kMountedAt);
  if (at == nullptr) GTEST_SKIP() << "run by NotebooksAreReadUntilThereIsRoomAndWrittenAgainAfter only";
  Disk disk(at, true);
  for (Ending ending : {Ending::Close, Ending::Kill, Ending::Cut}) {
    full_disk_round(disk, ending);
    disk.make_room();
  }
  // Beside the mount point, where the test that ran this program looks.
  std::ofstream(std::filesystem::path(at).parent_path() / "rounds-run") << "3\n";
}

// Run by ADiskOutOfInodesIsReadAsAFullOneIs, in a program of its own: the
// store cut off by a power cut (its log's shared index gone) on a disk with
// blocks free but no inode left for a new index.
TEST(StoreFullDisk, OnADiskOutOfInodes) {
  const char* at = std::getenv(kOutOfInodesAt);
  if (at == nullptr) GTEST_SKIP() << "run by ADiskOutOfInodesIsReadAsAFullOneIs only";
  Disk disk(at, true, true);
  full_disk_round(disk, Ending::Cut);
  std::ofstream(std::filesystem::path(at).parent_path() / "rounds-run") << "1\n";
}

TEST(StoreFullDisk, ADiskOutOfInodesIsReadAsAFullOneIs) {
  testing::TempDir dir;
  const std::filesystem::path mount_point = dir / "disk";
  std::filesystem::create_directory(mount_point);
  const int status = testing::run_on_mounted_disk(mount_point, kOutOfInodesAt, kOnADiskOutOfInodes,
                                                  "size=32m,nr_inodes=64,mode=0700");
  ASSERT_NE(status, -1) << "the child ended by a signal";
  // Only a file system of its own runs out of inodes while its blocks are free.
  if (status == testing::kMayNotMount) GTEST_SKIP() << "no file system can be mounted here";
  EXPECT_EQ(status, 0) << "the round on the mounted disk failed (see above)";
  EXPECT_TRUE(std::filesystem::exists(dir / "rounds-run")) << "the round on the mounted disk did not run";
}

TEST(StoreFullDisk, NotebooksAreReadUntilThereIsRoomAndWrittenAgainAfter) {
  testing::TempDir dir;
  const std::filesystem::path mount_point = dir / "disk";
  std::filesystem::create_directory(mount_point);
  const int status = testing::run_on_mounted_disk(mount_point, kMountedAt, kOnItsOwnDisk);
  ASSERT_NE(status, -1) << "the child ended by a signal";
  if (status != testing::kMayNotMount) {
    EXPECT_EQ(status, 0) << "a round on the mounted disk failed (see above)";
    EXPECT_TRUE(std::filesystem::exists(dir / "rounds-run")) << "the rounds on the mounted disk did not run";
    return;
  }
  // No mounting here: the store's own write watch plays the full disk. It
  // refuses the writes of files opened while it lasts, so a store closed
  // with room has already emptied its log: only the killed writers count.
  std::cout << "[ full disk] no file system could be mounted; the write watch fills the disk\n";
  Disk disk(dir.path(), false);
  for (Ending ending : {Ending::Kill, Ending::Cut}) {
    full_disk_round(disk, ending);
    disk.make_room();
  }
}

}  // namespace
}  // namespace store_crash_test
}  // namespace lumaro::store
