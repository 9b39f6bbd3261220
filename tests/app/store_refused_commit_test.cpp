// A command whose commit the disk refuses (the flush of the write-ahead log
// fails) in a later session of the store (an edit, an upload, a restore, the
// admission of a trial run through the service): the store the next start finds
// holds the command exactly when it was answered ok, whether the process was
// killed right after its answers or closed the store as usual. Each road is
// run again with each log flush refused in turn, one per run, until a run
// meets none; the work runs in a child (this program again, running only the
// child test below). A run may also refuse the flush after the chosen one, as
// a disk that keeps failing does: then the store's closing cannot empty the
// log either, and a command whose frames stay whole in it is there.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/account/account.hpp"
#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/providers/providers.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "app/store/requests/requests.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/spawn_self.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace store_refused_commit_test {
namespace {

namespace fs = std::filesystem;
using testing_support::envelope;

// The most runs of one road: each refuses a later flush than the one before,
// and a road makes far fewer.
constexpr std::size_t kMostRuns = 24;

std::int64_t scalar(Store& store, std::string_view sql, base::Params params = {}) {
  return *store.connection().query_row(sql, params.list(), [](const base::Row& row) { return row.get<std::int64_t>(0); });
}

std::string scalar_text(Store& store, std::string_view sql) {
  return *store.connection().query_row(sql, {}, [](const base::Row& row) { return row.get<std::string>(0); });
}

std::string first_notebook(Store& store) {
  return *store.connection().query_row("SELECT id FROM notebooks ORDER BY id LIMIT 1", {},
                                       [](const base::Row& row) { return row.get<std::string>(0); });
}

json::Value bytes(std::string_view text) {
  json::Value list = json::Value::array();
  for (char c : text) list.push_back(static_cast<unsigned char>(c));
  return list;
}

// One step of a road as it was answered: its name, "ok" or the failure's
// code, whether an ok said its durability is unconfirmed, and whether the
// store that answered held it right after.
struct Answered {
  std::string name;
  std::string answer;
  bool unconfirmed = false;
  bool held = false;
};

// Whether the store holds the step: a notebook command by its identifier, the
// restore by the copy's notebooks (all of them, or else none: "partly").
std::string holds(Store& store, const std::string& name, const std::vector<std::string>& restored) {
  if (name != "restore")
    return scalar(store, "SELECT count(*) FROM commands WHERE id=?1", {name}) == 1 ? "yes" : "no";
  std::size_t in = 0;
  for (const std::string& id : restored) in += scalar(store, "SELECT count(*) FROM notebooks WHERE id=?1", {id}) == 1;
  return in == restored.size() ? "yes" : in == 0 ? "no" : "partly";
}

// Whether an answer says its durability is unconfirmed.
bool unconfirmed_in(const json::Value& answer) {
  const auto durability = answer.find("durability");
  return durability != answer.end() && durability->is_string() && durability->get<std::string>() == "unconfirmed";
}

// A step's line in the report.
std::string line_of(const Answered& one) {
  return one.name + " " + one.answer + " " + (one.unconfirmed ? "unconfirmed" : "synced") + " " +
         (one.held ? "held" : "absent") + "\n";
}

// The table of one upload, sent in one piece.
constexpr std::string_view kTable = "name,height\na,120\nb,131\nc,142\n";

constexpr const char* kCoin =
    R"({"kind":"probabilityInvestigation","name":"Coin","experiment":"","parameters":[],"space":{"kind":"atoms","outcomes":[{"id":"h","label":"Heads"},{"id":"t","label":"Tails"}]},"law":{"kind":"relativeWeights","entries":[{"outcome":{"id":"h","kind":"atom"},"inputId":"p"},{"outcome":{"id":"t","kind":"atom"},"inputId":"q"}]},"events":[{"id":"H","name":"Heads","expression":{"kind":"outcomes","keys":[{"id":"h","kind":"atom"}]}}],"variables":[]})";

// The service over the store of `folder`, on a runtime of its own.
struct Served {
  std::unique_ptr<service::Runtime> runtime = std::make_unique<service::Runtime>();
  std::shared_ptr<service::AppService> service;

  explicit Served(const fs::path& folder) {
    auto opened = service::AppService::open_with_account(providers::Providers{}, [](const json::Value&) {},
                                                         account::Account::with_config(folder, std::nullopt),
                                                         service::AppService::Base{.runtime = runtime.get()});
    if (opened) service = std::move(*opened);
  }
  ~Served() {
    if (service) service->shutdown();
    service.reset();
    runtime.reset();
  }
};

// The first session's probability item: a coin.
void add_coin(const fs::path& folder) {
  Served served(folder);
  ASSERT_TRUE(served.service);
  std::string notebook;
  {
    auto guard = served.service->store();
    ASSERT_TRUE(guard);
    notebook = first_notebook(**guard);
  }
  auto accepted = served.service->run(
      "accept_probability",
      envelope("coin", notebook, 1,
               json::Value{{"baseDocumentId", nullptr},
                           {"specification", testing_support::parse(kCoin)},
                           {"mappingConfirmed", true},
                           {"bindings", testing_support::parse(
                                            R"([{"inputId":"p","binding":{"kind":"local","value":"1"},"sources":[]},{"inputId":"q","binding":{"kind":"local","value":"1"},"sources":[]}])")}}));
  ASSERT_TRUE(accepted) << accepted.error().message;
}

// The admission of a short run of trials of the coin, through the service;
// the run itself goes on in the background.
// `answered` is given the report's lines while the service still runs: a
// rename, so that the log holds a commit before the admission's, then the
// admission.
void run_trials(const fs::path& folder, std::size_t nth, std::size_t refusals,
                const std::function<void(const std::string&)>& answered) {
  Served served(folder);
  if (!served.service) return;
  ::lumaro::testing::LogFlushes flushes;
  flushes.fail_nth(nth, EIO, refusals);
  std::string lines;
  const auto step = [&](const std::string& id, const std::string& kind, const json::Value& payload) {
    std::string notebook;
    json::Value sent = payload;
    {
      auto guard = served.service->store();
      if (!guard) return false;
      Store& store = **guard;
      notebook = first_notebook(store);
      if (kind == "start_probability_trials") {
        const auto snapshot = store.edit_snapshot(json::Value{{"notebookId", notebook}}, false);
        if (!snapshot) return false;
        sent["item"] = json::to_value(snapshot->items.back().reference());
        sent["contextId"] = *snapshot->items.back().context_version_id;
      }
      const auto revision = static_cast<std::uint64_t>(scalar(store, "SELECT revision FROM notebooks WHERE id=?1", {notebook}));
      sent = envelope(id, notebook, revision, std::move(sent));
    }
    const service::Answer answer = served.service->run(kind, sent);
    Answered one{id, answer ? "ok" : answer.error().code, answer && unconfirmed_in(*answer), false};
    {
      auto guard = served.service->store();
      if (guard) one.held = holds(**guard, one.name, {}) == "yes";
    }
    lines += line_of(one);
    return static_cast<bool>(answer);
  };
  const json::Value recipe{{"seed", "0123456789abcdef0123456789abcdef"},
                           {"startIndex", 0},
                           {"requestedCount", 100},
                           {"measurements", testing_support::parse(R"([{"id":"H","kind":"event"}])")}};
  if (step("trials-0", "rename_notebook", {{"title", "Coins"}}))
    step("trials-1", "start_probability_trials", {{"requestId", "trials-1"}, {"recipe", recipe}});
  answered(lines + (flushes.refused() ? "refused\n" : "passed\n"));
}

// The roads that commit outside the edit pipeline (a page import's staging,
// a page extraction's steps, a marking, a logic worker's result, a request's
// end, forgetting a notebook, the end of a run of trials) are told by what the store holds of
// them: `state` reads it, `expected[k]` is what it reads once the first k
// steps are in, and `restarted[k]` what the next start reads then (when it
// differs: the opening ends what was left running).
struct StateRoad {
  std::vector<std::string> steps;
  std::string state;
  std::vector<std::string> expected;
  std::vector<std::string> restarted = {};
};

const StateRoad* state_road(const std::string& road) {
  static const std::map<std::string, StateRoad> roads{
      {"staging",
       {{"stage-begin", "stage-chunk", "stage-stop", "stage-resume", "stage-discard"},
        "SELECT COALESCE((SELECT status||':'||(publication_token IS NULL)||':'||(SELECT count(*) FROM "
        "page_import_chunks WHERE import_id='up') FROM page_imports WHERE id='up'),'none')",
        {"none", "receiving:0:0", "receiving:0:1", "interrupted:1:1", "receiving:0:1", "discarded:1:0"}}},
      {"extraction",
       {{"extract-admit", "extract-next", "extract-finish", "extract-end", "extract-admit-again", "extract-cancel"},
        "SELECT COALESCE((SELECT group_concat(status) FROM (SELECT status FROM page_extraction_jobs ORDER BY "
        "rowid)),'')||'|'||COALESCE((SELECT group_concat(status) FROM (SELECT status FROM "
        "page_extraction_attempts ORDER BY rowid)),'')",
        {"|", "pending|queued", "pending|pending", "pending|complete", "complete|complete",
         "complete,pending|complete,queued", "complete,canceled|complete,canceled"},
        {"|", "interrupted|canceled", "interrupted|interrupted", "interrupted|complete", "complete|complete",
         "complete,interrupted|complete,canceled", "complete,canceled|complete,canceled"}}},
      {"marking",
       {{"mark-1", "mark-2"}, "SELECT count(*) FROM page_markings", {"0", "1", "2"}}},
      {"logic",
       {{"logic-1", "logic-2"}, "SELECT count(*) FROM commands WHERE id LIKE 'logic-%'", {"0", "1", "2"}}},
      {"request",
       {{"request-ask", "request-end"},
        "SELECT COALESCE((SELECT group_concat(status) FROM requests),'')",
        {"", "pending", "complete"},
        {"", "interrupted", "complete"}}},
      {"forget",
       {{"forget-rename", "forget"},
        "SELECT (SELECT count(*) FROM commands WHERE id='forget-rename')||':'||(SELECT count(*) FROM notebooks)",
        {"0:2", "1:2", "1:1"}}},
      {"trialend",
       {{"trial-start", "trial-end"},
        "SELECT COALESCE((SELECT json_extract(data,'$.status')||':'||(SELECT status FROM requests WHERE "
        "id='run-1') FROM probability_runs WHERE id='run-1'),'none')",
        {"none", "pending:pending", "complete:complete"},
        {"none", "interrupted:interrupted", "complete:complete"}}},
  };
  const auto found = roads.find(road);
  return found == roads.end() ? nullptr : &found->second;
}

std::string state_of(Store& store, const StateRoad& road) {
  return *store.connection().query_row(road.state, {}, [](const base::Row& row) { return row.get<std::string>(0); });
}

// The answer of a step that answers whether the disk could not confirm it.
app::Result<json::Value> settled_answer(const app::Result<bool>& unconfirmed) {
  if (!unconfirmed) return std::unexpected(unconfirmed.error());
  json::Value answer = json::Value::object();
  if (*unconfirmed) answer["durability"] = "unconfirmed";
  return answer;
}

// The steps of a road told by its state, run in order until one fails; a
// step is held when the store reads as its being in. A step whose answer
// has no say about its durability (`says` false: an attempt handed out, the
// end of a request or of a run, which no command waits for) is unconfirmed
// when it met the refused flush (`refused` tells whether it has come) and
// still went on.
std::vector<Answered> run_state_road(Store& store, const std::string& name, const std::function<bool()>& refused) {
  const StateRoad& road = *state_road(name);
  std::vector<Answered> out;
  bool met = refused();
  const auto answered = [&](const app::Result<json::Value>& answer, bool says = true) {
    const std::string& step = road.steps[out.size()];
    const bool meets = !met && refused();
    met = refused();
    Answered one{step, answer ? "ok" : answer.error().code, answer && (says ? unconfirmed_in(*answer) : meets), false};
    one.held = state_of(store, road) == road.expected[out.size() + 1];
    out.push_back(one);
    return static_cast<bool>(answer);
  };
  const auto notebook_titled = [&](std::string_view title) {
    return *store.connection().query_row("SELECT id FROM notebooks WHERE title=?1", title,
                                         [](const base::Row& row) { return row.get<std::string>(0); });
  };
  const std::string notebook = notebook_titled("Own");
  const auto revision = [&] {
    return static_cast<std::uint64_t>(scalar(store, "SELECT revision FROM notebooks WHERE id=?1", {notebook}));
  };
  const auto apply = [&](std::string_view kind, json::Value payload) {
    return answered(
        store.apply_full(kind, envelope(road.steps[out.size()], notebook, revision(), std::move(payload))));
  };
  if (name == "staging") {
    const auto stage = [&](std::string_view command, json::Value args) {
      args["notebookId"] = notebook;
      args["importId"] = "up";
      return answered(store.page_stage(command, args));
    };
    const std::string chunk = "hello";
    if (!stage("begin_page_import", {{"byteLength", 20},
                                     {"name", "Page"},
                                     {"mime", "image/jpeg"},
                                     {"origin", "camera"},
                                     {"sha256", std::string(64, 'a')}}))
      return out;
    if (!stage("write_page_import_chunk",
               {{"offset", 0}, {"bytes", "aGVsbG8="}, {"sha256", digest::sha256_hex(chunk)}}))
      return out;
    if (!stage("stop_page_import", json::Value::object())) return out;
    if (!stage("resume_page_import", json::Value::object())) return out;
    stage("discard_page_import", json::Value::object());
    return out;
  }
  if (name == "extraction") {
    const std::string page = scalar_text(store, "SELECT id FROM page_versions");
    const auto admit = [&]() -> app::Result<json::Value> {
      json::Value payload{{"pageVersionIds", json::Value::array({page})}};
      return store.admit_page_extraction(envelope(road.steps[out.size()], notebook, revision(), payload), true);
    };
    app::Result<json::Value> admitted = admit();
    if (!answered(admitted)) return out;
    const std::string job = (*admitted)["jobId"].get<std::string>();
    app::Result<std::optional<NextPageAttempt>> handed = store.next_page_attempt(job);
    if (!answered(handed ? app::Result<json::Value>(json::Value::object())
                         : app::Result<json::Value>(std::unexpected(handed.error())),
                  false))
      return out;
    providers::pages::PageRecognition reading;
    reading.text = "x = 1";
    reading.lines = json::Value::array();
    if (!answered(settled_answer(store.finish_page_attempt((**handed).data["id"].get<std::string>(), reading))))
      return out;
    handed = store.next_page_attempt(job);
    if (!answered(handed ? app::Result<json::Value>(json::Value::object())
                         : app::Result<json::Value>(std::unexpected(handed.error())),
                  false))
      return out;
    admitted = admit();
    if (!answered(admitted)) return out;
    answered(settled_answer(store.cancel_page_job(notebook, (*admitted)["jobId"].get<std::string>(), "canceled")));
    return out;
  }
  if (name == "marking") {
    for (const std::string text : {"x = 1", "x = 2"}) {
      json::Value marking{{"exercises", json::Value::array({json::Value{
                                            {"lines", json::Value::array({json::Value{{"text", text}}})}}})}};
      const std::string& id = road.steps[out.size()];
      if (!answered(store.keep_marking("write_page", envelope(id, notebook, revision(), json::Value::object()),
                                       marking)))
        return out;
    }
    return out;
  }
  if (name == "logic") {
    // A logic model kept as the logic worker's answer is.
    for (std::size_t i = 0; i < 2; ++i) {
      const json::Value args{{"commandId", road.steps[out.size()]},
                             {"notebookId", notebook},
                             {"contextVersionId", nullptr},
                             {"interpretation", json::Value::object()}};
      if (!answered(store.logic_result("save_logic_model", args, json::Value::object()))) return out;
    }
    return out;
  }
  if (name == "request") {
    if (!apply("ask_tutor", {{"question", "Why is x = 2?"}})) return out;
    const std::string request = scalar_text(store, "SELECT id FROM requests");
    app::Result<bool> ended = requests::finish(store, request, "complete", json::Value::object());
    answered(ended ? app::Result<json::Value>(json::Value::object())
                   : app::Result<json::Value>(std::unexpected(ended.error())),
             false);
    return out;
  }
  if (name == "forget") {
    if (!apply("rename_notebook", {{"title", "Kept"}})) return out;
    answered(store.forget_notebook({{"notebookId", notebook_titled("Other")}}));
    return out;
  }
  // A run of trials: admitted, then ended by its runner.
  const auto snapshot = store.edit_snapshot(json::Value{{"notebookId", notebook}}, false);
  if (!snapshot) return out;
  const json::Value recipe{{"seed", "0123456789abcdef0123456789abcdef"},
                           {"startIndex", 0},
                           {"requestedCount", 100},
                           {"measurements", testing_support::parse(R"([{"id":"H","kind":"event"}])")}};
  if (!apply("start_probability_trials", {{"requestId", "run-1"},
                                          {"item", json::to_value(snapshot->items.back().reference())},
                                          {"contextId", *snapshot->items.back().context_version_id},
                                          {"recipe", recipe}}))
    return out;
  answered(store.finish_probability_run(notebook, "run-1", {{"status", "complete"}, {"stoppingReason", "requested"}}),
           false);
  return out;
}

// The steps of a road, run in order until one fails. `copy` is the copy a
// restore takes in.
std::vector<Answered> run_road(Store& store, const std::string& road, const fs::path& copy,
                               const std::vector<std::string>& restored) {
  std::vector<Answered> out;
  const auto answered = [&](std::string name, const app::Result<json::Value>& answer) {
    Answered one{std::move(name), answer ? "ok" : answer.error().code, answer && unconfirmed_in(*answer), false};
    one.held = holds(store, one.name, restored) == "yes";
    out.push_back(one);
    return static_cast<bool>(answer);
  };
  const std::string notebook = first_notebook(store);
  const auto apply = [&](const std::string& id, std::string_view kind, json::Value payload) {
    const auto revision = static_cast<std::uint64_t>(scalar(store, "SELECT revision FROM notebooks WHERE id=?1", {notebook}));
    return answered(id, store.apply_full(kind, envelope(id, notebook, revision, std::move(payload))));
  };
  if (road == "restore") {
    // After an edit, so that the log holds a commit before the restore's.
    if (!apply("restore-1", "rename_notebook", {{"title", "Before the restore"}})) return out;
    app::Result<CopyRestored> entered = store.copy_restore(copy);
    app::Result<json::Value> answer = json::Value::object();
    if (!entered) {
      answer = std::unexpected(entered.error());
    } else if (entered->unconfirmed) {
      (*answer)["durability"] = "unconfirmed";
    }
    answered("restore", answer);
    return out;
  }
  if (road == "edit") {
    // The first commit after the opening starts the emptied log afresh; the
    // second adds to it.
    if (!apply("edit-1", "rename_notebook", {{"title", "Renamed"}})) return out;
    apply("edit-2", "rename_notebook", {{"title", "Renamed again"}});
    return out;
  }
  // An upload: begun, its one piece written, sealed.
  if (!apply("import-1", "begin_data_import", {{"importId", "up"}, {"byteLength", kTable.size()}})) return out;
  if (!apply("import-2", "write_data_import_chunk", {{"importId", "up"}, {"offset", 0}, {"bytes", bytes(kTable)}}))
    return out;
  apply("import-3", "finish_data_import", {{"importId", "up"}, {"sha256", digest::sha256_hex(kTable)}});
  return out;
}

// The steps each road may answer, in order.
std::vector<std::string> steps_of(const std::string& road) {
  if (road == "edit") return {"edit-1", "edit-2"};
  if (road == "import") return {"import-1", "import-2", "import-3"};
  if (road == "trials") return {"trials-0", "trials-1"};
  return {"restore-1", "restore"};
}

// The work a child does; skipped unless a parent below started it. It writes
// its answers to LUMARO_REFUSED_REPORT (whole, through a rename), one line a
// step, then "refused" or "passed" (whether the chosen flush came), and then
// waits to be killed, or closes the store and ends.
TEST(RefusedCommitChild, Run) {
  const char* road = std::getenv("LUMARO_REFUSED_ROAD");
  if (road == nullptr) GTEST_SKIP() << "run by the refused-commit tests only";
  const fs::path folder = std::getenv("LUMARO_REFUSED_FOLDER");
  const fs::path copy = std::getenv("LUMARO_REFUSED_COPY");
  const fs::path report = std::getenv("LUMARO_REFUSED_REPORT");
  const std::size_t nth = std::stoul(std::getenv("LUMARO_REFUSED_NTH"));
  const std::size_t refusals = std::stoul(std::getenv("LUMARO_REFUSED_COUNT"));
  const bool killed = std::string(std::getenv("LUMARO_REFUSED_END")) == "kill";
  std::vector<std::string> restored;
  std::istringstream ids(std::getenv("LUMARO_REFUSED_IDS"));
  for (std::string id; ids >> id;) restored.push_back(id);

  const auto write_report = [&report](const std::string& lines) {
    const fs::path partial = report.string() + ".partial";
    std::ofstream(partial) << lines;
    fs::rename(partial, report);
  };
  std::optional<std::string> text;
  if (std::string(road) == "trials") {
    // Closed as usual, the service ends the run in the background with it.
    run_trials(folder, nth, refusals, [&](const std::string& lines) {
      text = lines;
      if (!killed) return;
      write_report(lines);
      for (;;) ::pause();
    });
    ASSERT_TRUE(text) << "the service did not start";
    write_report(*text);
    return;
  }
  {
    auto store = Store::open_in(folder);
    ASSERT_TRUE(store) << store.error().message;
    ::lumaro::testing::LogFlushes flushes;
    flushes.fail_nth(nth, EIO, refusals);
    std::string lines;
    const std::vector<Answered> answers =
        state_road(road) != nullptr ? run_state_road(*store, road, [&flushes] { return flushes.refused(); })
                                    : run_road(*store, road, copy, restored);
    for (const Answered& one : answers) lines += line_of(one);
    lines += flushes.refused() ? "refused\n" : "passed\n";
    text = std::move(lines);
    if (killed) {
      write_report(*text);
      for (;;) ::pause();
    }
  }
  write_report(*text);
}

// Runs one child and ends it: killed as soon as its report is there, or left
// to close its store and end by itself. Answers the report, empty when none
// came.
std::string run_child(const std::string& road, const fs::path& folder, const fs::path& copy,
                      const std::string& restored, std::size_t nth, std::size_t refusals, const std::string& end) {
  const fs::path report = folder.parent_path() / (folder.filename().string() + ".report");
  const pid_t pid = ::lumaro::testing::spawn_self(
      "RefusedCommitChild.Run", {"LUMARO_REFUSED_ROAD=" + road, "LUMARO_REFUSED_FOLDER=" + folder.string(),
                              "LUMARO_REFUSED_COPY=" + copy.string(), "LUMARO_REFUSED_REPORT=" + report.string(),
                              "LUMARO_REFUSED_NTH=" + std::to_string(nth),
                              "LUMARO_REFUSED_COUNT=" + std::to_string(refusals), "LUMARO_REFUSED_END=" + end,
                              "LUMARO_REFUSED_IDS=" + restored});
  EXPECT_GT(pid, 0);
  if (pid <= 0) return "";
  // As long as a busy machine may need.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    if (fs::exists(report, error)) break;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!ended) {
    if (end == "kill") ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  std::error_code error;
  if (!fs::exists(report, error)) return "";
  return ::lumaro::testing::read_text(report);
}

struct Road {
  std::string name;
  std::string end;  // "kill" right after the answers, or "close"
  std::size_t refusals;  // flushes refused in a row
};

class RefusedCommit : public ::testing::TestWithParam<Road> {};

TEST_P(RefusedCommit, TheNextStartHoldsACommandExactlyWhenItWasAnsweredOk) {
  const Road road = GetParam();
  ::lumaro::testing::TempDir dir;
  const fs::path first = dir / "first";
  std::vector<std::string> restored;
  {
    // The first session: the store the later sessions start from.
    auto store = Store::open_in(first);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->apply_full("create_notebook", {{"commandId", "create"}, {"title", "Own"}}));
  }
  const fs::path copy = dir / "copy.sqlite3";
  {
    auto theirs = Store::open_in(dir / "theirs");
    ASSERT_TRUE(theirs);
    for (const std::string id : {"theirs-0", "theirs-1"}) {
      auto made = theirs->apply_full("create_notebook", {{"commandId", id}, {"title", "Theirs"}});
      ASSERT_TRUE(made);
      restored.push_back((*made)["notebook"]["id"].get<std::string>());
    }
  }
  ASSERT_TRUE(Store::snapshot_into(dir / "theirs" / "notebooks.sqlite3", copy, true, nullptr));
  if (road.name == "trials" || road.name == "trialend") add_coin(first);
  if (road.name == "extraction" || road.name == "forget") {
    auto store = Store::open_in(first);
    ASSERT_TRUE(store);
    const std::string own = first_notebook(*store);
    if (road.name == "extraction") testing_support::add_page(*store, own, 1);
    if (road.name == "forget") {
      ASSERT_TRUE(store->apply_full("create_notebook", {{"commandId", "other"}, {"title", "Other"}}));
    }
  }
  if (HasFatalFailure()) return;
  const StateRoad* told = state_road(road.name);
  std::string ids;
  for (const std::string& id : restored) ids += id + " ";

  std::size_t unconfirmed = 0, failed = 0;
  bool passed = false;
  for (std::size_t nth = 0; nth < kMostRuns && !passed; ++nth) {
    SCOPED_TRACE(road.name + ", " + road.end + ", log flush " + std::to_string(nth) + " refused, " +
                 std::to_string(road.refusals) + " in a row");
    const fs::path folder = dir / ("run-" + std::to_string(nth));
    fs::copy(first, folder, fs::copy_options::recursive);
    const std::string report = run_child(road.name, folder, copy, ids, nth, road.refusals, road.end);
    ASSERT_FALSE(report.empty()) << "the child gave no answer";
    std::istringstream lines(report);
    std::vector<Answered> answers;
    std::string line;
    while (std::getline(lines, line)) {
      if (line == "refused" || line == "passed") {
        passed = line == "passed";
        continue;
      }
      std::istringstream fields(line);
      Answered one;
      std::string durability, held;
      fields >> one.name >> one.answer >> durability >> held;
      one.unconfirmed = durability == "unconfirmed";
      one.held = held == "held";
      answers.push_back(one);
    }
    ASSERT_FALSE(answers.empty());

    auto store = Store::open_in(folder);
    ASSERT_TRUE(store) << store.error().message;
    if (told != nullptr) {
      // The steps stop at the first failure: the store holds those answered ok.
      std::size_t in = 0;
      for (const Answered& one : answers) {
        ASSERT_LT(in, told->steps.size());
        EXPECT_EQ(one.name, told->steps[in]);
        const bool ok = one.answer == "ok";
        EXPECT_EQ(one.held, ok) << one.name << " answered " << one.answer;
        if (!ok) {
          EXPECT_EQ(one.answer, "storage_error") << one.name;
          ++failed;
          break;
        }
        if (one.unconfirmed) ++unconfirmed;
        ++in;
      }
      EXPECT_EQ(state_of(*store, *told), (told->restarted.empty() ? told->expected : told->restarted)[in])
          << (in < told->steps.size() ? told->steps[in] + " was not answered ok" : "every step answered ok");
      continue;
    }
    const std::vector<std::string> steps = steps_of(road.name);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const bool ok = i < answers.size() && answers[i].answer == "ok";
      if (i < answers.size()) {
        EXPECT_EQ(answers[i].name, steps[i]);
        // The answer is what the answering store held, and the next start holds.
        EXPECT_EQ(answers[i].held, ok) << steps[i] << " answered " << answers[i].answer;
        if (!ok) {
          EXPECT_EQ(answers[i].answer, "storage_error") << steps[i];
          ++failed;
        }
        if (answers[i].unconfirmed) ++unconfirmed;
      }
      EXPECT_EQ(holds(*store, steps[i], restored), ok ? "yes" : "no")
          << steps[i] << (i < answers.size() ? " answered " + answers[i].answer : " never sent");
    }
    // A command sent again after the failure is applied once.
    if (road.name == "edit" && answers.front().answer != "ok") {
      const std::string notebook = first_notebook(*store);
      const auto revision = static_cast<std::uint64_t>(scalar(*store, "SELECT revision FROM notebooks WHERE id=?1", {notebook}));
      ASSERT_TRUE(store->apply_full("rename_notebook", envelope("edit-1", notebook, revision, {{"title", "Renamed"}})));
      EXPECT_EQ(holds(*store, "edit-1", restored), "yes");
    }
  }
  EXPECT_TRUE(passed) << "every run met its refused flush";
  // Each road met a refused flush in some run, and ended in a failure whose
  // change is gone; refused twice in a row, the commit's frames stay in the
  // log, and the command is kept, unconfirmed.
  EXPECT_GT(failed, 0u);
  if (road.refusals > 1) {
    EXPECT_GT(unconfirmed, 0u);
  }
  std::cout << "[ refused  ] " << road.name << " (" << road.end << ", " << road.refusals << " in a row): " << failed
            << " failed, " << unconfirmed << " kept unconfirmed\n";
}

INSTANTIATE_TEST_SUITE_P(Roads, RefusedCommit,
                         ::testing::Values(Road{"edit", "kill", 1}, Road{"edit", "close", 1}, Road{"import", "kill", 1},
                                           Road{"import", "close", 1}, Road{"restore", "kill", 1},
                                           Road{"restore", "close", 1}, Road{"edit", "kill", 2},
                                           Road{"import", "close", 2}, Road{"restore", "kill", 2},
                                           Road{"trials", "kill", 1}, Road{"trials", "close", 1},
                                           Road{"trials", "kill", 2}, Road{"staging", "kill", 1},
                                           Road{"staging", "close", 2}, Road{"extraction", "kill", 1},
                                           Road{"extraction", "close", 2}, Road{"marking", "kill", 1},
                                           Road{"marking", "close", 2}, Road{"logic", "kill", 1},
                                           Road{"logic", "close", 2}, Road{"request", "kill", 1},
                                           Road{"request", "close", 2}, Road{"forget", "kill", 1},
                                           Road{"forget", "close", 2}, Road{"trialend", "kill", 1},
                                           Road{"trialend", "close", 2}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           return info.param.name + "_" + info.param.end + "_" + std::to_string(info.param.refusals);
                         });

}  // namespace
}  // namespace store_refused_commit_test
}  // namespace lumaro::store
