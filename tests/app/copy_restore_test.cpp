// A copy restored on another store: its notebooks read there as they read
// where the copy was made, and a copy whose unpacked store is changed under
// the check is refused as broken, never a crash.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/pages/base64.hpp"
#include "core/json/json.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/spawn_self.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace copy_restore_test {
namespace {

namespace fs = std::filesystem;
using store::testing_support::envelope;
using store::testing_support::stroke;
using testing::ok;
using testing::ServiceFixture;

// Sends the copy file to the service in parts, as the page does; its id.
std::string receive(ServiceFixture& fixture, const fs::path& file) {
  const std::string bytes = testing::read_text(file);
  std::string id;
  std::size_t sent = 0;
  do {
    const std::string_view piece = std::string_view(bytes).substr(sent, 1u << 20);
    const std::vector<std::uint8_t> raw(piece.begin(), piece.end());
    const json::Value answer =
        ok(fixture.run("copy_receive", {{"id", id}, {"offset", sent}, {"bytes", pages::base64_encode(raw)}}));
    if (answer["ok"] != true) throw std::runtime_error("a part of the copy was refused: " + json::write(answer));
    id = answer["id"].get<std::string>();
    sent += piece.size();
  } while (sent < bytes.size());
  return id;
}

// A notebook whose strokes were drawn in an order that is not their ids'.
std::string drawn_out_of_order(ServiceFixture& fixture) {
  const std::string id =
      ok(fixture.run("create_notebook", {{"commandId", "create-order"}, {"title", "Order"}}))["notebook"]["id"]
          .get<std::string>();
  std::vector<std::string> active;
  std::uint64_t revision = 1;
  for (const std::string name : {"zeta", "alpha", "mid"}) {
    active.push_back(name);
    ok(fixture.run("apply_ink_edit",
                   envelope("ink-" + name, id, revision++, {{"addStroke", stroke(name, 5)}, {"activeStrokeIds", active}})));
  }
  return id;
}

TEST(CopyRestore, ARestoredNotebookExportsItsStrokesInTheOrderTheyWereDrawn) {
  ServiceFixture source;
  const std::string notebook = drawn_out_of_order(source);
  const json::Value exported = ok(source.run("export_notebook", {{"notebookId", notebook}}));
  const json::Value opened = ok(source.run("open_notebook", {{"notebookId", notebook}}));
  const json::Value made = ok(source.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "make-order"}}));
  ASSERT_EQ(made["ok"], true) << json::write(made);

  ServiceFixture target;
  const json::Value restored = ok(target.run("copy_restore", {{"id", receive(target, made["path"].get<std::string>())}}));
  ASSERT_EQ(restored["entered"], 1) << json::write(restored);
  EXPECT_EQ(json::write(ok(target.run("open_notebook", {{"notebookId", notebook}}))), json::write(opened));
  EXPECT_EQ(json::write(ok(target.run("export_notebook", {{"notebookId", notebook}}))), json::write(exported));
}

// A received copy the learner sets aside is called off by its id: it leaves
// the copies place at once, and a later read finds no copy.
TEST(CopyRestore, AReceivedCopySetAsideLeavesTheCopiesPlace) {
  testing::TempDir dir;
  ServiceFixture source;
  source.folders(dir / "source", dir / "source-copies");
  drawn_out_of_order(source);
  const json::Value made = ok(source.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "make-aside"}}));
  ServiceFixture target;
  target.folders(dir / "target", dir / "target-copies");
  const std::string id = receive(target, made["path"].get<std::string>());
  const fs::path received = dir / "target-copies" / ("lumaro-copia-recebida-" + id + ".lumaro");
  ASSERT_TRUE(fs::exists(received));
  EXPECT_EQ(ok(target.run("copy_read", {{"id", id}}))["missing"], 1);
  EXPECT_EQ(ok(target.run("copy_cancel", {{"id", id}}))["ok"], true);
  EXPECT_FALSE(fs::exists(received)) << "the copy set aside stayed in the copies place";
  EXPECT_EQ(json::write(ok(target.run("copy_read", {{"id", id}}))), R"({"ok":false,"refused":"broken"})");
  EXPECT_EQ(ok(target.run("list_notebooks", json::Value::object())).size(), 0u);
}

// Changes the unpacked store of a copy under the check, once: on the n-th
// connection that opens a file named "notebooks.sqlite3" inside the folder,
// at that connection's first read (or mapped fetch) of the file's second
// half, the file is cut to `cut` bytes and then, when `grown`, given its
// length back (the cut part then reads as zeros). The platform's file layer,
// which every connection reaches, has its opening watched while one lives.
class ChangedUnderTheCheck {
 public:
  ChangedUnderTheCheck(const fs::path& folder, int connection, bool to_nothing, bool grown) {
    State& state = shared();
    const std::scoped_lock lock(state.mutex);
    state.folder = fs::weakly_canonical(folder).string();
    state.connection = connection;
    state.to_nothing = to_nothing;
    state.grown = grown;
    state.opened = 0;
    state.fired = false;
    state.platform = sqlite3_vfs_find("unix");
    if (state.platform == nullptr) return;
    if (state.real_open == nullptr) state.real_open = state.platform->xOpen;
    state.active = true;
    state.platform->xOpen = &open_watched;
  }
  ~ChangedUnderTheCheck() {
    State& state = shared();
    const std::scoped_lock lock(state.mutex);
    state.active = false;
    if (state.platform != nullptr && state.real_open != nullptr) state.platform->xOpen = state.real_open;
  }
  ChangedUnderTheCheck(const ChangedUnderTheCheck&) = delete;
  ChangedUnderTheCheck& operator=(const ChangedUnderTheCheck&) = delete;

  bool fired() const {
    const std::scoped_lock lock(shared().mutex);
    return shared().fired;
  }

 private:
  struct Watched {
    sqlite3_io_methods methods;
    const sqlite3_io_methods* real;
  };
  struct File {
    std::string path;
    sqlite3_int64 half = 0;
    bool armed = false;
  };
  struct State {
    std::mutex mutex;
    std::string folder;
    int connection = 1;
    bool to_nothing = false;
    bool grown = false;
    int opened = 0;
    bool fired = false;
    bool active = false;
    sqlite3_vfs* platform = nullptr;
    int (*real_open)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*) = nullptr;
    std::map<const sqlite3_io_methods*, std::unique_ptr<Watched>> watched;
    std::map<const sqlite3_file*, File> files;
  };
  static State& shared() {
    static State* state = new State();
    return *state;
  }
  static const sqlite3_io_methods* real_of(sqlite3_file* file) {
    return reinterpret_cast<const Watched*>(file->pMethods)->real;
  }
  // Cuts (and grows) the file when this read is the one chosen.
  static void maybe_change(sqlite3_file* file, sqlite3_int64 offset) {
    State& state = shared();
    const std::scoped_lock lock(state.mutex);
    const auto found = state.files.find(file);
    if (found == state.files.end() || !found->second.armed || offset < found->second.half) return;
    found->second.armed = false;
    state.fired = true;
    struct stat before {};
    if (::stat(found->second.path.c_str(), &before) != 0) return;
    (void)::truncate(found->second.path.c_str(), state.to_nothing ? 0 : before.st_size / 2);
    if (state.grown) (void)::truncate(found->second.path.c_str(), before.st_size);
  }
  static int read(sqlite3_file* file, void* bytes, int amount, sqlite3_int64 offset) {
    maybe_change(file, offset);
    return real_of(file)->xRead(file, bytes, amount, offset);
  }
  static int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    maybe_change(file, offset);
    return real_of(file)->xFetch(file, offset, amount, out);
  }
  static int close(sqlite3_file* file) {
    {
      const std::scoped_lock lock(shared().mutex);
      shared().files.erase(file);
    }
    return real_of(file)->xClose(file);
  }
  static int open_watched(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
    State& state = shared();
    const int rc = state.real_open(vfs, name, file, flags, out);
    if (rc != SQLITE_OK || file->pMethods == nullptr || name == nullptr) return rc;
    const std::scoped_lock lock(state.mutex);
    std::error_code error;
    const fs::path path = fs::weakly_canonical(name, error);
    if (error || !state.active || !path.string().starts_with(state.folder + "/") ||
        path.filename() != "notebooks.sqlite3")
      return rc;
    std::unique_ptr<Watched>& made = state.watched[file->pMethods];
    if (!made) {
      made = std::make_unique<Watched>(Watched{*file->pMethods, file->pMethods});
      made->methods.xRead = &read;
      made->methods.xClose = &close;
      if (made->methods.iVersion >= 3 && made->methods.xFetch != nullptr) made->methods.xFetch = &fetch;
    }
    file->pMethods = &made->methods;
    struct stat now {};
    const sqlite3_int64 size = ::stat(path.c_str(), &now) == 0 ? now.st_size : 0;
    state.files[file] = File{path.string(), size / 2, ++state.opened == state.connection};
    return rc;
  }
};

constexpr const char* kCase = "LUMARO_TEST_CHANGED_UNDER_THE_CHECK";
constexpr const char* kOutcome = "LUMARO_TEST_CHANGED_UNDER_THE_CHECK_OUTCOME";

// One change, in a program of its own (a signal would end the whole test
// program): the case is "read|restore connection nothing|half grown|cut".
// Writes the command's answer (or failure) and whether the change was made.
TEST(CopyCheck, OneChangeUnderTheCheck) {
  const char* given = std::getenv(kCase);
  const char* outcome = std::getenv(kOutcome);
  if (given == nullptr || outcome == nullptr) GTEST_SKIP() << "run by AStoreChangedUnderTheCheckIsRefusedNeverACrash only";
  std::string command, to, how;
  int connection = 0;
  {
    std::istringstream words(given);
    words >> command >> connection >> to >> how;
  }
  testing::TempDir dir;
  ServiceFixture source;
  source.folders(dir / "source", dir / "source-copies");
  drawn_out_of_order(source);
  for (int n = 0; n < 6; ++n)
    ok(source.run("create_notebook", {{"commandId", "more-" + std::to_string(n)}, {"title", "More " + std::to_string(n)}}));
  const json::Value made = ok(source.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "make-changed"}}));
  ServiceFixture target;
  target.folders(dir / "target", dir / "target-copies");
  const std::string id = receive(target, made["path"].get<std::string>());
  std::string answer;
  bool fired = false;
  {
    const ChangedUnderTheCheck change(dir / "target-copies", connection, to == "nothing", how == "grown");
    const Answer got = target.run(command == "read" ? "copy_read" : "copy_restore", {{"id", id}});
    answer = got ? json::write(*got) : "failed " + got.error().code + " " + got.error().message;
    fired = change.fired();
  }
  const json::Value listed = ok(target.run("list_notebooks", json::Value::object()));
  std::ofstream(outcome) << (fired ? "fired" : "unfired") << "\n" << answer << "\n" << json::write(listed) << "\n";
}

TEST(CopyCheck, AStoreChangedUnderTheCheckIsRefusedNeverACrash) {
  testing::TempDir dir;
  int n = 0;
  for (const std::string command : {"read", "restore"})
    for (const int connection : {1, 2, 3})
      for (const std::string change : {"half cut", "nothing cut", "half grown", "nothing grown"}) {
        const std::string which = command + " " + std::to_string(connection) + " " + change;
        const fs::path outcome = dir / ("outcome-" + std::to_string(++n));
        const pid_t child = testing::spawn_self("CopyCheck.OneChangeUnderTheCheck",
                                                {std::string(kCase) + "=" + which, std::string(kOutcome) + "=" + outcome.string()});
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Under the sanitizers a fault of memory (SIGBUS, SIGSEGV) is a report
        // and an exit of 1: the round then writes no outcome.
        ASSERT_FALSE(WIFSIGNALED(status)) << which << ": the check ended by signal " << WTERMSIG(status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(outcome))
            << which << ": the round ended without its outcome (its report is above)";
        std::ifstream told(outcome);
        std::string fired, answer, listed;
        std::getline(told, fired);
        std::getline(told, answer);
        std::getline(told, listed);
        EXPECT_EQ(fired, "fired") << which << ": the store was not changed under the check";
        EXPECT_EQ(answer, R"({"ok":false,"refused":"broken"})") << which;
        EXPECT_EQ(listed.find("Order"), std::string::npos) << which << ": a notebook entered: " << listed;
      }
}

}  // namespace
}  // namespace copy_restore_test
}  // namespace lumaro::service
