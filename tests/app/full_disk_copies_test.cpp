// A copy and an export are how a learner carries work off a full disk: the
// store opened read only for want of room makes both (its own connection
// holds the database to itself), and the copy, restored on another store,
// holds every notebook as the writer left it, as the export does its one.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/pages/base64.hpp"
#include "app/store/archive.hpp"
#include "app/zip/zip.hpp"
#include "core/json/json.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/disk_faults.hpp"
#include "tests/support/mounted_disk.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace full_disk_copies_test {
namespace {

namespace fs = std::filesystem;
using testing::ok;
using testing::ServiceFixture;
using store::testing_support::envelope;
using store::testing_support::stroke;

constexpr const char* kMountedAt = "LUMARO_TEST_FULL_DISK_COPIES_AT";
constexpr const char* kOnItsOwnDisk = "FullDiskCopies.OnAMountedDiskOfItsOwn";
constexpr int kNotebooks = 3;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The export archive of the notebook, written at `path`.
app::Status export_to(ServiceFixture& fixture, const std::string& notebook, const fs::path& path) {
  auto snapshot = fixture.service().export_snapshot(notebook, std::make_shared<std::atomic<bool>>(false));
  if (!snapshot) return std::unexpected(snapshot.error());
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  app::Status written = store::ExportSnapshot::write(std::move(*snapshot), fd);
  ::close(fd);
  return written;
}

// The archive's "notebook.json".
std::string notebook_json(const fs::path& archive) {
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  auto reader = zip::Reader::open(fd);
  std::string out;
  if (reader)
    for (const zip::Entry& entry : reader->entries())
      if (entry.name == "notebook.json") out = reader->read_whole(entry, std::uint64_t{1} << 30).value_or("");
  ::close(fd);
  return out;
}

// What the writer leaves: each notebook's manifest, and the notebook.json of
// the first one's export, made while the disk still had room.
struct Written {
  std::map<std::string, std::string> manifests;
  std::string first;
  std::string exported;
};

// Notebooks with a page of lines and strokes each, on the service over `data`.
// The writer is left open (the process is killed with it): its log keeps them.
Written write_notebooks(const fs::path& data, const fs::path& elsewhere) {
  ServiceFixture& writer = *new ServiceFixture();
  writer.folders(data, elsewhere / "writer-copies");
  Written out;
  for (int n = 0; n < kNotebooks; ++n) {
    const std::string tag = std::to_string(n);
    const json::Value made = ok(writer.run("create_notebook", {{"commandId", "create-" + tag}, {"title", "Notebook " + tag}}));
    const std::string id = made["notebook"]["id"].get<std::string>();
    std::uint64_t revision = 1;
    std::vector<std::string> strokes;
    for (int k = 0; k < 4; ++k, ++revision) {
      strokes.push_back("s" + tag + "-" + std::to_string(k));
      ok(writer.run("apply_ink_edit", envelope("ink-" + strokes.back(), id, revision,
                                               {{"addStroke", stroke(strokes.back(), 120)}, {"activeStrokeIds", strokes}})));
    }
    ok(writer.run("rename_notebook", envelope("rename-" + tag, id, revision, {{"title", "Kept " + tag}})));
    out.manifests[id] = json::write(ok(writer.run("export_notebook", {{"notebookId", id}})));
    if (n == 0) out.first = id;
  }
  const fs::path archive = elsewhere / "writer-export.lumaro";
  if (app::Status exported = export_to(writer, out.first, archive); !exported)
    throw std::runtime_error("the writer's export failed: " + exported.error().code);
  out.exported = notebook_json(archive);
  // Nothing of the fixture's own folder is used; it goes now, as the
  // process that made it is killed.
  std::error_code ignored;
  fs::remove_all(writer.dir().path(), ignored);
  return out;
}

// Sends a copy file to the service in parts, as the page does; answers its id.
std::string receive(ServiceFixture& fixture, const std::string& bytes) {
  std::string id;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const std::string_view piece = std::string_view(bytes).substr(sent, 65536);
    const std::vector<std::uint8_t> raw(piece.begin(), piece.end());
    const json::Value answer =
        ok(fixture.run("copy_receive", {{"id", id}, {"offset", sent}, {"bytes", pages::base64_encode(raw)}}));
    if (answer["ok"] != true) throw std::runtime_error("a part of the copy was refused");
    id = answer["id"].get<std::string>();
    sent += piece.size();
  }
  return id;
}

// The writer runs in a process of its own and is killed once the disk is
// full, its log still holding the notebooks; `fill` fills the disk. Answers
// what it wrote.
Written written_then_killed(const fs::path& data, const fs::path& elsewhere, const std::function<void()>& fill) {
  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("no pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("no fork");
  if (child == 0) {
    ::close(report[0]);
    try {
      const Written written = write_notebooks(data, elsewhere);
      json::Value told = json::Value::object();
      for (const auto& [id, manifest] : written.manifests) told["manifests"][id] = manifest;
      told["first"] = written.first;
      told["exported"] = written.exported;
      const std::string line = json::write(told) + "\n";
      for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t put = ::write(report[1], line.data() + sent, line.size() - sent);
        if (put <= 0) _exit(4);
        sent += static_cast<std::size_t>(put);
      }
    } catch (const std::exception& failure) {
      std::cerr << failure.what() << "\n";
      _exit(2);
    }
    for (;;) ::pause();
  }
  ::close(report[1]);
  std::string received;
  char buffer[4096];
  while (received.find('\n') == std::string::npos) {
    const ssize_t got = ::read(report[0], buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  fill();
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (received.find('\n') == std::string::npos) throw std::runtime_error("the writer did not write");
  const json::Value told = store::testing_support::parse(received.substr(0, received.find('\n')));
  Written out;
  for (const auto& [id, manifest] : told["manifests"].items()) out.manifests[id] = manifest.get<std::string>();
  out.first = told["first"].get<std::string>();
  out.exported = told["exported"].get<std::string>();
  return out;
}

// The round: the store on the full disk is read only; a copy and an export
// are made from it into folders with room, and the copy restored on a store
// elsewhere holds every notebook as the writer left it.
void copy_and_export_off(const fs::path& data, const fs::path& elsewhere, const std::function<void()>& fill) {
  const Written written = written_then_killed(data, elsewhere, fill);
  ASSERT_EQ(written.manifests.size(), static_cast<std::size_t>(kNotebooks));

  ServiceFixture reader;
  reader.folders(data, elsewhere / "reader-copies");
  ASSERT_TRUE(reader.service().wants_room()) << "the store on the full disk did not open read only";

  const Answer made = reader.run("copy_make", {{"id", "off-the-full-disk"}});
  ASSERT_TRUE(made.has_value()) << made.error().code << " " << made.error().message;
  ASSERT_EQ((*made)["ok"], true);
  EXPECT_EQ((*made)["pages"], kNotebooks);

  const fs::path archive = elsewhere / "reader-export.lumaro";
  const app::Status exported = export_to(reader, written.first, archive);
  ASSERT_TRUE(exported.has_value()) << exported.error().code << " " << exported.error().message;
  EXPECT_EQ(notebook_json(archive), written.exported);
  // The snapshot the export read is gone with it, and the store still reads.
  EXPECT_TRUE(reader.service().wants_room());
  ok(reader.run("export_notebook", {{"notebookId", written.first}}));

  ServiceFixture other;
  const json::Value restored = ok(other.run("copy_restore", {{"id", receive(other, slurp((*made)["path"].get<std::string>()))}}));
  EXPECT_EQ(restored["entered"], kNotebooks);
  for (const auto& [id, manifest] : written.manifests)
    EXPECT_EQ(json::write(ok(other.run("export_notebook", {{"notebookId", id}}))), manifest) << id;
}

// A copy handed to the window while the store waits for room: it is read
// (reading writes nothing to the store), its restore is refused as no room
// and leaves the copy and the store as they were, and once there is room the
// same copy is restored whole.
void handed_while_full(const fs::path& data, const fs::path& elsewhere, const std::function<void()>& fill,
                       const std::function<void()>& unfill) {
  ServiceFixture maker;
  maker.folders(elsewhere / "maker", elsewhere / "maker-copies");
  const std::string handed =
      ok(maker.run("create_notebook", {{"commandId", "create-handed"}, {"title", "Handed"}}))["notebook"]["id"]
          .get<std::string>();
  ok(maker.run("apply_ink_edit", envelope("ink-handed", handed, 1, {{"addStroke", stroke("h1", 120)}, {"activeStrokeIds", {"h1"}}})));
  const std::string manifest = json::write(ok(maker.run("export_notebook", {{"notebookId", handed}})));
  const json::Value made = ok(maker.run("copy_make", {{"id", "handed-copy"}}));
  ASSERT_EQ(made["ok"], true) << json::write(made);

  const Written written = written_then_killed(data, elsewhere, fill);
  ServiceFixture reader;
  reader.folders(data, elsewhere / "reader-copies");
  ASSERT_TRUE(reader.service().wants_room()) << "the store on the full disk did not open read only";
  const std::string id = receive(reader, slurp(made["path"].get<std::string>()));

  const Answer read = reader.run("copy_read", {{"id", id}});
  ASSERT_TRUE(read.has_value()) << read.error().code << " " << read.error().message;
  EXPECT_EQ((*read)["ok"], true) << json::write(*read);
  EXPECT_EQ((*read)["missing"], 1);
  EXPECT_EQ((*read)["kept"], 0);

  const Answer refused = reader.run("copy_restore", {{"id", id}});
  ASSERT_FALSE(refused.has_value()) << json::write(*refused);
  EXPECT_EQ(refused.error().code, "storage_unwritable");
  EXPECT_EQ(refused.error().message, "There is no room left on the disk.");
  EXPECT_EQ(ok(reader.run("list_notebooks", json::Value::object())).size(),
            static_cast<std::size_t>(kNotebooks));

  unfill();
  EXPECT_FALSE(reader.service().write_again()) << "the store did not write again once there was room";
  const json::Value restored = ok(reader.run("copy_restore", {{"id", id}}));
  EXPECT_EQ(restored["ok"], true) << json::write(restored);
  EXPECT_EQ(restored["entered"], 1);
  EXPECT_EQ(json::write(ok(reader.run("export_notebook", {{"notebookId", handed}}))), manifest);
  for (const auto& [notebook, kept] : written.manifests)
    EXPECT_EQ(json::write(ok(reader.run("export_notebook", {{"notebookId", notebook}}))), kept) << notebook;
}

constexpr const char* kHandedOnItsOwnDisk = "FullDiskCopies.AHandedCopyOnAMountedDiskOfItsOwn";

// Run by the test below, in a program of its own.
TEST(FullDiskCopies, AHandedCopyOnAMountedDiskOfItsOwn) {
  const char* at = std::getenv(kMountedAt);
  if (at == nullptr) GTEST_SKIP() << "run by AHandedCopyIsReadOnAFullDiskAndRestoredOnceThereIsRoom only";
  const fs::path disk = at;
  testing::TempDir elsewhere;
  handed_while_full(disk / "data", elsewhere.path(), [&] { testing::fill(disk / "filler"); }, [&] { fs::remove(disk / "filler"); });
  std::ofstream(disk.parent_path() / "round-run") << "1\n";
}

TEST(FullDiskCopies, AHandedCopyIsReadOnAFullDiskAndRestoredOnceThereIsRoom) {
  testing::TempDir dir;
  const fs::path mount_point = dir / "disk";
  fs::create_directory(mount_point);
  const int status = testing::run_on_mounted_disk(mount_point, kMountedAt, kHandedOnItsOwnDisk);
  ASSERT_NE(status, -1) << "the child ended by a signal";
  if (status == testing::kMayNotMount)
    GTEST_SKIP() << "no file system may be mounted here (a mount namespace of its own is refused), so no disk can be "
                    "filled for real";
  EXPECT_EQ(status, 0) << "the round on the mounted disk failed (see above)";
  EXPECT_TRUE(fs::exists(dir / "round-run")) << "the round on the mounted disk did not run";
}

// Run by the test below, in a program of its own.
TEST(FullDiskCopies, OnAMountedDiskOfItsOwn) {
  const char* at = std::getenv(kMountedAt);
  if (at == nullptr) GTEST_SKIP() << "run by ACopyAndAnExportCarryEveryNotebookOffTheReadOnlyStore only";
  const fs::path disk = at;
  testing::TempDir elsewhere;
  copy_and_export_off(disk / "data", elsewhere.path(), [&] { testing::fill(disk / "filler"); });
  std::ofstream(disk.parent_path() / "round-run") << "1\n";
}

TEST(FullDiskCopies, ACopyAndAnExportCarryEveryNotebookOffTheReadOnlyStore) {
  testing::TempDir dir;
  const fs::path mount_point = dir / "disk";
  fs::create_directory(mount_point);
  const int status = testing::run_on_mounted_disk(mount_point, kMountedAt, kOnItsOwnDisk);
  ASSERT_NE(status, -1) << "the child ended by a signal";
  if (status != testing::kMayNotMount) {
    EXPECT_EQ(status, 0) << "the round on the mounted disk failed (see above)";
    EXPECT_TRUE(fs::exists(dir / "round-run")) << "the round on the mounted disk did not run";
    return;
  }
  // No mounting here: the store's own write watch plays the full disk for
  // the files opened while it lasts, the reader's.
  std::cout << "[ full disk] no file system could be mounted; the write watch fills the disk\n";
  std::unique_ptr<testing::DiskFaults> faults;
  const fs::path data = dir / "data";
  fs::create_directory(dir / "elsewhere");
  copy_and_export_off(data, dir / "elsewhere", [&] { faults = std::make_unique<testing::DiskFaults>(data, SQLITE_FULL); });
}

}  // namespace
}  // namespace full_disk_copies_test
}  // namespace lumaro::service
