// The frame of a marking run over real services: the permit it holds for the
// whole run, the scratch folder that exists only while the run lasts (gone
// after success, after a failure, and, swept at the next opening, after the
// run was killed), the learner's store left exactly as it was, and no network
// connection opened.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <string>

#include "app/marker/commands.hpp"
#include "app/marker/engine.hpp"
#include "app/base/connection.hpp"
#include "app/marker/run.hpp"
#include "app/store/store.hpp"
#include "tests/app/marker/run_support.hpp"
#include "tests/support/service_fixture.hpp"

// Every socket of an internet family and every connection the test program
// makes passes through here on its way to the C library.
namespace {
// Both counts run for the life of the process and are never set back, so a test compares a reading
// taken before its work with one taken after. They are atomic because calls can arrive from
// runtime threads as well as from the test's own.
std::atomic<int> internet_sockets{0};
std::atomic<int> connections{0};
}  // namespace

// A definition with C linkage in the executable is found before the C library's when dynamic calls
// are resolved, so calls made by linked shared libraries land here too. The name and signature
// must stay those of the C library for this to hold.
extern "C" int socket(int domain, int type, int protocol) noexcept {
  using Real = int (*)(int, int, int);
  // RTLD_NEXT looks past this program for the following definition; an ordinary lookup would find
  // this very function and recurse. The static keeps the result, so the lookup happens once, even
  // when threads race to the first call.
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "socket"));
  // Counted before the real call, so an attempt that fails counts as well. Other families, such as
  // Unix domain sockets, pass through uncounted.
  if (domain == AF_INET || domain == AF_INET6) internet_sockets.fetch_add(1);
  return real(domain, type, protocol);
}

extern "C" int connect(int fd, const struct sockaddr* address, socklen_t length) {
  using Real = int (*)(int, const struct sockaddr*, socklen_t);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "connect"));
  // Unlike the socket count, this one takes in every address family, local sockets included.
  connections.fetch_add(1);
  return real(fd, address, length);
}

namespace lumaro::service::marker {
namespace run_test {
namespace {

namespace fs = std::filesystem;
using lumaro::testing::ServiceFixture;
using testing::free_permits;
using testing::marking_folder;
using testing::scratch_folders;

// Builds the arguments of `mark_lines` in Portuguese notation. An empty list still gives a "lines"
// array, with nothing in it, which the permit test uses as the smallest possible run.
json::Value lines(std::vector<std::string> texts) {
  json::Value list = json::Value::array();
  for (std::string& text : texts) list.push_back({{"text", std::move(text)}});
  return json::Value{{"lines", std::move(list)}, {"notation", "pt"}};
}

// What a body saw of the frame from inside.
struct Inside {
  std::size_t free_permits = 0;
  std::vector<fs::path> folders;
  bool store_in_folder = false;
  bool quiet = false;  // no outside-service or online settings
  // -1 is no level SQLite reports, so it marks a value that could not be read.
  std::int64_t synchronous = -1;  // the scratch store's PRAGMA synchronous
};

// PRAGMA synchronous of a service's store: 0 OFF, 2 FULL.
std::int64_t synchronous_of(AppService& service) {
  // SQLite keeps this setting per connection and not in the database file, so it has to be asked
  // through the service's own connection; a second connection to the same file would report its
  // own level.
  auto store = service.store();
  if (!store) return -1;
  auto level = (*store)->connection().query_row("PRAGMA synchronous", {},
                                                [](const base::Row& row) { return row.get<std::int64_t>(0); });
  return level ? *level : -1;
}

// A coroutine's parameters are kept in its frame, so the shared pointer holds the scratch service
// alive for as long as the body runs. The fixture is only pointed to and must outlive the run.
Task<app::Result<Inside>> look_inside(ServiceFixture* fixture, std::shared_ptr<AppService> scratch,
                                      std::optional<model::AppError> fail_with) {
  Inside seen;
  // The count takes the free permits and returns them before the next line, so looking does not
  // disturb the run. With two permits in all and one held by the run, it gives 1.
  seen.free_permits = free_permits(fixture->service());
  seen.folders = scratch_folders(*fixture);
  // The size is tested first, which keeps the index in range and makes a second folder count as a
  // failure.
  seen.store_in_folder = seen.folders.size() == 1 && fs::exists(seen.folders[0] / "notebooks.sqlite3");
  seen.quiet = !scratch->providers().client && !scratch->providers().tutor_available() &&
               !scratch->providers().recognition_available() && !scratch->account().remote() &&
               scratch->account().folder() == (seen.folders.empty() ? fs::path() : seen.folders[0]);
  seen.synchronous = synchronous_of(*scratch);
  // The failure comes only after the scratch service was opened and used, so the clean-up it leads
  // to has a real store to remove. What was seen is lost, as the result then holds the error
  // alone.
  if (fail_with) co_return std::unexpected(*fail_with);
  co_return seen;
}

Body<Inside> looking(ServiceFixture& fixture, std::optional<model::AppError> fail_with = std::nullopt) {
  // This lambda is no coroutine itself: it passes its captures to `look_inside` as arguments, so
  // the running body does not depend on the closure staying alive.
  return [&fixture, fail_with](std::shared_ptr<AppService> scratch) {
    return look_inside(&fixture, std::move(scratch), fail_with);
  };
}

TEST(MarkingRun, HoldsAPermitAndAScratchFolderOnlyWhileItRuns) {
  ServiceFixture fixture;
  std::shared_ptr<AppService> service = fixture.service().shared_from_this();
  app::Result<Inside> seen = fixture.await(in_scratch(service, looking(fixture)));
  ASSERT_TRUE(seen.has_value()) << seen.error().code;
  EXPECT_EQ(seen->free_permits, 1U);
  ASSERT_EQ(seen->folders.size(), 1U);
  EXPECT_EQ(seen->folders[0].filename().string().size(), 36U);
  EXPECT_TRUE(seen->store_in_folder);
  EXPECT_TRUE(seen->quiet);
  // The scratch store trades durability for speed; the learner's never does.
  EXPECT_EQ(seen->synchronous, 0);
  // Asked after the run, this shows that the relaxed level of the scratch store did not reach the
  // learner's connection.
  EXPECT_EQ(synchronous_of(*service), 2);
  EXPECT_FALSE(fs::exists(seen->folders[0]));
  // The parent folder goes too once the run's own folder has left it empty.
  EXPECT_FALSE(fs::exists(marking_folder(fixture)));
  EXPECT_EQ(free_permits(*service), 2U);
}

TEST(MarkingRun, AFailingBodyStillCleansUp) {
  ServiceFixture fixture;
  std::shared_ptr<AppService> service = fixture.service().shared_from_this();
  app::Result<Inside> seen =
      fixture.await(in_scratch(service, looking(fixture, model::AppError("marking_inconsistent", "Line 1"))));
  ASSERT_FALSE(seen.has_value());
  EXPECT_EQ(seen.error().code, "marking_inconsistent");
  EXPECT_FALSE(fs::exists(marking_folder(fixture)));
  EXPECT_EQ(free_permits(*service), 2U);
}

TEST(MarkingRun, AScratchServiceThatCannotOpenGivesItsFailureAndThePermitBack) {
  ServiceFixture fixture;
  std::shared_ptr<AppService> service = fixture.service().shared_from_this();
  // A plain file at the scratch folder's path makes it impossible to create any folder below it.
  // The temporary stream closes at the end of the statement, so the file is on disk before the run
  // starts.
  std::ofstream(marking_folder(fixture)) << "not a folder";
  app::Result<Inside> seen = fixture.await(in_scratch(service, looking(fixture)));
  ASSERT_FALSE(seen.has_value());
  EXPECT_EQ(seen.error().code, "storage_unwritable");
  // The body never ran here, so the permit has to come back on the path where opening fails, not
  // only after a body ends.
  EXPECT_EQ(free_permits(*service), 2U);
  EXPECT_TRUE(fs::is_regular_file(marking_folder(fixture)));  // not the marker's to remove
}

TEST(MarkingRun, ARunOnAnotherRunsFolderLeavesItsFolderInPlace) {
  ServiceFixture fixture;
  std::shared_ptr<AppService> service = fixture.service().shared_from_this();
  // Stands for a second run in progress: the parent folder is then not empty when this run ends,
  // and removing it whole would take the other run's files along.
  const fs::path other = marking_folder(fixture) / "another-run";
  fs::create_directories(other);
  (void)fixture.await(in_scratch(service, looking(fixture)));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(scratch_folders(fixture), std::vector<fs::path>{other});
}

TEST(MarkingRun, MarksExercisesInOrderAndAnEmptyOneUsesNoNotebook) {
  ServiceFixture fixture;
  std::shared_ptr<AppService> service = fixture.service().shared_from_this();
  // The empty exercise comes first, so its blank result must keep its place and the second
  // exercise's marks must not slide into index 0. In the second, 2x = 4 is the given line and x =
  // 2 the step judged against it.
  std::vector<std::vector<LineIn>> exercises = {{}, {LineIn{"2x = 4"}, LineIn{"x = 2"}}};
  app::Result<std::vector<Marked>> marked =
      fixture.await(mark_exercises(service, exercises, &notation::Notation::portuguese()));
  ASSERT_TRUE(marked.has_value()) << marked.error().code;
  ASSERT_EQ(marked->size(), 2U);
  EXPECT_EQ((*marked)[0], Marked{});
  ASSERT_EQ((*marked)[1].lines.size(), 2U);
  EXPECT_EQ((*marked)[1].lines[0].verdict, Verdict::Given);
  EXPECT_EQ((*marked)[1].lines[1].verdict, Verdict::Ok);
  EXPECT_GT((*marked)[1].questions, 0U);
}

// The parts of a notebook's view the Engine reads.
json::Value read_parts(const json::Value& view) {
  // A key the view lacks is written as null, so an absent part and a null part compare equal.
  json::Value parts = json::Value::object();
  for (const char* key : {"notebook", "mathDocument", "draft", "mathReviewBatchId"})
    parts[key] = view.contains(key) ? view.at(key) : json::Value();
  return parts;
}

TEST(MarkingRun, AfterEachChangeTheEngineHoldsWhatTheNotebookReopensTo) {
  ServiceFixture fixture;
  std::shared_ptr<AppService> service = fixture.service().shared_from_this();
  std::vector<std::string> sent;
  // Each command name is noted before it is passed on, so `sent` is the full list of what the
  // engine asks for. It is captured by reference and must outlive the engine, which keeps using
  // this channel.
  Send send = [service, &sent](std::string name, json::Value args) {
    sent.push_back(name);
    return service->command(std::move(name), std::move(args));
  };
  app::Result<Engine> opened = fixture.await(Engine::open(send, &notation::Notation::portuguese()));
  ASSERT_TRUE(opened.has_value()) << opened.error().code;
  Engine& engine = *opened;
  const auto reopened = [&] {
    // Goes straight to the service and not through `send`, so the test's own reading never adds to
    // the `open_notebook` counts checked below.
    Answer view = fixture.await(service->command("open_notebook", json::Value{{"notebookId", engine.notebook()}}));
    EXPECT_TRUE(view.has_value());
    return view ? read_parts(*view) : json::Value();
  };

  std::vector<json::Value> items;
  for (std::string line : {"3x + 4 = 19", "3x = 15", "x = 5"}) {
    // Cleared for each line, so the count below concerns this one change.
    sent.clear();
    app::Result<Given> given = fixture.await(engine.give(line));
    ASSERT_TRUE(given.has_value()) << line << ": " << given.error().code;
    ASSERT_TRUE(given->item.has_value()) << line << ": " << given->code;
    items.push_back(*given->item);
    // The engine has to bring its view up to date from the answers to its changes; the next check
    // compares that view with what a real reopening gives.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "open_notebook"), 0) << line;
    EXPECT_EQ(read_parts(engine.view), reopened()) << line;
  }
  // Each item is followed to the line after it: item 0, 3x + 4 = 19, to 3x = 15, then item 1 to x
  // = 5. Writing the bound as `at + 1` avoids the wrap-around that `size() - 1` would have on an
  // empty list.
  for (std::size_t at = 0; at + 1 < items.size(); ++at) {
    const std::string conclusion = at == 0 ? "3x = 15" : "x = 5";
    app::Result<Followed> step = fixture.await(engine.follow_as(items[at], conclusion, "equivalent"));
    ASSERT_TRUE(step.has_value()) << step.error().code;
    EXPECT_FALSE(step->refused.has_value()) << step->refused->code;
    EXPECT_EQ(read_parts(engine.view), reopened()) << conclusion;
  }

  // A refused change reads the notebook again, as before.
  sent.clear();
  // No batch has the id "none", so the notebook refuses the change. The refusal arrives inside a
  // result that itself succeeded, which is why both levels are checked.
  app::Result<Exchange> refused =
      fixture.await(engine.change("accept_math_items", json::Value{{"batchId", "none"}, {"choices", json::Value::array()}}));
  ASSERT_TRUE(refused.has_value()) << refused.error().code;
  EXPECT_TRUE(refused->refused.has_value());
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "open_notebook"), 1);
  EXPECT_EQ(read_parts(engine.view), reopened());
}

// A body that holds its run until `go` is set.
Task<app::Result<Inside>> hold_until(Runtime* runtime, std::shared_future<void> go) {
  // The blocking wait is handed to `Offload` and not made in the coroutine, where it would hold up
  // the thread that resumes it. The shared future is copied into the job.
  Offload waiting(*runtime, [go] { go.wait(); });
  co_await waiting;
  co_return Inside{};
}

TEST(MarkingRun, WaitsForAPermitWhileComputationsAreRefused) {
  ServiceFixture fixture;
  std::shared_ptr<AppService> service = fixture.service().shared_from_this();
  // A new fixture has both permits free, so the result can be dereferenced unchecked. Holding this
  // one leaves a single permit for the first run.
  Permit mine = *service->permits().try_computation();

  // A first run takes the other permit and holds it.
  std::promise<void> release_first;
  // Shared because the future is copied into the body's closure and again into the offloaded wait;
  // a plain future can only be moved.
  std::shared_future<void> go = release_first.get_future().share();
  std::promise<app::Result<Inside>> first_done;
  Runtime* runtime = &fixture.runtime();
  Body<Inside> holding = [runtime, go](std::shared_ptr<AppService>) { return hold_until(runtime, go); };
  fixture.runtime().post([&] {
    start<app::Result<Inside>>(in_scratch(service, holding),
                               [&](app::Result<Inside> r) { first_done.set_value(std::move(r)); });
  });
  // `post` returns before the run has its permit, so the test polls, up to 2000 times with a
  // millisecond between, until none is free.
  for (int i = 0; i < 2000 && free_permits(*service) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(free_permits(*service), 0U);

  // A computation command fails at once; a second marking run waits in line.
  Answer busy = fixture.run("validate_expression", json::Value{{"expression", "x"}});
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error().code, "computation_busy");
  std::promise<Answer> second_done;
  std::future<Answer> second = second_done.get_future();
  service->start("mark_lines", lines({}), [&](Answer a) { second_done.set_value(std::move(a)); });
  // Still unanswered after 100 ms, the run was neither refused nor let through. Having no lines
  // does not spare it the wait for a permit.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

  // Only the test's permit is freed; the first run stays held by `go`, so the second run must be
  // using this one.
  mine.release();
  ASSERT_EQ(second.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const Answer answered = second.get();
  ASSERT_TRUE(answered.has_value()) << answered.error().code;
  // The whole text is compared, so a change to the keys, their order or the marker number shows
  // here.
  EXPECT_EQ(json::write(*answered), R"({"lines":[],"marker":22,"questions":0})");

  // Waiting for the first run's result before counting matters: until it has ended, its permit and
  // folder are still in use.
  release_first.set_value();
  ASSERT_TRUE(first_done.get_future().get().has_value());
  EXPECT_EQ(free_permits(*service), 2U);
  EXPECT_FALSE(fs::exists(marking_folder(fixture)));
}

// Every table of a database file, read row by row through a connection of its
// own: the logical content, whatever the pages look like.
std::map<std::string, std::multiset<std::string>> content_of(const fs::path& database) {
  // A multiset ignores the order in which rows come back but still counts duplicates, so one of
  // two equal rows going missing makes a difference.
  std::map<std::string, std::multiset<std::string>> content;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it must be closed all the
    // same.
    sqlite3_close(db);
    ADD_FAILURE() << "cannot read " << database;
    return content;
  }
  std::vector<std::string> tables;
  sqlite3_stmt* listing = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master ORDER BY name", -1, &listing, nullptr);
  while (sqlite3_step(listing) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(listing, 0));
    const unsigned char* sql = sqlite3_column_text(listing, 1);
    // Stores the schema text as content, so an altered definition is noticed even with equal rows.
    // The text is NULL for the indexes SQLite makes by itself, hence the fallback.
    content["sqlite_master"].insert(name + ":" + (sql ? reinterpret_cast<const char*>(sql) : ""));
    tables.push_back(name);
  }
  sqlite3_finalize(listing);
  for (const std::string& table : tables) {
    sqlite3_stmt* rows = nullptr;
    // The listing also names indexes, which cannot be selected from; their statements fail to
    // prepare and are passed over. A failed prepare leaves a null statement, so there is nothing
    // to finalize.
    if (sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &rows, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(rows) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(rows); ++c) {
        const void* bytes = sqlite3_column_blob(rows, c);
        row.append(std::to_string(sqlite3_column_type(rows, c))).push_back(':');
        // The pointer is null for NULL and for an empty blob. Appending by length keeps bytes
        // after an embedded zero, which a C string would cut off.
        if (bytes) row.append(static_cast<const char*>(bytes), sqlite3_column_bytes(rows, c));
        row.push_back('\x1f');
      }
      content[table].insert(std::move(row));
    }
    sqlite3_finalize(rows);
  }
  sqlite3_close(db);
  return content;
}

TEST(MarkingRun, LeavesTheLearnersStoreAsItWasAndOpensNoConnection) {
  ServiceFixture fixture;
  Answer created = fixture.run("create_notebook", json::Value{{"commandId", "c"}, {"title", "Mine"}, {"notation", "pt"}});
  ASSERT_TRUE(created.has_value());
  const std::string id = (*created)["notebook"]["id"];
  // Gives the store a draft as well as a notebook, so the comparison covers content of the
  // learner's own. Revision 1 is the one the new notebook starts with.
  ASSERT_TRUE(fixture
                  .run("save_expression_draft", json::Value{{"commandId", "d"}, {"notebookId", id}, {"expectedRevision", 1},
                                                            {"payload", {{"expression", "2x + 3 = 7"}, {"baseDraftId", nullptr}}}})
                  .has_value());
  const fs::path database = fixture.data() / "notebooks.sqlite3";
  // Taken after the set-up commands, so that only what the marking does can make a difference.
  const auto before = content_of(database);
  ASSERT_FALSE(before.empty());

  // Read after the fixture has started, so sockets opened by the set-up are not held against the
  // run.
  const int sockets_before = internet_sockets.load();
  const int connections_before = connections.load();
  // The last line is wrong on purpose, since 2x = 4 gives x = 2: the run goes through a wrong step
  // as well as a right one.
  const Answer marked = fixture.run("mark_lines", lines({"2x + 3 = 7", "2x = 4", "x = 3"}));
  ASSERT_TRUE(marked.has_value()) << marked.error().code;
  EXPECT_EQ((*marked)["lines"].size(), 3U);
  EXPECT_EQ(internet_sockets.load(), sockets_before);
  EXPECT_EQ(connections.load(), connections_before);

  EXPECT_EQ(content_of(database), before);
  EXPECT_TRUE(fixture.events().empty());
  EXPECT_FALSE(fs::exists(marking_folder(fixture)));
}

// A control character that a keyboard let into a line (a dead key gives
// U+0000) is no part of it: the line is marked as it reads without it, a tab
// as a space.
TEST(MarkingRun, MarksALineAsItReadsWithoutItsControlCharacters) {
  ServiceFixture fixture;
  const Answer plain = fixture.run("mark_lines", lines({"2x + 3 = 11", "x = 4"}));
  ASSERT_TRUE(plain.has_value()) << plain.error().code;
  EXPECT_EQ((*plain)["lines"][1]["verdict"], "ok");
  // The zero byte is added to a string object because a literal passed as a C string would end at
  // it. The last case ends in U+0085, a control character that takes two bytes in UTF-8, so a
  // filter working on single bytes below 0x20 would miss it.
  for (const std::string& with : {std::string("x = 4") + '\0', std::string("x =\x07 4"), std::string("x\t= 4\x7f"),
                                   std::string("\x1bx = 4\xc2\x85")}) {
    const Answer marked = fixture.run("mark_lines", lines({"2x + 3 = 11", with}));
    ASSERT_TRUE(marked.has_value()) << marked.error().code;
    // Compares the entire mark and not just the verdict, so a control character that leaked into
    // any field would show.
    EXPECT_EQ((*marked)["lines"][1], (*plain)["lines"][1]) << json::write(json::Value(with));
  }
}

// ---- a run that is killed ----------------------------------------------------------

// In the child: announce the run on `fd` once its scratch notebook holds a
// notebook, then wait to be killed.
Task<app::Result<int>> announce_then_wait(std::shared_ptr<AppService> scratch, int fd) {
  Task<Answer> creating =
      scratch->command("create_notebook", json::Value{{"commandId", "k"}, {"title", "Killed"}, {"notation", "pt"}});
  const Answer created = co_await creating;
  // A failure is announced too, so the parent wakes at once with 'n' instead of sitting out its
  // time limit.
  const char byte = created ? 'y' : 'n';
  (void)::write(fd, &byte, 1);
  while (true) ::pause();
}

TEST(MarkingRun, AKilledRunsFolderIsSweptWhenTheStoreIsNextOpened) {
  lumaro::testing::TempDir dir;
  const fs::path data = dir.path() / "data";
  int announce[2];
  ASSERT_EQ(::pipe(announce), 0);
  // Forked before this test makes any runtime: only the forking thread exists in the child, so
  // worker threads started earlier would be missing there. The child builds its own `Runtime`
  // below.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(announce[0]);
    Runtime runtime;
    // The environment function answers nothing for every name, so the machine's variables cannot
    // affect the child's service.
    auto opened = AppService::open_with_provider_file(
        data, std::nullopt, {},
        AppService::Base{.runtime = &runtime, .environment = [](std::string_view) { return std::optional<std::string>(); },
                       .arms = service::marker::commands()});
    // `_exit` leaves without running the exit handlers and test framework code copied from the
    // parent.
    if (!opened) ::_exit(2);
    const int fd = announce[1];
    Body<int> body = [fd](std::shared_ptr<AppService> scratch) { return announce_then_wait(std::move(scratch), fd); };
    start<app::Result<int>>(in_scratch(*opened, body), [](app::Result<int>) {});
    while (true) ::pause();
  }
  ::close(announce[1]);
  // The parent has closed its own write end, so a child that exits early ends the pipe: `poll`
  // returns at once and `read` gives 0, failing the check below without the 60-second wait.
  pollfd waiting{announce[0], POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 60000), 1);
  char byte = 0;
  ASSERT_EQ(::read(announce[0], &byte, 1), 1);
  ::close(announce[0]);
  EXPECT_EQ(byte, 'y');

  const fs::path marking = data / std::string(store::kScratchFolder);
  std::vector<fs::path> left;
  // Listed while the child is still alive, to show that the folder and its store existed during
  // the run.
  for (const auto& entry : fs::directory_iterator(marking)) left.push_back(entry.path());
  ASSERT_EQ(left.size(), 1U);
  EXPECT_TRUE(fs::exists(left[0] / "notebooks.sqlite3"));

  ::kill(child, SIGKILL);
  int status = 0;
  // Waiting makes sure the process is gone and the system has released its files and locks.
  // Reopening sooner could find the scratch store still open, and the sweep leaves such a folder
  // alone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(left[0]));  // nothing ran to remove it

  // Opening the learner's store is what sweeps. The marking folder itself goes too, as the dead
  // run's folder was all it held.
  app::Result<store::Store> reopened = store::Store::open_in(data);
  ASSERT_TRUE(reopened.has_value()) << reopened.error().code;
  EXPECT_FALSE(fs::exists(marking));
}

TEST(MarkingRun, TheSweepLeavesAFolderWhoseStoreIsStillOpen) {
  lumaro::testing::TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path marking = data / std::string(store::kScratchFolder);
  {
    // The inner scope closes this store before the sweep, leaving a folder that looks like that of
    // a finished or killed run.
    app::Result<store::Store> dead = store::Store::open_in(marking / "dead");
    ASSERT_TRUE(dead.has_value());
  }
  std::ofstream(marking / "stray") << "left over";
  // The link points at the directory that contains the data folder itself, so a sweep that
  // followed it would delete the learner's store and the rest of the test's files.
  fs::create_symlink(dir.path(), marking / "link");
  // Kept open to the end of the test, past the opening of the main store; closed earlier, it would
  // be swept like "dead".
  app::Result<store::Store> live = store::Store::open_in(marking / "live");
  ASSERT_TRUE(live.has_value());

  app::Result<store::Store> main = store::Store::open_in(data);
  ASSERT_TRUE(main.has_value()) << main.error().code;
  EXPECT_FALSE(fs::exists(marking / "dead"));
  EXPECT_FALSE(fs::exists(marking / "stray"));
  EXPECT_FALSE(fs::exists(marking / "link"));
  EXPECT_TRUE(fs::exists(dir.path() / "data"));  // the link was removed, not followed
  EXPECT_TRUE(fs::exists(marking / "live" / "notebooks.sqlite3"));
}

}  // namespace
}  // namespace run_test
}  // namespace lumaro::service::marker
