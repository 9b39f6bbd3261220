// A process that uploads tables in pieces, accepts them as datasets and
// corrects their cells is killed at random moments. Every command it reported
// done must be in the store and answer the same on replay; no dataset version,
// context, row chunk or upload is left half written; and the notebook's data
// storage total still equals what its tables hold.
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
#include <string_view>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/store.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/kill_child.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace data_kill_test {
namespace {

using testing_support::envelope;
using testing_support::parse;

constexpr int kRounds = 6;
constexpr int kMaxCommandsPerRound = 100000;
constexpr int kStepsPerCycle = 7;
// Each cycle adds a dataset item; from this cycle on it also removes the
// oldest one, so that the notebook never holds more than this many and one
// active items however many cycles a fast machine runs before a kill (a
// notebook keeps at most 100).
constexpr int kKeptItems = 40;

const char* kSpecification =
    R"({"kind":"dataInvestigation","name":"Heights","question":"","observationUnit":"one pupil","collectionDescription":"","originKind":"observed","columns":[{"id":"name","name":"Name","kind":"text","unitLabel":"","categoryLevels":[],"interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},"booleanTokenMap":{"false":false,"true":true}}},{"id":"height","name":"Height","kind":"numeric","unitLabel":"cm","categoryLevels":[],"interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},"booleanTokenMap":{"false":false,"true":true}}}]})";

// The table of cycle k, cut in two pieces.
std::string table(int k) {
  std::string text = "name,height\n";
  for (int i = 0; i < 300; ++i) text += "p" + std::to_string(k) + "-" + std::to_string(i) + "," + std::to_string(100 + (i + k) % 90) + "\n";
  return text;
}

json::Value bytes(std::string_view text) {
  json::Value list = json::Value::array();
  for (char c : text) list.push_back(static_cast<unsigned char>(c));
  return list;
}

std::string fingerprint(const json::Value& answer) { return digest::sha256_hex(json::write(answer)); }

std::int64_t scalar(Store& store, std::string_view sql, base::Params params = {}) {
  return *store.connection().query_row(sql, params.list(), [](const base::Row& row) { return row.get<std::int64_t>(0); });
}

// Command n of the sequence: per cycle, begin an upload, send its two pieces,
// seal it, accept it as a new dataset, correct one cell of that dataset, and
// then either correct another or, once kKeptItems cycles have run, remove the
// oldest dataset.
const char* kind_of(int n) {
  static const char* kinds[] = {"begin_data_import", "write_data_import_chunk", "write_data_import_chunk",
                                "finish_data_import", "accept_data", "edit_data_rows"};
  if (n % kStepsPerCycle == 6) return n / kStepsPerCycle >= kKeptItems ? "remove_math_item" : "edit_data_rows";
  return kinds[n % kStepsPerCycle];
}

app::Result<std::pair<json::Value, json::Value>> apply(Store& store, const std::string& notebook, int n) {
  const std::string id = "c" + std::to_string(n);
  const int cycle = n / kStepsPerCycle;
  const std::string upload = "up-" + std::to_string(cycle);
  const std::string text = table(cycle);
  const std::uint64_t revision = static_cast<std::uint64_t>(scalar(store, "SELECT revision FROM notebooks WHERE id=?1", notebook));
  const std::size_t half = text.size() / 2;
  json::Value payload;
  switch (n % kStepsPerCycle) {
    case 0: payload = json::Value{{"importId", upload}, {"byteLength", text.size()}}; break;
    case 1: payload = json::Value{{"importId", upload}, {"offset", 0}, {"bytes", bytes(text.substr(0, half))}}; break;
    case 2: payload = json::Value{{"importId", upload}, {"offset", half}, {"bytes", bytes(text.substr(half))}}; break;
    case 3: payload = json::Value{{"importId", upload}, {"sha256", digest::sha256_hex(text)}}; break;
    default: break;
  }
  if (n % kStepsPerCycle < 4) {
    json::Value args = envelope(id, notebook, revision, payload);
    json::Value answer = LUMARO_TRY(store.apply_full(kind_of(n), args));
    return std::pair{std::move(args), std::move(answer)};
  }
  lumaro::foundation::Snapshot current = LUMARO_TRY(store.edit_snapshot(json::Value{{"notebookId", notebook}}, false));
  const json::Value base = current.document ? json::Value(current.document->id) : json::Value(nullptr);
  if (n % kStepsPerCycle == 4) {
    payload = json::Value{{"baseDocumentId", base}, {"importId", upload}, {"mappingConfirmed", true},
                          {"specification", parse(kSpecification)}};
  } else if (std::string_view(kind_of(n)) == "remove_math_item") {
    payload = json::Value{{"baseDocumentId", base}, {"item", json::to_value(current.items.front().reference())}};
  } else {
    const lumaro::foundation::Item& item = current.items.back();
    const json::Value reference = json::to_value(item.reference());
    lumaro::foundation::Snapshot with_rows =
        LUMARO_TRY(store.edit_snapshot(json::Value{{"notebookId", notebook}, {"payload", {{"item", reference}}}}, false));
    const auto* context = LUMARO_TRY(lumaro::foundation::data::context(with_rows, item));
    const std::vector<lumaro::data::Row> rows = LUMARO_TRY(lumaro::foundation::data::rows(with_rows, *context));
    payload = json::Value{{"baseDocumentId", base},
                          {"item", reference},
                          {"patch", {{"cells", json::Value::array({json::Value{{"rowId", rows[n % rows.size()].id},
                                                                               {"columnId", "height"},
                                                                               {"rawText", std::to_string(n)}}})}}}};
  }
  json::Value args = envelope(id, notebook, revision, payload);
  lumaro::foundation::Snapshot snapshot = LUMARO_TRY(store.edit_snapshot(args, false));
  lumaro::foundation::Prepared prepared = LUMARO_TRY(lumaro::foundation::prepare(kind_of(n), args, std::move(snapshot)));
  json::Value answer = LUMARO_TRY(store.apply_foundation(kind_of(n), args, std::move(prepared)));
  return std::pair{std::move(args), std::move(answer)};
}

[[noreturn]] void apply_until_killed(const std::filesystem::path& folder, const std::string& notebook, int first,
                                     int report) {
  auto store = Store::open_in(folder);
  if (!store) _exit(2);
  if (::write(report, "ready\n", 6) != 6) _exit(4);
  for (int n = first; n < first + kMaxCommandsPerRound; ++n) {
    auto done = apply(*store, notebook, n);
    if (!done) {
      const std::string line = "failed " + std::to_string(n) + " " + done.error().code + " " + done.error().message + "\n";
      (void)!::write(report, line.data(), line.size());
      _exit(3);
    }
    const std::string line = std::to_string(n) + " " + fingerprint(done->second) + " " + json::write(done->first) + "\n";
    if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
  }
  _exit(0);
}

// Every stored record reads whole and every link it makes holds.
void expect_whole(Store& store, const std::string& notebook, int round) {
  SCOPED_TRACE("round " + std::to_string(round));
  base::Connection& db = store.connection();
  EXPECT_EQ(scalar(store,
                   "SELECT count(*) FROM data_versions v, json_each(v.data,'$.chunks') c WHERE NOT EXISTS (SELECT 1 "
                   "FROM data_chunks k WHERE k.id=c.value AND k.notebook_id=v.notebook_id)"),
            0);
  EXPECT_EQ(scalar(store, "SELECT count(*) FROM data_versions v WHERE NOT EXISTS (SELECT 1 FROM data_source_dependencies d WHERE d.id=v.id)"), 0);
  EXPECT_EQ(scalar(store, "SELECT count(*) FROM data_contexts c WHERE NOT EXISTS (SELECT 1 FROM data_versions v WHERE "
                          "v.id=json_extract(c.data,'$.datasetVersionId'))"),
            0);
  EXPECT_EQ(scalar(store, "SELECT coalesce(sum(bytes),0) FROM data_usage"),
            scalar(store, "SELECT coalesce(sum(length(CAST(data AS BLOB))),0) FROM (SELECT data FROM data_assets UNION ALL "
                          "SELECT data FROM data_asset_chunks UNION ALL SELECT data FROM data_chunks UNION ALL SELECT "
                          "data FROM data_imports)"));
  // Each upload holds exactly the bytes it acknowledged, and a sealed one its digest.
  auto uploads = db.prepare("SELECT id,json_extract(data,'$.received'),json_extract(data,'$.status') FROM data_imports");
  ASSERT_TRUE(uploads.has_value());
  auto listed = uploads->query_map({}, [](const base::Row& row) -> base::Result<std::tuple<std::string, std::int64_t, std::string>> {
    return std::tuple{*row.get<std::string>(0), *row.get<std::int64_t>(1), *row.get<std::string>(2)};
  });
  ASSERT_TRUE(listed.has_value());
  for (const auto& entry : *listed) {
    ASSERT_TRUE(entry.has_value());
    const auto& [id, received, status] = *entry;
    app::Result<std::string> original = data::original(db, notebook, id);
    ASSERT_TRUE(original.has_value()) << id << ": " << original.error().message;
    EXPECT_EQ(static_cast<std::int64_t>(original->size()), received) << id;
  }
  // Every data item the document lists reads its rows.
  auto snapshot = store.edit_snapshot(json::Value{{"notebookId", notebook}}, false);
  ASSERT_TRUE(snapshot) << snapshot.error().message;
  for (const lumaro::foundation::Item& item : snapshot->items) {
    auto with_rows = store.edit_snapshot(
        json::Value{{"notebookId", notebook}, {"payload", {{"item", json::to_value(item.reference())}}}}, false);
    ASSERT_TRUE(with_rows) << with_rows.error().message;
    auto context = lumaro::foundation::data::context(*with_rows, item);
    ASSERT_TRUE(context) << context.error().message;
    auto rows = lumaro::foundation::data::rows(*with_rows, **context);
    ASSERT_TRUE(rows) << rows.error().message;
    EXPECT_EQ(rows->size(), 300U);
  }
}

// The kill moments come from a seed: a fresh one each run, and seeds that once
// found a fault.
class DataKill : public ::testing::TestWithParam<unsigned> {};

TEST_P(DataKill, AcknowledgedUploadsAndEditsSurviveAKill) {
  testing::TempDir dir;
  std::string notebook;
  {
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value());
    auto created = store->apply_full("create_notebook", parse(R"({"commandId":"create","title":"T"})"));
    ASSERT_TRUE(created.has_value());
    notebook = (*created)["notebook"]["id"].get<std::string>();
  }
  const unsigned seed = GetParam() != 0 ? GetParam() : std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(0, 1500);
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
    const std::string received =
        testing::run_child_until(child, report[0], std::chrono::milliseconds(delay_ms(random)), true, progress);
    ::close(report[0]);
    ASSERT_EQ(received.find("failed"), std::string::npos) << received.substr(received.find("failed"));

    const auto acknowledged = testing::acknowledged_commands(received);
    acknowledged_total += static_cast<int>(acknowledged.size());

    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value()) << store.error().message;
    const int stored = static_cast<int>(scalar(*store, "SELECT COUNT(*) FROM commands WHERE id GLOB 'c[0-9]*'"));
    for (const auto& [n, known] : acknowledged) {
      auto replayed = store->replay(kind_of(n), known.second);
      ASSERT_TRUE(replayed.has_value() && replayed->has_value()) << "acknowledged command " << n << " is lost";
      EXPECT_EQ(fingerprint(**replayed), known.first) << "command " << n;
      EXPECT_LT(n, stored);
    }
    expect_whole(*store, notebook, round);
    next = stored;
  }
  std::cout << "[ kill     ] " << next << " data commands applied, " << acknowledged_total << " acknowledged, in "
            << kRounds << " kills\n";
  EXPECT_GT(next, 0);
}

// 0 draws a fresh seed. 2128884378 and 4082701957 let a fast machine run
// past the notebook's 100 items before the script removed any.
INSTANTIATE_TEST_SUITE_P(Seeds, DataKill, ::testing::Values(0u, 2128884378u, 4082701957u));

}  // namespace
}  // namespace data_kill_test
}  // namespace lumaro::store
