// A process that edits and checks a logic proof is killed at random moments;
// every command it reported done must be in the store, answer the same on
// replay, and the proof the document lists must still convert for the
// checker.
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
#include "app/foundation/logic/checker.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/service/logic.hpp"
#include "app/store/store.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/kill_child.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace logic_crash_test {
namespace {

using testing_support::envelope;
using testing_support::parse;

// Rounds count from 0, so the last is kRounds - 1, the one that may have to wait for a finished
// command before its kill.
constexpr int kRounds = 6;
constexpr int kMaxCommandsPerRound = 100000;

// One predicate of arity 0, so the text "P" can serve as premise, goal and line alike.
const char* kSignature = R"([{"id":"p","name":"P","role":"predicate","arity":0}])";

// A digest has a fixed length and no spaces, so an answer of whatever size takes one short field
// in the report line.
std::string fingerprint(const json::Value& answer) { return digest::sha256_hex(json::write(answer)); }

// Command n: 4k appends a line restating the premise, 4k + 2 removes the last
// line again, and the odd ones check the proof as it then stands.
std::string kind_of(int n) { return n % 2 == 1 ? "check_logic_proof" : "edit_logic_proof"; }

std::int64_t revision_of(Store& store, const std::string& notebook) {
  return *store.connection().query_row("SELECT revision FROM notebooks WHERE id=?1", notebook,
                                       [](const base::Row& row) { return row.get<std::int64_t>(0); });
}

// The arguments of command n against the store as it stands, and its answer.
app::Result<std::pair<json::Value, json::Value>> apply(Store& store, const std::string& notebook, int n) {
  // The ids run c0, c1, c2 and so on without gaps; the test later counts them to learn where to
  // resume.
  const std::string id = "c" + std::to_string(n);
  foundation::Snapshot snapshot = LUMARO_TRY(store.edit_snapshot(json::Value{{"notebookId", notebook}}, false));
  // The snapshot may hold several versions of the proof, so the one the document lists last is
  // picked by its full reference. The pointer leads into snapshot.
  const foundation::logic::Proof* proof = nullptr;
  for (const auto& held : snapshot.logic.proofs)
    if (held.reference() == snapshot.document->proofs.back()) proof = &held;
  const json::Value reference = json::to_value(proof->reference());
  // A check is three separate calls: take the snapshot, do the work, store the result. A kill can
  // fall between any two of them.
  if (n % 2 == 1) {
    json::Value args{{"commandId", id}, {"notebookId", notebook}, {"requestId", "r"}, {"proofRef", reference}};
    service::logic::WorkerInput input{"check_logic_proof", args, LUMARO_TRY(store.logic_snapshot(args)), *proof,
                                      std::nullopt, true};
    lumaro::logic::Budget budget = lumaro::logic::Budget::default_();
    json::Value result = LUMARO_TRY(service::logic::work(input, budget));
    json::Value answer = LUMARO_TRY(store.logic_result("check_logic_proof", args, std::move(result)));
    return std::pair{std::move(args), std::move(answer)};
  }
  json::Value action;
  // c0 appends, c1 checks, c2 removes, c3 checks, c4 appends again, so the root holds one line or
  // none however long the child runs.
  if (n % 4 == 0) {
    action = json::Value{{"kind", "appendLine"},
                         {"blockId", proof->root.id},
                         {"conclusion", "P"},
                         {"rule", {{"profile", "logic-classical-v1"}, {"id", "premise"}, {"version", 1}}},
                         {"citations", json::Value::array({json::Value{{"kind", "premise"},
                                                                       {"itemRef", json::to_value(proof->premises[0])}}})}};
  } else {
    // The root has an entry to remove because command 4k + 2 runs only once 4k is stored, in this
    // process or in one killed earlier.
    action = json::Value{{"kind", "removeLine"}, {"blockId", proof->root.id}, {"entryId", proof->root.entries.back().key()}};
  }
  json::Value args = envelope(id, notebook, static_cast<std::uint64_t>(revision_of(store, notebook)),
                              json::Value{{"baseDocumentId", snapshot.document->id}, {"proofRef", reference}, {"action", action}});
  // The snapshot is given away here, and proof points into it, so whatever the command needs from
  // the proof is already in args.
  foundation::Prepared prepared = LUMARO_TRY(foundation::prepare("edit_logic_proof", args, std::move(snapshot)));
  json::Value answer = LUMARO_TRY(store.apply_foundation("edit_logic_proof", args, std::move(prepared)));
  return std::pair{std::move(args), std::move(answer)};
}

// The child: applies commands from `first` on and reports each finished one as
// "n fingerprint arguments\n". It never returns.
[[noreturn]] void apply_until_killed(const std::filesystem::path& folder, const std::string& notebook, int first,
                                     int report) {
  auto store = Store::open_in(folder);
  // The exit codes tell the failures apart: 2 for opening the store, 3 for a command, 4 for the
  // pipe. _exit skips the exit handlers and stream buffers inherited from the test process.
  if (!store) _exit(2);
  if (::write(report, "ready\n", 6) != 6) _exit(4);
  for (int n = first; n < first + kMaxCommandsPerRound; ++n) {
    auto done = apply(*store, notebook, n);
    if (!done) _exit(3);
    // Written only after apply has returned, so a reported command is a finished one. A kill just
    // before the write leaves a command stored but unreported, which the test allows.
    const std::string line = std::to_string(n) + " " + fingerprint(done->second) + " " + json::write(done->first) + "\n";
    if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
  }
  _exit(0);
}

TEST(LogicCrash, AcknowledgedEditsAndChecksSurviveAKill) {
  testing::TempDir dir;
  std::string notebook;
  {
    // This store goes out of scope before the first fork, so the child opens its own rather than
    // inheriting one.
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value());
    auto created = store->apply_full("create_notebook", parse(R"({"commandId":"create","title":"T"})"));
    ASSERT_TRUE(created.has_value());
    notebook = (*created)["notebook"]["id"].get<std::string>();
    json::Value args = envelope("proof", notebook, 1,
                                json::Value{{"baseDocumentId", nullptr},
                                            {"signature", parse(kSignature)},
                                            {"premises", json::Value::array({"P"})},
                                            {"goal", "P"}});
    auto snapshot = store->edit_snapshot(args, false);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    auto prepared = foundation::prepare("create_logic_proof", args, std::move(*snapshot));
    ASSERT_TRUE(prepared) << prepared.error().message;
    ASSERT_TRUE(store->apply_foundation("create_logic_proof", args, std::move(*prepared)));
  }

  // A new seed for each run, shown with any failure so that the same delays can be drawn again;
  // where a kill lands still depends on the machine's speed.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(0, 400);
  int next = 0;
  int acknowledged_total = 0;
  for (int round = 0; round < kRounds; ++round) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // Each side closes the pipe end it does not use. Were the parent to keep its write end,
    // reading would not reach an end of file after the child's death.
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
    const std::string received =
        testing::run_child_until(child, report[0], std::chrono::milliseconds(delay_ms(random)), true, progress);
    ::close(report[0]);

    const auto acknowledged = testing::acknowledged_commands(received);
    acknowledged_total += static_cast<int>(acknowledged.size());

    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value()) << store.error().message;
    // The pattern wants a digit after the c, which leaves out the set-up commands "create" and
    // "proof".
    const int stored = static_cast<int>(*store->connection().query_row(
        "SELECT COUNT(*) FROM commands WHERE id GLOB 'c[0-9]*'", {}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
    for (const auto& [n, known] : acknowledged) {
      // The outer result tells whether the replay worked, the inner one whether the store knows
      // the command; an acknowledged command needs both. The arguments are those the child
      // reported.
      auto replayed = store->replay(kind_of(n), known.second);
      ASSERT_TRUE(replayed.has_value() && replayed->has_value()) << "acknowledged command " << n << " is lost";
      EXPECT_EQ(fingerprint(**replayed), known.first) << "command " << n;
      // If c7 was acknowledged, c0 to c7 must be stored, so the count is at least 8. It may be
      // higher by a command that was stored but not reported.
      EXPECT_LT(n, stored);
    }
    // The proof the document lists still reads whole.
    auto snapshot = store->edit_snapshot(json::Value{{"notebookId", notebook}}, false);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    for (const auto& proof : snapshot->logic.proofs) {
      if (proof.reference() == snapshot->document->proofs.back()) {
        EXPECT_TRUE(foundation::logic::to_core(*snapshot, proof)) << "round " << round;
      }
    }
    // With ids from c0 up and no gaps, the count is the next number: six stored commands are c0 to
    // c5, and c6 removes the line c4 appended.
    next = stored;
  }
  std::cout << "[ crash    ] " << next << " logic commands applied, " << acknowledged_total << " acknowledged, in "
            << kRounds << " kills\n";
  // Without this, a run whose children all died before their first command would pass having
  // tested nothing.
  EXPECT_GT(next, 0);
}

}  // namespace
}  // namespace logic_crash_test
}  // namespace lumaro::store
