// The whole service is killed while its trials run in the background: a child
// process opens the service, sets a probability item's inputs and starts runs
// of 100,000 trials one after another (each drawn by the service's own
// background task), and is killed with SIGKILL at a random moment. After the
// reopening every command the child saw answered is stored and answers the
// same on replay, and no run and no trial request is left pending.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/store/store.hpp"
#include "tests/app/provided_service_fixture.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/kill_child.hpp"

namespace lumaro::service {
namespace {

using store::testing_support::envelope;
using store::testing_support::parse;

constexpr int kRounds = 4;

constexpr const char* kSpec =
    R"({"kind":"probabilityInvestigation","name":"Coin","experiment":"","parameters":[],"space":{"kind":"atoms","outcomes":[{"id":"h","label":"Heads"},{"id":"t","label":"Tails"}]},"law":{"kind":"relativeWeights","entries":[{"outcome":{"id":"h","kind":"atom"},"inputId":"p"},{"outcome":{"id":"t","kind":"atom"},"inputId":"q"}]},"events":[{"id":"H","name":"Heads","expression":{"kind":"outcomes","keys":[{"id":"h","kind":"atom"}]}}],"variables":[]})";

std::string fingerprint(const json::Value& answer) { return digest::sha256_hex(json::write(answer)); }

// Even numbers start a run and odd ones set the inputs, so edits fall between runs that may still
// be drawing. The parent replays with this same mapping.
std::string kind_of(int n) { return n % 2 == 0 ? "start_probability_trials" : "set_probability_inputs"; }

// The notebook state a command must name, copied out so that it outlives the snapshot it was read
// from.
struct Current {
  json::Value item;
  std::string context_id;
  std::string document_id;
  std::uint64_t revision = 0;
};

// The guard on the store goes out of scope on return, so the child no longer holds it when it
// passes the command to the service. The notebook must hold at least one item.
app::Result<Current> current(AppService& service, const std::string& notebook) {
  auto guard = LUMARO_TRY(service.store());
  const auto snapshot = LUMARO_TRY(guard->edit_snapshot(json::Value{{"notebookId", notebook}}, false));
  Current now;
  now.item = json::to_value(snapshot.items.back().reference());
  now.context_id = *snapshot.items.back().context_version_id;
  now.document_id = snapshot.document->id;
  now.revision = static_cast<std::uint64_t>(*guard->connection().query_row(
      "SELECT revision FROM notebooks WHERE id=?1", notebook, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  return now;
}

// Touches neither store nor service: the arguments follow from the state read before and from n
// alone.
json::Value command_args(const Current& now, const std::string& notebook, int n) {
  const std::string id = "c" + std::to_string(n);
  if (n % 2 == 0) {
    json::Value recipe{{"seed", "0123456789abcdef0123456789abcdef"}, {"startIndex", 0}, {"requestedCount", 100000},
                       {"measurements", parse(R"([{"id":"H","kind":"event"}])")}};
    // The request id repeats the command id, and the item and context ids tie the run to the state
    // that was just read.
    return envelope(id, notebook, now.revision,
                    json::Value{{"requestId", id}, {"item", now.item}, {"contextId", now.context_id}, {"recipe", recipe}});
  }
  // q cycles with n, so that successive edits differ: commands 1, 3, 5 and 7 set it to 3, 5, 2 and
  // 4.
  return envelope(id, notebook, now.revision,
                  json::Value{{"baseDocumentId", now.document_id}, {"item", now.item}, {"contextId", now.context_id},
                              {"inputs", json::Value{{"q", std::to_string(2 + n % 5)}}}});
}

// Uses the fixture's service only to prepare the data folder; the children open services of their
// own on it.
class ProbabilityTrialsKill : public testing_support::ProvidedServiceTest {};

// Runs in the forked child and has no normal end: it stops by the kill or by _exit with 2 for
// opening, 3 for reading the state, 4 for the report pipe or 5 for a refused command.
[[noreturn]] void run_until_killed(const std::filesystem::path& folder, const std::string& notebook, int first,
                                   int report) {
  // A fresh runtime made after the fork, since threads of the parent do not exist in the child. It
  // must outlive the service, which is given a plain pointer to it.
  auto runtime = std::make_unique<Runtime>();
  // No providers and an event sink that does nothing: the commands sent here are local, and the
  // parent judges by the store alone.
  auto opened = AppService::open_with_account(providers::Providers{}, [](const json::Value&) {},
                                              account::Account::with_config(folder, std::nullopt),
                                              AppService::Base{.runtime = runtime.get()});
  if (!opened) _exit(2);
  AppService& service = **opened;
  if (::write(report, "ready\n", 6) != 6) _exit(4);
  for (int n = first;; ++n) {
    // Read again for each command and each retry, so that the arguments carry the revision the
    // notebook has now.
    auto now = current(service, notebook);
    if (!now) _exit(3);
    json::Value args = command_args(*now, notebook, n);
    Answer answer = service.run(kind_of(n), args);
    // Another run still holding both permits answers "computation_busy": try again.
    if (!answer && answer.error().code == "computation_busy") {
      // Cancels the loop's own increment, so the same number is tried again: with n = 4 it drops
      // to 3 and the loop makes it 4. Skipping a number would break the parent's rule that the
      // count of stored commands is the next free number.
      --n;
      continue;
    }
    if (!answer) _exit(5);
    // Built only once the service has answered; for a start command the drawing may still be going
    // on in the background at this point.
    const std::string line = std::to_string(n) + " " + fingerprint(*answer) + " " + json::write(args) + "\n";
    // One write for the whole line; what reached the pipe stays readable after the child is
    // killed, and a short write ends the child.
    if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
  }
}

std::int64_t count(store::Store& store, std::string_view sql) {
  return *store.connection().query_row(sql, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
}

TEST_F(ProbabilityTrialsKill, AcknowledgedCommandsSurviveAndNoRunStaysPending) {
  // Must be the folder the fixture's open uses, because the children and the later checks open
  // this path directly.
  const std::filesystem::path folder = dir_.path() / "data";
  open(providers::Providers{});
  auto created = service_->run("create_notebook", parse(R"({"commandId":"create","title":"T"})"));
  ASSERT_TRUE(created.has_value()) << created.error().message;
  const std::string notebook = (*created)["notebook"]["id"].get<std::string>();
  // Sets up the item that current expects to find last in the snapshot. The id "accept" does not
  // match the pattern c[0-9]*, and neither does "create", so neither is counted as a child's
  // command.
  auto accepted = service_->run(
      "accept_probability",
      envelope("accept", notebook, 1,
               json::Value{{"baseDocumentId", nullptr}, {"specification", parse(kSpec)}, {"mappingConfirmed", true},
                           {"bindings", parse(R"([{"inputId":"p","binding":{"kind":"local","value":"1"},"sources":[]},{"inputId":"q","binding":{"kind":"local","value":"1"},"sources":[]}])")}}));
  ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
  // No thread of the service may live on into a child.
  service_->shutdown();
  // The service goes before the runtime it points to. The fixture's TearDown later finds both
  // pointers empty and does nothing.
  service_.reset();
  runtime_.reset();

  const unsigned seed = std::random_device{}();
  // Shown when a check fails, so the same delays can be drawn again, though not the exact moment
  // of each kill.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Longer than a bare store would need, because the child first has to open a whole service; the
  // shortest delays can still kill it before any command is answered.
  std::uniform_int_distribution<int> delay_ms(100, 1500);
  int next = 0;
  int acknowledged_total = 0;
  int interrupted = 0;
  for (int round = 0; round < kRounds; ++round) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      // Does not return, so the child never reaches the checks below or starts children of its
      // own.
      run_until_killed(folder, notebook, next, report[1]);
    }
    ::close(report[1]);
    // The last round, if none before it got a command done, waits for one
    // before its kill: the test must see progress, however slow the machine.
    const std::size_t progress = round == kRounds - 1 && next == 0 ? 1 : 0;
    // With the parent's write end closed, the child's death ends the stream; the text may stop
    // after any number of commands, including none.
    const std::string received =
        testing::run_child_until(child, report[0], std::chrono::milliseconds(delay_ms(random)), true, progress);
    ::close(report[0]);

    const auto acknowledged = testing::acknowledged_commands(received);
    acknowledged_total += static_cast<int>(acknowledged.size());

    // The parent opens the bare store and not the service, so it has no service threads when it
    // forks the next child. The store is closed again at the end of each round.
    auto store = store::Store::open_in(folder);
    ASSERT_TRUE(store.has_value()) << store.error().message;
    // Can exceed the highest reported number plus one: a command stored just before the kill may
    // never have been reported. With 0 to 2 reported and 3 stored, this is 4.
    const int stored = static_cast<int>(count(*store, "SELECT COUNT(*) FROM commands WHERE id GLOB 'c[0-9]*'"));
    for (const auto& [n, known] : acknowledged) {
      // An acknowledged start command must replay to its first answer even if its run was cut off,
      // since the answer was given before the trials were finished.
      auto replayed = store->replay(kind_of(n), known.second);
      ASSERT_TRUE(replayed.has_value() && replayed->has_value()) << "acknowledged command " << n << " is lost";
      EXPECT_EQ(fingerprint(**replayed), known.first) << "command " << n;
    }
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM probability_runs WHERE json_extract(data,'$.status')='pending'"), 0)
        << "round " << round;
    // The request row is a separate record from the run, so closing one without the other would
    // show here.
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM requests WHERE kind='probability' AND status='pending'"), 0);
    // Assigned, not added up, because the query already counts the interrupted runs of all rounds
    // so far. It is only printed: whether a kill hits a run is chance, so no number is required.
    interrupted = static_cast<int>(
        count(*store, "SELECT COUNT(*) FROM probability_runs WHERE json_extract(data,'$.status')='interrupted'"));
    // The next child continues after the last stored command, reported or not, so no id is used
    // twice.
    next = stored;
  }
  std::cout << "[ crash    ] " << next << " probability commands through the service, " << acknowledged_total
            << " acknowledged, " << interrupted << " runs closed as interrupted, in " << kRounds << " kills\n";
  EXPECT_GT(next, 0);
}

}  // namespace
}  // namespace lumaro::service
