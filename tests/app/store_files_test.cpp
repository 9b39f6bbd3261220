// The store under contention, damage and odd folders: busy waits, the
// write-ahead log, empty and linked files, modes and path names.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <latch>
#include <string>
#include <thread>

#include "app/base/connection.hpp"
#include "app/model/notebook.hpp"
#include "app/store/store.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace store_files_test {
namespace {

using testing::TempDir;
using testing_support::envelope;

std::string create_notebook(Store& store, const std::string& command_id, const std::string& title) {
  auto answer = store.apply_full("create_notebook", {{"commandId", command_id}, {"title", title}});
  EXPECT_TRUE(answer.has_value()) << (answer ? "" : answer.error().code);
  return answer ? (*answer)["notebook"]["id"].get<std::string>() : std::string();
}

std::vector<std::string> titles(Store& store) {
  std::vector<std::string> out;
  auto listed = store.list();
  EXPECT_TRUE(listed.has_value());
  if (listed) {
    for (const auto& notebook : *listed) out.push_back(notebook.title);
  }
  std::sort(out.begin(), out.end());
  return out;
}

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

std::uintmax_t size_of(const std::filesystem::path& p) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(p, ec);
  return ec ? 0 : size;
}

// Runs `work` in a child process and waits for it. `work` ends the process
// itself with `die` while its store is still open, as a killed program would.
[[noreturn]] void die(bool ok) { ::_exit(ok ? 0 : 1); }

template <class F>
void in_a_process_that_dies(F work) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    work();
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST(StoreFiles, ChangingCommandsWaitForAnotherWriter) {
  TempDir dir;
  auto store = Store::open_in(dir.path());
  ASSERT_TRUE(store.has_value());
  const std::string id = create_notebook(*store, "c0", "First");

  // Another connection holds the write lock for half a second, then commits.
  std::latch holding(1);
  std::thread holder([&] {
    auto other = base::Connection::open(dir / "notebooks.sqlite3");
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(other->execute_batch("BEGIN IMMEDIATE;").has_value());
    holding.count_down();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(other->execute_batch("COMMIT;").has_value());
  });
  holding.wait();
  const auto start = std::chrono::steady_clock::now();
  // A command that reads before it writes, and one that only inserts.
  auto renamed = store->apply_full("rename_notebook", envelope("c1", id, 1, {{"title", "Second"}}));
  auto created = store->apply_full("create_notebook", {{"commandId", "c2"}, {"title", "Third"}});
  const auto waited = std::chrono::steady_clock::now() - start;
  holder.join();
  ASSERT_TRUE(renamed.has_value()) << renamed.error().code;
  ASSERT_TRUE(created.has_value()) << created.error().code;
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_EQ(titles(*store), (std::vector<std::string>{"Second", "Third"}));
}

TEST(StoreFiles, DamagedLogFrameKeepsTheSchemaAndEarlierRuns) {
  TempDir dir;
  const auto folder = dir / "data";
  // Two runs that both end without closing: the first creates the store and a
  // notebook, the second (whose opening checkpoints what the first left in
  // the log) another notebook.
  in_a_process_that_dies([&] {
    auto store = Store::open_in(folder);
    die(store && store->apply_full("create_notebook", {{"commandId", "a"}, {"title", "Kept"}}).has_value());
  });
  in_a_process_that_dies([&] {
    auto store = Store::open_in(folder);
    die(store && store->apply_full("create_notebook", {{"commandId", "b"}, {"title", "Late"}}).has_value());
  });
  const auto log = folder / "notebooks.sqlite3-wal";
  // One flipped bit in the page of the log's first frame (after the 32-byte
  // log header and the 24-byte frame header).
  ASSERT_GT(size_of(log), 32U + 24U + 4096U);
  {
    std::fstream file(log, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(32 + 24 + 200);
    char byte = 0;
    file.read(&byte, 1);
    byte = static_cast<char>(byte ^ 0x10);
    file.seekp(32 + 24 + 200);
    file.write(&byte, 1);
  }
  auto store = Store::open_in(folder);
  ASSERT_TRUE(store.has_value()) << store.error().code;
  auto version = store->connection().query_row("PRAGMA user_version", {},
                                                [](const base::Row& row) { return row.get<std::int64_t>(0); });
  EXPECT_EQ(version.value_or(-1), 16);
  // The damaged frame and what followed it are gone; the rest is whole.
  EXPECT_EQ(titles(*store), (std::vector<std::string>{"Kept"}));
}

TEST(StoreFiles, LogIsCutBackAfterACheckpoint) {
  TempDir dir;
  auto store = Store::open_in(dir.path());
  ASSERT_TRUE(store.has_value());
  const std::string id = create_notebook(*store, "c0", "Notebook");
  const auto log = dir / "notebooks.sqlite3-wal";
  {
    // A reader holding an old snapshot keeps every frame in the log.
    auto reader = base::Connection::open(dir / "notebooks.sqlite3");
    ASSERT_TRUE(reader.has_value());
    ASSERT_TRUE(reader->execute_batch("BEGIN; SELECT count(*) FROM notebooks;").has_value());
    std::uint64_t revision = 1;
    for (int n = 0; size_of(log) < 12u * 1024u * 1024u && n < 400; ++n) {
      const std::string stroke_id = "s" + std::to_string(n);
      auto answer = store->apply_full(
          "apply_ink_edit",
          envelope("k" + std::to_string(n), id, revision,
                   {{"addStroke", testing_support::stroke(stroke_id, 2000)}, {"activeStrokeIds", {stroke_id}}}));
      ASSERT_TRUE(answer.has_value()) << answer.error().code;
      ++revision;
    }
    ASSERT_GT(size_of(log), 12u * 1024u * 1024u);
  }
  // With the reader gone, a checkpoint empties the log and the next command
  // finds the file cut back to the bound.
  auto done = store->connection().query_row("PRAGMA wal_checkpoint(PASSIVE)", {},
                                            [](const base::Row& row) { return row.get<std::int64_t>(0); });
  ASSERT_TRUE(done.has_value());
  create_notebook(*store, "after", "After");
  EXPECT_LE(size_of(log), 8u * 1024u * 1024u);
}

TEST(StoreFiles, AnEmptyDatabaseFileIsDamageAndStaysUntouched) {
  TempDir dir;
  { std::ofstream(dir / "notebooks.sqlite3"); }
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto store = Store::open_in(dir.path());
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().code, "storage_corrupt");
    EXPECT_EQ(store.error().message, "The notebook database is corrupt or unreadable.");
  }
  EXPECT_EQ(size_of(dir / "notebooks.sqlite3"), 0U);
  EXPECT_FALSE(std::filesystem::exists(dir / "notebooks.sqlite3-wal"));
  EXPECT_FALSE(std::filesystem::exists(dir / "notebooks.sqlite3-shm"));
}

TEST(StoreFiles, LinksInPlaceOfTheStoreFilesAreRefused) {
  for (const char* name : {"notebooks.sqlite3", "notebooks.sqlite3-wal", "notebooks.sqlite3-shm", "notebook.lock"}) {
    TempDir dir;
    const auto folder = dir / "data";
    {
      auto store = Store::open_in(folder);
      ASSERT_TRUE(store.has_value());
      create_notebook(*store, "c0", "Mine");
    }
    // The link's target: the real file moved away (or, for the log, a file elsewhere).
    const auto target = dir / "elsewhere";
    if (std::filesystem::exists(folder / name))
      std::filesystem::rename(folder / name, target);
    else
      std::ofstream(target) << "";
    const auto before = size_of(target);
    std::filesystem::create_symlink(target, folder / name);
    auto store = Store::open_in(folder);
    ASSERT_FALSE(store.has_value()) << name;
    EXPECT_EQ(store.error().code, "storage_unwritable") << name;
    EXPECT_EQ(size_of(target), before) << name;
  }
}

// A learner may keep the data folder, or a folder above it (a home on another
// disk, a linked ~/.local/share), behind a symbolic link: only the store's own
// files are refused as links.
TEST(StoreFiles, AFolderBehindALinkOpens) {
  struct Case {
    const char* name;
    const char* link;    // made under the test folder, pointing at "real"
    const char* folder;  // the data folder given, under the test folder
  };
  const Case cases[] = {
      {"the folder itself", "data", "data"},
      {"a folder above it", "home", "home/.local/share/lumaro"},
      {"a link to a link", "outer", "outer/lumaro"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    if (std::string_view(c.link) == "outer") {
      std::filesystem::create_directory_symlink(dir / "real", dir / "inner");
      std::filesystem::create_directory_symlink(dir / "inner", dir / "outer");
    } else {
      std::filesystem::create_directory_symlink(dir / "real", dir / c.link);
    }
    const auto folder = dir / c.folder;
    {
      auto store = Store::open_in(folder);
      ASSERT_TRUE(store.has_value()) << c.name << ": " << store.error().code << " " << store.error().message;
      create_notebook(*store, "c0", "Behind a link");
    }
    auto again = Store::open_in(folder);
    ASSERT_TRUE(again.has_value()) << c.name << ": " << again.error().code;
    EXPECT_EQ(titles(*again), (std::vector<std::string>{"Behind a link"})) << c.name;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::canonical(folder) / "notebooks.sqlite3")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder / ".notebooks.sqlite3.new")) << c.name;
  }
}

// A database that cannot be made leaves no half-made file under its temporary
// name: the file system refuses the first page here (a size limit of 100 bytes).
TEST(StoreFiles, AFailedCreationLeavesNoTemporaryFile) {
  TempDir dir;
  const auto folder = dir / "data";
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto store = Store::open_in(folder);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, handler);
  ASSERT_FALSE(store.has_value());
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename(), "notebook.lock") << "left behind: " << entry.path();
  // Nothing is in the way of the next opening.
  auto again = Store::open_in(folder);
  ASSERT_TRUE(again.has_value()) << again.error().code;
}

TEST(StoreFiles, ModesAreOwnerOnlyAtEveryOpening) {
  TempDir dir;
  const auto folder = dir / "loose";
  {
    auto store = Store::open_in(folder);
    ASSERT_TRUE(store.has_value());
    create_notebook(*store, "c0", "Mine");
  }
  // Another program (or an older one) left the folder and its files readable by all.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((folder / "notebooks.sqlite3").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((folder / "notebook.lock").c_str(), 0666), 0);
  {
    std::ofstream(folder / "notebooks.sqlite3-shm");
    ASSERT_EQ(::chmod((folder / "notebooks.sqlite3-shm").c_str(), 0644), 0);
  }
  auto store = Store::open_in(folder);
  ASSERT_TRUE(store.has_value()) << store.error().code;
  create_notebook(*store, "c1", "Again");
  EXPECT_EQ(mode_of(folder), 0700U);
  for (const char* name : {"notebooks.sqlite3", "notebook.lock", "notebooks.sqlite3-wal", "notebooks.sqlite3-shm"})
    EXPECT_EQ(mode_of(folder / name), 0600U) << name;
}

TEST(StoreFiles, AFolderNamedLikeAnSqliteUriIsAPlainFolder) {
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::filesystem::path folder = "file:/x?mode=memory&x=";
  {
    auto store = Store::open_in(folder);
    ASSERT_TRUE(store.has_value());
    create_notebook(*store, "c0", "Kept on disk");
  }
  {
    auto store = Store::open_in(folder);
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(titles(*store), (std::vector<std::string>{"Kept on disk"}));
  }
  EXPECT_GT(size_of(dir.path() / "file:" / "x?mode=memory&x=" / "notebooks.sqlite3"), 0U);
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace store_files_test
}  // namespace lumaro::store
