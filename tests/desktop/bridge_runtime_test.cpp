// The command bridge and the store runtime: the name table, generic commands
// reaching the service, and the runtime's ready, opening, blocked and retry
// states with a store that fails and then succeeds.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <latch>
#include <optional>
#include <set>
#include <thread>

#include "app/service/dispatch.hpp"
#include "app/store/store.hpp"
#include "desktop/runtime.hpp"
#include "tests/desktop/shell_fixture.hpp"
#include "tests/support/disk_faults.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace {

using testing::args;
using testing::ShellFixture;

model::AppError locked() { return model::AppError("already_running", "Lumaro is already open on this store."); }

TEST(BridgeTable, HoldsEachNameOnceInItsGroup) {
  const auto names = command_names();
  EXPECT_EQ(names.size(), 214u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  int synchronous = 0, asynchronous = 0, generic = 0;
  for (const std::string_view name : names) {
    switch (*command_kind(name)) {
      case CommandKind::Synchronous: ++synchronous; break;
      case CommandKind::Asynchronous: ++asynchronous; break;
      case CommandKind::Generic: ++generic; break;
    }
    // The refusals below try names of 8 and 30 characters ("aaaaaaaa",
    // "list_notebooks_list_notebooks_") as names the table cannot hold: a
    // command of either length would let a lookup that compares lengths
    // alone, or stops at a prefix, pass them unseen.
    EXPECT_NE(name.size(), 8u);
    EXPECT_NE(name.size(), 30u);
  }
  EXPECT_EQ(synchronous, 8);
  EXPECT_EQ(asynchronous, 4);
  EXPECT_EQ(generic, 202);
  EXPECT_EQ(command_kind("startup_status"), CommandKind::Synchronous);
  EXPECT_EQ(command_kind("retry_open_store"), CommandKind::Asynchronous);
  EXPECT_EQ(command_kind("list_notebooks"), CommandKind::Generic);
  for (const char* other : {"List_notebooks", "list_notebooks ", " list_notebooks", "", "aaaaaaaa",
                            "list_notebooks_list_notebooks_", "plugin:window|close"}) {
    EXPECT_FALSE(command_kind(other)) << other;
  }
}

// The generic commands are the service's own names, one by one, and none of
// them is a name the shell answers itself.
TEST(BridgeTable, OffersAsGenericEveryNameTheServiceKnows) {
  std::set<std::string_view> service_names;
  for (const service::CommandName& entry : service::command_table()) {
    service_names.insert(entry.name);
    EXPECT_EQ(command_kind(entry.name), CommandKind::Generic) << entry.name;
  }
  for (const std::string_view name : command_names()) {
    if (command_kind(name) != CommandKind::Generic) continue;
    EXPECT_TRUE(service_names.contains(name)) << name << " is generic but the service does not know it";
  }
}

TEST(Bridge, UnknownNamesAreRefusedWithoutTouchingTheRuntime) {
  ShellFixture f;
  f.register_runtime(std::unexpected(locked()));
  f.state.runtime->lock()->poison();  // any use of the runtime would now answer its failure
  for (const char* name : {"List_notebooks", "list_notebooks ", "unknown"}) {
    const Reply reply = f.call(name);
    EXPECT_FALSE(reply.ok);
    ASSERT_TRUE(reply.value.is_string()) << name;
    EXPECT_NE(reply.value.get<std::string>().find("is not known"), std::string::npos);
  }
}

TEST(Bridge, GenericCommandsReachTheServiceWithTheirArguments) {
  ShellFixture f;
  f.services.stand_in("list_notebooks", [](service::AppService&, std::string, json::Value given) -> service::Task<service::Answer> {
    json::Value echo = json::Value::object();
    echo["given"] = std::move(given);
    co_return echo;
  });
  f.services.stand_in("rename_notebook", [](service::AppService&, std::string, json::Value) -> service::Task<service::Answer> {
    co_return std::unexpected(model::AppError("revision_conflict", "The notebook changed."));
  });
  f.register_ready();

  struct Case {
    json::Value payload;
    json::Value reaches;
  };
  const Case cases[] = {
      {json::Value::object(), json::Value::object()},
      {args(nullptr), json::Value::object()},
      {json::Value(nullptr), json::Value::object()},
      {args(json::Value::array({1, "a"})), json::Value::array({1, "a"})},
      {args(json::Value::parse(R"({"page":2})")), json::Value::parse(R"({"page":2})")},
  };
  for (const Case& c : cases) {
    const Reply reply = f.call("list_notebooks", c.payload);
    ASSERT_TRUE(reply.ok) << c.payload.dump();
    EXPECT_EQ(reply.value["given"], c.reaches) << c.payload.dump();
  }
  const Reply failed = f.call("rename_notebook", args(json::Value::object()));
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, json::Value::parse(R"({"code":"revision_conflict","message":"The notebook changed."})"));

  // Two commands issued back to back both answer.
  auto first = std::async(std::launch::async, [&] { return f.call("list_notebooks"); });
  auto second = std::async(std::launch::async, [&] { return f.call("list_notebooks"); });
  EXPECT_TRUE(first.get().ok);
  EXPECT_TRUE(second.get().ok);
}

TEST(Bridge, GenericCommandsGetTheRuntimesFailure) {
  {
    ShellFixture f;
    f.register_runtime(std::unexpected(locked()));
    const Reply reply = f.call("list_notebooks");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value["code"], "already_running");
  }
  {
    ShellFixture f;  // no data folder could be resolved
    Runtime runtime(std::nullopt, "notebook");
    runtime.finish_open(runtime::open(std::nullopt, f.state));
    f.state.runtime = std::make_unique<Guarded<Runtime>>(std::move(runtime));
    for (int i = 0; i < 2; ++i) {
      const Reply reply = f.call("list_notebooks");
      EXPECT_EQ(reply.value, json::Value::parse(
                                 R"({"code":"storage_unavailable","message":"The application data folder is unavailable."})"));
    }
  }
  {
    ShellFixture f;  // registered before any opening has finished
    f.state.runtime = std::make_unique<Guarded<Runtime>>(Runtime(std::nullopt, "notebook"));
    EXPECT_EQ(f.call("list_notebooks").value["code"], "storage_opening");
    f.state.runtime->lock()->poison();
    EXPECT_EQ(f.call("list_notebooks").value,
              json::Value::parse(R"({"code":"storage_unavailable","message":"The notebook runtime is unavailable."})"));
    EXPECT_EQ(f.call("startup_status").value["message"], "The notebook runtime is unavailable.");
  }
}

// A command answered while its task still held the runtime's lock let the
// caller end the runtime first: the task then unlocked a freed mutex, which
// corrupted the heap of whatever ran next. Every answer now comes with the
// lock released, so the answer's receiver may end the runtime at once.
TEST(Bridge, TheRuntimeMayEndAsSoonAsACommandIsAnswered) {
  struct Case {
    const char* command;
    bool ready;
  };
  // A generic command refused for a blocked store; a retry that fails again
  // (answered by its worker); a retry of a ready store (answered at once).
  for (const Case c : {Case{"list_notebooks", false}, Case{"retry_open_store", false}, Case{"retry_open_store", true}}) {
    ShellFixture f;
    f.state.open_store = [](const std::optional<std::filesystem::path>&) -> OpenOutcome {
      return std::unexpected(model::AppError("storage_locked", "The store is busy."));
    };
    if (c.ready)
      f.register_ready();
    else
      f.register_runtime(std::unexpected(locked()));
    std::promise<Reply> answered;
    handle_command(f.state, c.command, json::Value::object(), [&](Reply reply) {
      f.state.runtime.reset();
      answered.set_value(std::move(reply));
    });
    auto answer = answered.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.command;
    EXPECT_EQ(answer.get().ok, std::string_view(c.command) == "retry_open_store") << c.command;
  }
}

TEST(Bridge, SynchronousCommandsThatTakeArgsRequireIt) {
  ShellFixture f;
  f.register_ready();
  const Reply missing = f.call("open_external_link", json::Value::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.value.is_string());
  EXPECT_TRUE(f.shell.links().empty());
  // "args": null is passed on as null: the link command then has no url.
  EXPECT_EQ(f.call("open_external_link", args(nullptr)).value["message"], "Choose an HTTP or HTTPS link.");
  EXPECT_FALSE(f.call("cancel_export_notebook", json::Value::object()).ok);
}

TEST(Bridge, AbsentFeaturesAnswerAsTheirCommandsSay) {
  ShellFixture f;
  f.register_ready();
  EXPECT_TRUE(f.call("copy_opened").ok);
  EXPECT_TRUE(f.call("copy_opened").value.is_null());
  EXPECT_EQ(f.call("update_check").value, json::Value(nullptr));
  const Reply status = f.call("update_status");
  EXPECT_EQ(status.value, json::Value::parse(
                              R"({"installed":"0.1.7","received":0,"stage":"none","total":null,"version":null,"why":null})"));
  EXPECT_EQ(f.call("update_fetch").value["code"], "update_missing");
  EXPECT_EQ(f.call("update_apply").value["code"], "update_not_ready");
  EXPECT_EQ(f.call("copy_hand", args(json::Value::parse(R"({"path":"/tmp/x.lumaro"})"))).value["message"],
            "Only a copy Lumaro made can be handed.");
  EXPECT_EQ(f.call("cancel_export_notebook", args(json::Value::parse(R"({"exportId":"e"})"))).value,
            json::Value::parse(R"({"canceled":true})"));
  EXPECT_EQ(f.call("save_export_notebook", args(json::Value::parse(R"({"notebookId":"x"})"))).value["message"],
            "Choose a notebook to export.");
}

// With no download folder to be had, the export asks where to go: the chosen
// file gets the archive; a dialog closed without a choice calls it off.
TEST(Bridge, AnExportWithoutADownloadFolderGoesWhereTheLearnerChooses) {
  ShellFixture f;
  f.register_ready();
  f.state.downloads = [] { return std::optional<std::filesystem::path>(); };
  const Reply made = f.call("create_notebook", args(json::Value::parse(R"({"commandId":"c-1","title":"Kept"})")));
  ASSERT_TRUE(made.ok) << made.value.dump();
  const json::Value* id = &made.value["notebook"]["id"];
  if (!id->is_string()) id = &made.value["id"];
  ASSERT_TRUE(id->is_string()) << made.value.dump();
  const lumaro::testing::TempDir place;
  json::Value payload = json::Value::object();
  payload["notebookId"] = *id;
  payload["exportId"] = "e-1";

  f.shell.set_export_place(std::nullopt);
  EXPECT_EQ(f.call("save_export_notebook", args(payload)).value["code"], "export_canceled");
  ASSERT_EQ(f.shell.proposed().size(), 1u);
  EXPECT_TRUE(f.shell.proposed()[0].starts_with("Lumaro-")) << f.shell.proposed()[0];
  EXPECT_TRUE(std::filesystem::is_empty(place.path()));
  // The dialog speaks the page's language when the page gives its words.
  EXPECT_EQ(f.shell.dialog_words().back(), (SaveWords{.kind = "Lumaro notebook"}));
  payload["dialog"] = json::Value{{"kind", "Caderno da Lumaro"}, {"save", "Guardar"}, {"cancel", "Cancelar"}};
  payload["exportId"] = "e-0";
  EXPECT_EQ(f.call("save_export_notebook", args(payload)).value["code"], "export_canceled");
  EXPECT_EQ(f.shell.dialog_words().back(), (SaveWords{.kind = "Caderno da Lumaro", .save = "Guardar", .cancel = "Cancelar"}));
  payload.erase("dialog");

  f.shell.set_export_place("file://" + (place / "My%20notebook.lumaro").string());
  payload["exportId"] = "e-2";
  const Reply saved = f.call("save_export_notebook", args(payload));
  ASSERT_TRUE(saved.ok) << saved.value.dump();
  EXPECT_EQ(saved.value["path"], (place / "My notebook.lumaro").string());
  EXPECT_GT(std::filesystem::file_size(place / "My notebook.lumaro"), 0u);
}

// ---- the runtime ----------------------------------------------------------------------

TEST(StoreRuntime, StatusObjectKeysAndValues) {
  ShellFixture f;
  f.register_runtime(std::unexpected(locked()), std::filesystem::path("/data/\xFFpath"));
  const Reply reply = f.call("startup_status", args(json::Value::object()));
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(json::write(reply.value),
            R"({"debug":false,"error":{"code":"already_running","message":"Lumaro is already open on this store."},)"
            R"("interface":"notebook","languages":["pt-PT"],"noRoom":false,"platform":"linux","startedAtMs":1700000000123,)"
            R"("status":"blocked","storePath":"/data/)"
            "\xEF\xBF\xBD"
            R"(path/notebooks.sqlite3","warning":null})");

  Runtime none(std::nullopt, "corrector");
  none.finish_open(runtime::open(std::nullopt, f.state));
  const json::Value status = none.status(std::nullopt, {});
  EXPECT_EQ(status["storePath"], json::Value(nullptr));
  EXPECT_EQ(status["startedAtMs"], json::Value(nullptr));
  EXPECT_EQ(status["status"], "blocked");
  EXPECT_EQ(status["error"]["code"], "storage_unavailable");
}

// A plain-http service address was dropped without a word and the local store
// used; the refusal is now written once to standard error and carried by every
// start-up status, the ready one included.
TEST(StoreRuntime, ARefusedServiceAddressIsSaidOnceAndInTheStatus) {
  for (const char* address : {"http://lumaro.example", "https://lumaro.example", ""}) {
    ShellFixture f;
    f.state.environment = [address](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "LUMARO_SERVICE_URL") return address;
      return std::nullopt;
    };
    char* written = nullptr;
    std::size_t size = 0;
    std::FILE* errors = ::open_memstream(&written, &size);
    ASSERT_NE(errors, nullptr);
    note_service_address(f.state, errors);
    std::fclose(errors);
    const std::string said(written, size);
    std::free(written);
    f.register_runtime(f.services.open());
    const Reply status = f.call("startup_status", args(json::Value::object()));
    ASSERT_TRUE(status.ok);
    EXPECT_EQ(status.value["status"], "ready");
    if (std::string_view(address) == "http://lumaro.example") {
      ASSERT_TRUE(status.value["warning"].is_string());
      const std::string warning = status.value["warning"].get<std::string>();
      EXPECT_NE(warning.find("not secure"), std::string::npos);
      EXPECT_EQ(said, "lumaro: " + warning + "\n");
    } else {
      EXPECT_EQ(status.value["warning"], json::Value(nullptr)) << address;
      EXPECT_EQ(said, "") << address;
    }
  }
}

TEST(StoreRuntime, PreferredLanguagesFromTheLocaleEnvironment) {
  const auto from = [](std::map<std::string, std::string> env) {
    return preferred_languages([env](const char* name) -> std::optional<std::string> {
      const auto found = env.find(name);
      if (found == env.end()) return std::nullopt;
      return found->second;
    });
  };
  EXPECT_EQ(from({{"LANGUAGE", "pt_PT:en"}, {"LC_ALL", ""}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "fr_FR"}}),
            (std::vector<std::string>{"pt-PT", "en", "de-DE"}));
  EXPECT_EQ(from({{"LANG", "C.UTF-8"}}), std::vector<std::string>{});
  EXPECT_EQ(from({{"LC_ALL", "en_GB@euro"}, {"LANG", "en_GB.UTF-8"}}), std::vector<std::string>{"en-GB"});
  EXPECT_EQ(from({}), std::vector<std::string>{});
}

TEST(StoreRuntime, BlockedThenRetriedUntilReady) {
  ShellFixture f;
  // The service that a retry opens answers the listing with a stand-in.
  f.services.stand_in("list_notebooks", [](service::AppService&, std::string, json::Value) -> service::Task<service::Answer> {
    co_return json::Value::array();
  });
  std::atomic<int> openings = 0;
  f.state.open_store = [&](const std::optional<std::filesystem::path>&) -> OpenOutcome {
    if (++openings == 1) return std::unexpected(model::AppError("storage_locked", "The store is busy."));
    return f.services.open();
  };
  f.register_runtime(std::unexpected(locked()));
  EXPECT_EQ(f.call("startup_status").value["status"], "blocked");

  // A retry that fails again resolves with the new failure.
  const Reply again = f.call("retry_open_store");
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value["status"], "blocked");
  EXPECT_EQ(again.value["error"]["code"], "storage_locked");
  EXPECT_EQ(f.call("list_notebooks").value["code"], "storage_locked");

  const Reply ready = f.call("retry_open_store");
  EXPECT_EQ(ready.value["status"], "ready");
  EXPECT_EQ(ready.value["error"], json::Value(nullptr));
  const Reply listed = f.call("list_notebooks");
  EXPECT_TRUE(listed.ok) << listed.value.dump();
  EXPECT_EQ(openings, 2);

  // Ready is final: a retry only answers the status.
  EXPECT_EQ(f.call("retry_open_store").value["status"], "ready");
  EXPECT_EQ(openings, 2);
}

// Leaves in `folder` a store as a power cut leaves it after a notebook was
// made: the database file and its log, the log holding the notebook; answers
// the notebook's id.
std::string left_by_a_cut(const std::filesystem::path& folder) {
  lumaro::testing::TempDir written;
  auto store = store::Store::open_in(written.path());
  if (!store) return "";
  auto made = store->apply_full("create_notebook", {{"commandId", "made"}, {"title", "Kept"}});
  if (!made) return "";
  std::filesystem::create_directories(folder);
  for (const char* name : {"notebooks.sqlite3", "notebooks.sqlite3-wal"})
    std::filesystem::copy_file(written / name, folder / name, std::filesystem::copy_options::overwrite_existing);
  return (*made)["notebook"]["id"].get<std::string>();
}

// The disk is full at the start after the cut: the notebooks are read, the
// status says there is no room, writes are refused, and once there is room
// a retry writes again.
TEST(StoreRuntime, AStoreWithoutRoomIsReadAndWritesAgainOnceThereIsRoom) {
  ShellFixture f;
  const std::filesystem::path folder = f.services.data();
  const std::string notebook = left_by_a_cut(folder);
  ASSERT_FALSE(notebook.empty());
  ASSERT_GT(std::filesystem::file_size(folder / "notebooks.sqlite3-wal"), 0u);

  const auto rename = [&](const char* id) {
    return f.call("rename_notebook", args({{"commandId", id}, {"notebookId", notebook}, {"expectedRevision", 1},
                                           {"payload", {{"title", "Renamed"}}}}));
  };
  {
    const lumaro::testing::DiskFaults full(folder, SQLITE_FULL);
    f.register_ready();
    const Reply status = f.call("startup_status");
    EXPECT_EQ(status.value["status"], "ready");
    EXPECT_EQ(status.value["noRoom"], true);
    const Reply listed = f.call("list_notebooks", args(json::Value::object()));
    ASSERT_TRUE(listed.ok) << listed.value.dump();
    EXPECT_NE(listed.value.dump().find(notebook), std::string::npos);
    const Reply refused = rename("refused");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value["code"], "storage_unwritable");
    EXPECT_EQ(f.call("retry_open_store").value["noRoom"], true);
  }
  // Room is made: a write within the second of the last try still finds the
  // store read only; a retry makes it write.
  EXPECT_EQ(rename("too-soon").value["code"], "storage_unwritable");
  const Reply retried = f.call("retry_open_store");
  EXPECT_EQ(retried.value["status"], "ready");
  EXPECT_EQ(retried.value["noRoom"], false);
  const Reply renamed = rename("renamed");
  ASSERT_TRUE(renamed.ok) << renamed.value.dump();
  EXPECT_EQ(renamed.value["notebook"]["title"], "Renamed");
}

// Without a retry, the first write a second after room is made writes.
TEST(StoreRuntime, TheNextWriteASecondLaterFindsTheRoom) {
  ShellFixture f;
  const std::filesystem::path folder = f.services.data();
  ASSERT_FALSE(left_by_a_cut(folder).empty());
  {
    const lumaro::testing::DiskFaults full(folder, SQLITE_FULL);
    f.register_ready();
    EXPECT_EQ(f.call("startup_status").value["noRoom"], true);
    EXPECT_EQ(f.call("list_notebooks", args(json::Value::object())).value.size(), 1u);
  }
  f.services.clock().advance(std::chrono::seconds(1));
  const Reply made = f.call("create_notebook", args({{"commandId", "second"}, {"title", "Second"}}));
  EXPECT_TRUE(made.ok) << made.value.dump();
  EXPECT_EQ(f.call("startup_status").value["noRoom"], false);
  EXPECT_EQ(f.call("list_notebooks", args(json::Value::object())).value.size(), 2u);
}

// A store the disk had no room to start (the very first start) or to bring up
// to date is blocked with the disk's want of room in the status, as a store
// read while the disk is full is; once the opening finds room it is ready.
TEST(StoreRuntime, AStoreBlockedForWantOfRoomSaysSoUntilItOpens) {
  struct Case {
    const char* code;
    bool no_room;
  };
  for (const Case& c : {Case{"storage_no_room", true}, Case{"storage_needs_room", true}, Case{"storage_unwritable", false}}) {
    ShellFixture f;
    f.state.open_store = [&](const std::optional<std::filesystem::path>&) -> OpenOutcome { return f.services.open(); };
    f.register_runtime(std::unexpected(model::AppError(c.code, "No room.")));
    const Reply status = f.call("startup_status");
    EXPECT_EQ(status.value["status"], "blocked") << c.code;
    EXPECT_EQ(status.value["noRoom"], c.no_room) << c.code;
    const Reply retried = f.call("retry_open_store");
    EXPECT_EQ(retried.value["status"], "ready") << c.code;
    EXPECT_EQ(retried.value["noRoom"], false) << c.code;
  }
}

TEST(StoreRuntime, OneOpeningAtATimeAndThePreviousFailureMeanwhile) {
  ShellFixture f;
  std::latch started(1), release(1);
  std::atomic<int> openings = 0;
  f.state.open_store = [&](const std::optional<std::filesystem::path>&) -> OpenOutcome {
    ++openings;
    started.count_down();
    release.wait();
    return f.services.open();
  };
  f.register_runtime(std::unexpected(locked()));
  auto first = std::async(std::launch::async, [&] { return f.call("retry_open_store"); });
  started.wait();
  const Reply second = f.call("retry_open_store");
  EXPECT_EQ(second.value["status"], "opening");
  const Reply status = f.call("startup_status");
  EXPECT_EQ(status.value["status"], "opening");
  EXPECT_EQ(status.value["error"]["code"], "already_running");
  EXPECT_EQ(f.call("list_notebooks").value["code"], "already_running");
  release.count_down();
  EXPECT_EQ(first.get().value["status"], "ready");
  EXPECT_EQ(openings, 1);
}

TEST(StoreRuntime, AnOpeningThatEndsAbnormallyIsInterrupted) {
  ShellFixture f;
  f.state.open_store = [](const std::optional<std::filesystem::path>&) -> OpenOutcome {
    throw std::runtime_error("lost");
  };
  f.register_runtime(std::unexpected(locked()));
  const Reply reply = f.call("retry_open_store");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value["status"], "blocked");
  EXPECT_EQ(reply.value["error"]["message"], "Opening the notebook store was interrupted.");
}

TEST(StoreRuntime, ServiceEventsReachThePageAsProgress) {
  ShellFixture f;
  auto opened = runtime::open(f.services.data(), f.state);
  ASSERT_TRUE(opened) << opened.error().code;
  json::Value event = json::Value::object();
  event["kind"] = "tutorStarted";
  (*opened)->emit(event);
  const auto events = f.shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "lumaro-progress");
  EXPECT_EQ(events[0].second, event);
}

}  // namespace
}  // namespace lumaro::desktop
