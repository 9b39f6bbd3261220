// A process that accepts probability investigations, sets their inputs and
// runs their trials is killed at random moments, often in the middle of the
// trials; every command it reported done must be in the store and answer the
// same on replay, and after the reopening no run and no trial request is left
// pending.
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
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/versions.hpp"
#include "app/store/store.hpp"
#include "core/probability/trials.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/kill_child.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace probability_kill_test {
namespace {

using testing_support::envelope;
using testing_support::parse;

constexpr int kRounds = 6;
// Upper bound on one child's work, so a child that is never killed still ends by itself with exit
// code 0 instead of looping forever.
constexpr int kMaxCommandsPerRound = 100000;

// Two atoms, h and t, weighted by the inputs p and q, and one event H holding only h. The weights
// are relative: with p = 1 and q = 4 the event H has probability 1/5.
constexpr const char* kSpec =
    R"({"kind":"probabilityInvestigation","name":"Coin","experiment":"","parameters":[],"space":{"kind":"atoms","outcomes":[{"id":"h","label":"Heads"},{"id":"t","label":"Tails"}]},"law":{"kind":"relativeWeights","entries":[{"outcome":{"id":"h","kind":"atom"},"inputId":"p"},{"outcome":{"id":"t","kind":"atom"},"inputId":"q"}]},"events":[{"id":"H","name":"Heads","expression":{"kind":"outcomes","keys":[{"id":"h","kind":"atom"}]}}],"variables":[]})";

// Parent and child both hash the written JSON, so equal fingerprints mean the replayed answer is
// the same text the child received, without sending the whole answer through the pipe.
std::string fingerprint(const json::Value& answer) { return digest::sha256_hex(json::write(answer)); }

// Command n: 3k accepts the model again over the current item, 3k + 1 sets
// its weight q, 3k + 2 admits a run of trials, which the child then draws and
// finishes before its next command.
std::string kind_of(int n) {
  // Commands 0, 1, 2 accept, set and start, and 3 accepts again. The parent calls this to replay
  // command n, so it must agree with the branches in apply.
  return n % 3 == 0 ? "accept_probability" : n % 3 == 1 ? "set_probability_inputs" : "start_probability_trials";
}

// Requires that the notebook exists: the result of the query is dereferenced without a check.
std::uint64_t revision_of(Store& store, const std::string& notebook) {
  return static_cast<std::uint64_t>(*store.connection().query_row(
      "SELECT revision FROM notebooks WHERE id=?1", notebook, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
}

// p stays at 1 and only q varies; values are decimal strings, not JSON numbers. With q = 3 the
// event H weighs 1 against 3, a probability of 1/4.
json::Value bindings(int q) {
  return parse(R"([{"inputId":"p","binding":{"kind":"local","value":"1"},"sources":[]},{"inputId":"q","binding":{"kind":"local","value":")" +
               std::to_string(q) + R"("},"sources":[]}])");
}

// Builds command n from what the store holds now and applies it. The arguments come back with the
// answer because the parent must replay exactly these, and they depend on the revision and ids of
// that moment. The notebook must already hold an item, since the last one is taken without a
// check.
app::Result<std::pair<json::Value, json::Value>> apply(Store& store, const std::string& notebook, int n) {
  // The ids c0, c1, ... are what the parent counts with GLOB 'c[0-9]*'. The setup commands
  // "create" and "first" do not match that pattern and stay out of the count.
  const std::string id = "c" + std::to_string(n);
  foundation::Snapshot snapshot = LUMARO_TRY(store.edit_snapshot(json::Value{{"notebookId", notebook}}, false));
  // Refers into the snapshot, which is moved away further down; everything needed from the item
  // has to be in the payload before that move.
  const foundation::Item& item = snapshot.items.back();
  const json::Value reference = json::to_value(item.reference());
  const std::uint64_t revision = revision_of(store, notebook);
  if (n % 3 == 2) {
    // The large count makes the drawing long enough for a kill to land inside it.
    json::Value recipe{{"seed", "0123456789abcdef0123456789abcdef"}, {"startIndex", 0}, {"requestedCount", 100000},
                       {"measurements", parse(R"([{"id":"H","kind":"event"}])")}};
    // The request id is the command id, and draw later finishes the run under that same id.
    json::Value payload{{"requestId", id}, {"item", reference}, {"contextId", *item.context_version_id}, {"recipe", recipe}};
    json::Value args = envelope(id, notebook, revision, payload);
    // Starting trials goes straight to apply_full; the other two kinds need a prepared edit first.
    json::Value answer = LUMARO_TRY(store.apply_full("start_probability_trials", args));
    return std::pair{std::move(args), std::move(answer)};
  }
  json::Value payload;
  std::string kind = kind_of(n);
  // Accepting replaces the current item instead of adding another. The weight q cycles with n:
  // commands 0, 3, 6 and 9 bind it to 1, 4, 7 and 3, while the set commands 1, 4 and 7 give it 3,
  // 6 and 4, so successive edits differ.
  if (n % 3 == 0)
    payload = json::Value{{"baseDocumentId", snapshot.document->id}, {"specification", parse(kSpec)},
                          {"bindings", bindings(1 + n % 7)}, {"mappingConfirmed", true}, {"replaceItem", reference}};
  else
    payload = json::Value{{"baseDocumentId", snapshot.document->id}, {"item", reference},
                          {"contextId", *item.context_version_id},
                          {"inputs", json::Value{{"q", std::to_string(2 + n % 5)}}}};
  json::Value args = envelope(id, notebook, revision, payload);
  // Takes over the snapshot, so neither it nor the item reference may be used after this line.
  foundation::Prepared prepared = LUMARO_TRY(foundation::prepare(kind, args, std::move(snapshot)));
  json::Value answer = LUMARO_TRY(store.apply_foundation(kind, args, std::move(prepared)));
  return std::pair{std::move(args), std::move(answer)};
}

// Draws the trials of the run just admitted and finishes it, as the service's
// background task does.
app::Status draw(Store& store, const std::string& notebook, const json::Value& args) {
  // A kill between the start command and the end of this function leaves a run that was admitted
  // but not finished, which is the state the parent's checks on pending rows are about.
  const json::Value& payload = args["payload"];
  foundation::Snapshot snapshot = LUMARO_TRY(store.edit_snapshot(json::Value{{"notebookId", notebook}}, false));
  // Looks the item up by the reference the command carried, so the trials belong to the item the
  // run was admitted for.
  const foundation::Item* item = LUMARO_TRY(foundation::item_for(snapshot, json::Value{{"item", payload["item"]}}));
  const auto spec = LUMARO_TRY(foundation::probability::specification(*item));
  const auto* context = LUMARO_TRY(foundation::probability::context(snapshot, *item));
  algebra::Budget budget = algebra::Budget::default_();
  const json::Value values = LUMARO_TRY(foundation::probability::values(snapshot, *context, budget));
  // A budget of its own, so evaluating the input values above takes nothing from what the trials
  // may spend.
  algebra::Budget trials = algebra::Budget::default_();
  core::Result<json::Value> result = ::lumaro::probability::trials::run(spec, values, payload["recipe"], trials);
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  // Records the result under the request id; until this succeeds the drawn trials exist only in
  // the child's memory.
  app::Result<json::Value> finished = store.finish_probability_run(notebook, payload["requestId"].get<std::string>(), *result);
  if (!finished) return std::unexpected(std::move(finished.error()));
  return {};
}

// Runs in the forked child and never returns into the test. It leaves through _exit, which skips
// the destructors and exit handlers inherited from the parent. The codes tell the failures apart:
// 2 for opening, 3 for a command, 4 for the report pipe, 5 for the drawing.
[[noreturn]] void apply_until_killed(const std::filesystem::path& folder, const std::string& notebook, int first,
                                     int report) {
  // Opened after the fork, because an SQLite connection must not be carried from one process into
  // another.
  auto store = Store::open_in(folder);
  if (!store) _exit(2);
  if (::write(report, "ready\n", 6) != 6) _exit(4);
  for (int n = first; n < first + kMaxCommandsPerRound; ++n) {
    auto done = apply(*store, notebook, n);
    if (!done) _exit(3);
    // The line is number, fingerprint, arguments, and is built only after apply has returned: once
    // it is in the pipe, the command counts as promised and the parent demands it back.
    const std::string line = std::to_string(n) + " " + fingerprint(done->second) + " " + json::write(done->first) + "\n";
    // Bytes already in the pipe stay readable after the writer is killed, so a reported command is
    // not forgotten. A short write would leave a broken line and ends the child.
    if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
    // Drawing comes after the report, so the kill can strike during the trials of a start command
    // that the parent already knows as done.
    if (n % 3 == 2 && !draw(*store, notebook, done->first)) _exit(5);
  }
  _exit(0);
}

// Meant for COUNT queries, which give exactly one row even when nothing matches; the result is
// dereferenced without a check.
std::int64_t count(Store& store, std::string_view sql) {
  return *store.connection().query_row(sql, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
}

TEST(ProbabilityKill, AcknowledgedCommandsSurviveAndNoRunStaysPending) {
  testing::TempDir dir;
  std::string notebook;
  {
    // This store lives only in the inner block, so its connection is closed before the first fork.
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value());
    auto created = store->apply_full("create_notebook", parse(R"({"commandId":"create","title":"T"})"));
    ASSERT_TRUE(created.has_value());
    notebook = (*created)["notebook"]["id"].get<std::string>();
    // The first acceptance has no document to build on, hence the null base document, and names
    // revision 1 of the new notebook. It gives apply the item it expects to find.
    json::Value args = envelope("first", notebook, 1,
                                json::Value{{"baseDocumentId", nullptr}, {"specification", parse(kSpec)},
                                            {"bindings", bindings(1)}, {"mappingConfirmed", true}});
    auto snapshot = store->edit_snapshot(args, false);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    auto prepared = foundation::prepare("accept_probability", args, std::move(*snapshot));
    ASSERT_TRUE(prepared) << prepared.error().message;
    auto accepted = store->apply_foundation("accept_probability", args, std::move(*prepared));
    ASSERT_TRUE(accepted) << accepted.error().message;
  }

  const unsigned seed = std::random_device{}();
  // A failure prints the seed, from which the same sequence of delays can be drawn again; where a
  // kill lands still depends on the machine.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // A delay near zero can kill the child before its first command, so a round without any
  // acknowledged command is allowed.
  std::uniform_int_distribution<int> delay_ms(0, 400);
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
    // The last round, if none before it got a command done, waits for one
    // before its kill: the test must see progress, however slow the machine.
    const std::size_t progress = round == kRounds - 1 && next == 0 ? 1 : 0;
    // The parent has closed its own write end, so the child holds the last one and its death ends
    // the stream.
    const std::string received =
        testing::run_child_until(child, report[0], std::chrono::milliseconds(delay_ms(random)), true, progress);
    ::close(report[0]);

    // Maps a command number to its fingerprint (first) and its arguments (second).
    const auto acknowledged = testing::acknowledged_commands(received);
    acknowledged_total += static_cast<int>(acknowledged.size());

    // Nothing but this reopening runs between the kill and the checks, so the checks on pending
    // rows show what opening the store does about an interrupted run.
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value()) << store.error().message;
    // Numbers are used without gaps, so this count is also the first unused number. If the child
    // reported 0 to 4 and was killed after storing 5 but before reporting it, the count is 6 and
    // the next child starts at 6.
    const int stored = static_cast<int>(count(*store, "SELECT COUNT(*) FROM commands WHERE id GLOB 'c[0-9]*'"));
    for (const auto& [n, known] : acknowledged) {
      // Two layers are checked: the outer value says the replay itself worked, the inner one that
      // a stored answer was found.
      auto replayed = store->replay(kind_of(n), known.second);
      ASSERT_TRUE(replayed.has_value() && replayed->has_value()) << "acknowledged command " << n << " is lost";
      EXPECT_EQ(fingerprint(**replayed), known.first) << "command " << n;
      EXPECT_LT(n, stored);
    }
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM probability_runs WHERE json_extract(data,'$.status')='pending'"), 0)
        << "round " << round;
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM requests WHERE kind='probability' AND status='pending'"), 0);
    // The document still reads, with its probability item and context.
    auto snapshot = store->edit_snapshot(json::Value{{"notebookId", notebook}}, false);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    EXPECT_TRUE(foundation::probability::context(*snapshot, snapshot->items.back()));
    next = stored;
  }
  std::cout << "[ crash    ] " << next << " probability commands applied, " << acknowledged_total
            << " acknowledged, in " << kRounds << " kills\n";
  // Guards against a test that passes because no child ever got a command stored.
  EXPECT_GT(next, 0);
}

}  // namespace
}  // namespace probability_kill_test
}  // namespace lumaro::store
