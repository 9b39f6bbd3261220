// "find_slip" over 1,000 generated wrong lines: exercises of every kind the
// slip finder's own rules make, filled with small whole numbers from a fixed
// seed, each paired with the wrong line of one of its candidates, written as a
// learner would send it.
//
// BM_FindSlip times one "find_slip" per line (the item's own calculation is
// made before, as the operation runner makes it) and reports the median and
// the 99th percentile in milliseconds and the share of lines for which a slip
// is named. Goal: median under 5 ms on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "app/foundation/operations/find_slip.hpp"
#include "core/interpret/interpret.hpp"
#include "core/slips/candidates.hpp"
#include "core/slip_kinds/spell.hpp"
#include "tests/app/foundation/operations/calculations.hpp"
#include "tests/app/foundation/operations/slip_corpus.hpp"
#include "bench/support/main.hpp"

namespace lumaro::foundation::operations {
namespace {

struct Line {
  Item item;
  std::string conclusion;
};

Item item_of(const scalar::ScalarItem& line, const std::string& text) {
  Item item{.id = "v1", .notebook_id = "n1", .item_id = "i1", .authored_text = text, .scope_id = "s"};
  json::Value meaning = json::Value::object();
  meaning["family"] = json::Value{{"id", "scalar-v1"}, {"version", 1}};
  meaning["payload"] = line.json_value();
  item.meaning = std::move(meaning);
  return item;
}

std::vector<Line> generated(std::size_t count) {
  std::mt19937_64 random(1000);
  const std::vector<testing::SlipRow> rows = testing::slip_rows();
  std::vector<Line> out;
  for (std::size_t i = 0; out.size() < count; ++i) {
    const testing::SlipRow& row = rows[i % rows.size()];
    const auto [p, q] = testing::slip_numbers(random);
    const std::string text = row.line(p, q);
    core::Result<scalar::Interpretation> read = scalar::interpret(text, "s");
    if (!read) continue;
    const std::vector<slips::Candidate> candidates =
        slips::candidates_in(read->item, "s:x", notation::Notation::portuguese());
    if (candidates.empty()) continue;
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    out.push_back(Line{item_of(read->item, text), slips::written_item(candidates[pick(random)].wrong)});
  }
  return out;
}

void BM_FindSlip(benchmark::State& state) {
  const std::vector<Line> lines = generated(1000);
  const Context context{.id = "c1", .notebook_id = "n1", .scope_id = "s", .target_symbol_id = "s:x"};
  const Calculations with = testing::calculations();
  const notation::Notation& row = notation::Notation::portuguese();
  std::vector<double> took;
  std::size_t named = 0;
  for (auto _ : state) {
    took.clear();
    named = 0;
    for (const Line& line : lines) {
      scalar::Budget budget;
      app::Result<scalar::ScalarResult> own = testing::calculate(line.item, context, budget);
      json::Value result{{"claim", "find_slip"}, {"outcome", "unavailable"}, {"result", nullptr}};
      const json::Value arguments{{"conclusion", line.conclusion}};
      const auto start = std::chrono::steady_clock::now();
      app::Status done = own ? find_slip(line.item, context, *own, arguments, result, row, with)
                             : find_slip_by_forms(line.item, context, arguments, result, row);
      took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (done && result["result"].is_object()) ++named;
      benchmark::DoNotOptimize(result);
    }
  }
  std::sort(took.begin(), took.end());
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["median_ms"] = took[took.size() / 2];
  state.counters["p99_ms"] = took[took.size() * 99 / 100];
  state.counters["named_share"] = static_cast<double>(named) / static_cast<double>(lines.size());
}
BENCHMARK(BM_FindSlip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro::foundation::operations
int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
