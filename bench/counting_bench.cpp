// The counting engine's exact counts, unrankings and outcome pages, beside
// SymPy doing the same work: nP / nC / powers / multinomials for the counts,
// Permutation.unrank_lex for the outcome at a rank, and variations / subsets
// listed into Python lists for a page of outcomes.
//
// The counts are of draws and arrangements of every kind, from small pools to
// pools of a million members and up to 128 positions; the unrankings are of
// permutations of 12 members at spread ranks; a page is the first 32 outcomes
// of a draw, written as the engine's JSON window, at offsets 0, 10^6 and
// 10^18. Beside SymPy, every case is timed cold on both sides (SymPy's cache
// cleared before each call) and the figure is the median of the per-case
// ratios. The goal is at least 100 times SymPy's rate for each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/counting/counts.hpp"
#include "core/counting/traversal.hpp"

namespace lumaro {
namespace {

using counting::BigUint;
using counting::Primitive;
using counting::Resolved;

// A count to take on both sides. `kind` picks the draw's flags in node_of, and goes to SymPy and
// into the label as it stands, so its spelling matters in all three places.
struct CountCase {
  std::string kind;
  std::uint64_t n;
  std::uint64_t k;
  // Filled for "multinomial" alone, where the table's n and k are 0 and node_of derives both from
  // this list.
  std::vector<std::uint64_t> multiplicities;
};

// The order here is the order of the nodes, the labels, the timings and SymPy's answers: they are
// matched by index, never by name.
const std::vector<CountCase>& count_cases() {
  static const std::vector<CountCase> cases = {
      {"power", 6, 10, {}},           {"power", 1'000'000, 12, {}},    {"fallingProduct", 52, 5, {}},
      {"fallingProduct", 1'000, 25, {}}, {"binomial", 49, 6, {}},      {"binomial", 1'000'000, 20, {}},
      {"binomial", 200, 100, {}},     {"multisetSelection", 10, 8, {}}, {"multisetSelection", 5'000, 30, {}},
      {"multinomial", 0, 0, {2, 3, 4}}, {"multinomial", 0, 0, {10, 10, 10, 10}}, {"multinomial", 0, 0, {1, 2, 3, 4, 5, 6, 7}},
  };
  return cases;
}

// Turns a table row into the engine's form of a draw. An unknown kind would set neither flag and
// so be counted as a binomial.
Resolved node_of(const CountCase& c) {
  Resolved node;
  node.id = "d";
  Primitive& p = node.primitive;
  p.n = c.n;
  p.k = c.k;
  // The two flags tell the kinds apart: power is ordered with repetition, fallingProduct ordered
  // without, multisetSelection repetition without order, binomial neither. A multinomial has the
  // same flags as a power and differs by its multiplicities.
  p.ordered = c.kind == "power" || c.kind == "fallingProduct" || c.kind == "multinomial";
  p.repetition = c.kind == "power" || c.kind == "multisetSelection" || c.kind == "multinomial";
  if (c.kind == "multinomial") {
    // n becomes the number of types and k the total of their copies: {2, 3, 4} gives n = 3, k = 9,
    // and the members t0, t1 and t2. The members and the multiplicities must stay the same length
    // and in the same order.
    p.n = c.multiplicities.size();
    p.k = 0;
    for (const auto m : c.multiplicities) p.k += m;
    p.multiplicities = c.multiplicities;
    for (std::size_t t = 0; t < p.n; ++t) p.members.push_back(json::Value{{"typeId", "t" + std::to_string(t)}});
  } else {
    p.pool = "p";
  }
  return node;
}

// Built once and kept, so that the repeated passes of count_all reuse the nodes instead of
// building them again.
const std::vector<Resolved>& count_nodes() {
  static const std::vector<Resolved> nodes = [] {
    std::vector<Resolved> out;
    for (const CountCase& c : count_cases()) out.push_back(node_of(c));
    return out;
  }();
  return nodes;
}

// 12! = 479'001'600, so the valid ranks run from 0 to 479'001'599. The rank labels spell out 12
// and would have to change with this.
constexpr std::uint64_t kPermutationSize = 12;
const std::vector<std::uint64_t>& ranks() {
  // In lexicographic order 0 is the identity and 479'001'599 = 12! - 1 the full reversal.
  // 39'916'799 = 11! - 1 is the last permutation that keeps member 0 in front, and 123'456'789 /
  // 11! is a little over 3, so that one starts with member 3.
  static const std::vector<std::uint64_t> spread = {0, 1, 4'790'015, 39'916'799, 123'456'789, 479'001'599};
  return spread;
}

// A draw to page through. The flags are set directly here, since a page case needs no kind name.
struct PageCase {
  std::uint64_t n, k;
  bool ordered, repetition;
};
// Every draw has more than 10^18 outcomes, so that a page at each offset is full.
const std::vector<PageCase>& page_cases() {
  // The tightest case is the last: 10 of 300 with repetition, unordered, is C(309, 10), about 1.9
  // * 10^18. A smaller pool there could leave the page at 10^18 short or empty.
  static const std::vector<PageCase> cases = {
      {200, 10, true, false}, {100, 12, true, true}, {400, 10, false, false}, {300, 10, false, true}};
  return cases;
}

// Pages are asked at the start, a million outcomes in and 10^18 outcomes in.
const std::vector<std::string>& page_offsets() {
  // Kept as decimal text because the engine's request carries the offset so. SymPy's side gets
  // them through std::stoull, so an offset must also fit 64 bits, as 10^18 does.
  static const std::vector<std::string> offsets = {"0", "1000000", "1000000000000000000"};
  return offsets;
}

// The count of 32 is repeated in the cases sent to SymPy by compare_with_sympy; the two must agree
// or the listed pages would differ in length.
json::Value page_request(const std::string& offset) { return json::Value{{"count", 32}, {"offset", offset}}; }

// The request for the first page, made once so that page_all does not build JSON inside the
// measured loop.
const json::Value& page_request() {
  static const json::Value request = page_request("0");
  return request;
}

// Returns a fresh list in the order of page_cases. Callers hold it outside their timed calls, so
// building it costs the figures nothing.
std::vector<Resolved> page_nodes() {
  std::vector<Resolved> out;
  for (const PageCase& c : page_cases()) {
    Resolved node;
    node.id = "d";
    node.primitive.n = c.n;
    node.primitive.k = c.k;
    node.primitive.ordered = c.ordered;
    node.primitive.repetition = c.repetition;
    node.primitive.pool = "p";
    out.push_back(std::move(node));
  }
  return out;
}

// A permutation is the ordered draw with k = n: all 12 members are placed. Repetition is left at
// its default.
Resolved permutation_node() {
  Resolved node;
  node.id = "d";
  node.primitive.n = node.primitive.k = kPermutationSize;
  node.primitive.ordered = true;
  node.primitive.pool = "p";
  return node;
}

// One pass over the count cases. Each call gets its own budget, so what one case spends cannot
// limit the next, and DoNotOptimize keeps the compiler from dropping a result nobody reads.
void count_all() {
  for (const Resolved& node : count_nodes()) {
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(counting::exact_count(node, counting::counting_ceiling(), budget));
  }
}

void unrank_all(const Primitive& p) {
  for (const std::uint64_t rank : ranks()) {
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(counting::traversal::unrank_primitive(p, counting::big(rank), budget));
  }
}

// One pass over the draws, asking each for its first page; the deeper offsets are measured by
// BM_OutcomePageAt.
void page_all(const std::vector<Resolved>& nodes) {
  for (const Resolved& node : nodes) {
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(counting::traversal::window(node, page_request(), budget));
  }
}

void BM_ExactCounts(benchmark::State& state) {
  for (auto _ : state) count_all();
  // One iteration is a whole pass of 12 cases, so items are iterations times cases and the printed
  // rate is counts per second, not passes per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count_cases().size()));
}
BENCHMARK(BM_ExactCounts)->Unit(benchmark::kMicrosecond);

void BM_UnrankPermutations(benchmark::State& state) {
  const Resolved node = permutation_node();
  for (auto _ : state) unrank_all(node.primitive);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ranks().size()));
}
BENCHMARK(BM_UnrankPermutations)->Unit(benchmark::kMicrosecond);

void BM_OutcomePages(benchmark::State& state) {
  const std::vector<Resolved> nodes = page_nodes();
  for (auto _ : state) page_all(nodes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}
BENCHMARK(BM_OutcomePages)->Unit(benchmark::kMicrosecond);

// One page of each draw at each offset.
void BM_OutcomePageAt(benchmark::State& state) {
  const std::vector<Resolved> nodes = page_nodes();
  // The benchmark's argument is an index into page_offsets, not an offset; the label shows the
  // real offset in the output.
  const std::string& offset = page_offsets()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel("offset " + offset);
  const json::Value request = page_request(offset);
  for (auto _ : state)
    for (const Resolved& node : nodes) {
      algebra::Budget budget = algebra::Budget::default_();
      benchmark::DoNotOptimize(counting::traversal::window(node, request, budget));
    }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}
// DenseRange includes both ends, so 0 to 2 covers the three offsets. Adding an offset means
// raising the upper end, and removing one means lowering it, or the index would run past the list.
BENCHMARK(BM_OutcomePageAt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The engine's side of the comparison, timed as SymPy's is: one call per case,
// cold (a fresh budget, nothing kept from an earlier call), the median of
// `repeats` such calls.
// Under bench/instructions.sh the median instructions of those calls are
// appended to `counted`.
template <class Work>
double cold_seconds(int repeats, Work work, std::vector<double>& counted) {
  std::vector<double> times;
  std::vector<double> instructions;
  for (int r = 0; r < repeats; ++r) {
    // The two borders bracket the call for the instruction count. Both stand outside the clock
    // readings, so their own cost is not in the time.
    bench::instructions::border();
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    bench::instructions::border();
    // last_call holds a value only when instructions are being counted, and is read after the
    // closing border.
    if (const auto call = bench::instructions::last_call()) instructions.push_back(static_cast<double>(*call));
  }
  // At most one figure is added per case. In an ordinary run nothing is added, `counted` stays
  // empty, and report_instructions then prints nothing.
  if (!instructions.empty()) counted.push_back(bench::median(std::move(instructions)));
  return bench::median(std::move(times));
}

// The same cases by instructions, under bench/instructions.sh: each case's
// engine and SymPy instructions and their ratio, and the median ratio.
void report_instructions(const char* what, const std::vector<std::string>& labels, const std::vector<double>& ours,
                         const json::Value& theirs) {
  // The sizes must match before any indexing, since case i is read from all three lists. An
  // ordinary run leaves `ours` empty and ends here.
  if (ours.size() != labels.size() || !theirs.is_array() || theirs.size() != labels.size()) return;
  std::vector<double> ratios;
  std::printf("%s by instructions (callgrind, per case: engine, SymPy, ratio)\n", what);
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (!theirs[i].is_number()) continue;
    const double peer = theirs[i].get<double>();
    // A zero engine figure gives a ratio of 0 instead of a division by zero, so it can only lower
    // the median.
    ratios.push_back(ours[i] > 0 ? peer / ours[i] : 0);
    std::printf("  %-34s %12.0f %14.0f %10.2fx\n", labels[i].c_str(), ours[i], peer, ratios.back());
  }
  std::printf("  by instructions, median of per-case ratios: %.0fx over %zu cases\n", bench::median(ratios),
              ratios.size());
}

// Each case's ratio (SymPy's time over the engine's), printed, and their
// median, so that no single slow case decides the figure. Answers false when
// SymPy timed none of the cases.
bool report(const char* what, const std::vector<std::string>& labels, const std::vector<double>& ours,
            const json::Value& theirs) {
  std::vector<double> ratios;
  std::printf("%s (cold, per case: engine us, SymPy us, ratio)\n", what);
  for (std::size_t i = 0; i < ours.size(); ++i) {
    // SymPy's entry is null for a page it does not list. The engine's time is still printed, but
    // the case adds no ratio, so the median covers only cases timed on both sides.
    if (!theirs[i].is_number()) {
      std::printf("  %-34s %10.2f          -      - (SymPy cannot start a listing there)\n", labels[i].c_str(),
                  ours[i] * 1e6);
      continue;
    }
    const double peer = theirs[i].get<double>();
    // Both times are in seconds and the factor 1e6 is for printing alone: 2 us against 500 us
    // gives 250x.
    const double ratio = ours[i] > 0 ? peer / ours[i] : 0;
    ratios.push_back(ratio);
    std::printf("  %-34s %10.2f %10.1f %7.0fx\n", labels[i].c_str(), ours[i] * 1e6, peer * 1e6, ratio);
  }
  std::printf("  median of per-case ratios: %.0fx over %zu cases\n", bench::median(ratios), ratios.size());
  if (!ratios.empty()) return true;
  return bench::peer_failed(std::string("SymPy (") + what + ")", "timed none of the " + std::to_string(ours.size()) +
                                                                     " cases");
}

// A listed outcome as its member indices, as SymPy lists them.
json::Value indices(const json::Value& outcome) {
  json::Value out = json::Value::array();
  // The engine writes a member's index as text while SymPy lists integers, so the text is
  // converted before the two are compared as JSON.
  for (const json::Value& member : outcome) out.push_back(std::stoull(member["index"].get<std::string>()));
  return out;
}

// The engine's answers beside SymPy's, case by case.
bool compare_answers(const json::Value& sympy, const std::vector<std::string>& count_labels,
                     const std::vector<std::string>& rank_labels, const std::vector<std::string>& page_labels) {
  bench::Comparison answers("SymPy");
  for (std::size_t i = 0; i < count_nodes().size(); ++i) {
    algebra::Budget budget = algebra::Budget::default_();
    const auto count = counting::exact_count(count_nodes()[i], counting::counting_ceiling(), budget);
    // The engine stops counting at its ceiling, 2^256, and reports that: a
    // larger count of SymPy's is compared in that form.
    const json::Value& theirs = sympy["count_answers"][i];
    BigUint their_count;
    // set_str answers 0 when the whole text is a decimal number. Otherwise `read` is false and the
    // check below fails, whatever the engine answered.
    const bool read = theirs.is_string() && their_count.set_str(theirs.get<std::string>(), 10) == 0;
    // For example, choosing 20 of 1'000'000 gives about 4 * 10^101, beyond 2^256 at about 1.16 *
    // 10^77, so both sides are compared as the ceiling.
    const bool clamped = read && their_count >= counting::counting_ceiling();
    const std::string ours = count ? counting::decimal(*count) : "refused";
    answers.check(count_labels[i] + (clamped ? " (beyond 2^256, the engine's ceiling, which it reports)" : ""),
                  read && ours == counting::decimal(counting::clamp(their_count, counting::counting_ceiling())), ours,
                  json::write(theirs));
  }
  const Resolved permutation = permutation_node();
  for (std::size_t i = 0; i < ranks().size(); ++i) {
    algebra::Budget budget = algebra::Budget::default_();
    const auto outcome = counting::traversal::unrank_primitive(permutation.primitive, counting::big(ranks()[i]), budget);
    json::Value ours = "none";
    // The result has two layers, a call that may fail and an outcome that may be absent. Unless
    // both are there `ours` stays "none", which cannot equal SymPy's list.
    if (outcome && *outcome) ours = json::Value(**outcome);
    answers.same_value(rank_labels[i], ours, sympy["unrank_answers"][i]);
  }
  // Runs through the pages flat, draw by draw and offset by offset, as compare_with_sympy lists
  // them: the third draw at 10^6 is 2 * 3 + 1 = 7.
  std::size_t k = 0;
  for (const Resolved& node : page_nodes())
    for (const std::string& offset : page_offsets()) {
      const json::Value& theirs = sympy["page_answers"][k];
      // k moves on here, before the null case skips ahead, so that later pages keep their own
      // label and answer.
      const std::string& label = page_labels[k++];
      if (theirs.is_null()) {
        answers.known(label, "SymPy starts a listing only by walking every outcome before it, so a page beyond "
                             "10^7 outcomes is not listed");
        continue;
      }
      algebra::Budget budget = algebra::Budget::default_();
      const auto page = counting::traversal::window(node, page_request(offset), budget);
      // A refused page leaves this array empty, which then differs from SymPy's rows and is
      // reported.
      json::Value ours = json::Value::array();
      if (page)
        for (const json::Value& row : (*page)["rows"]) ours.push_back(indices(row["outcome"]));
      answers.same_value(label, ours, theirs);
    }
  return answers.verdict();
}

// Answers false when SymPy could not measure.
bool compare_with_sympy() {
  // Sent to SymPy as well, so each side's figure comes from the same number of calls.
  constexpr int kRepeats = 5;
  json::Value counts = json::Value::array();
  std::vector<std::string> count_labels;
  for (const CountCase& c : count_cases()) {
    // A case travels as a plain array, so the script depends on the order of these fields, not on
    // their names.
    counts.push_back(json::Value::array({c.kind, c.n, c.k, c.multiplicities}));
    count_labels.push_back(c.kind + " " + std::to_string(c.n) + " " + std::to_string(c.k));
  }
  json::Value permutations = json::Value::array();
  std::vector<std::string> rank_labels;
  for (const std::uint64_t rank : ranks()) {
    permutations.push_back(json::Value::array({kPermutationSize, rank}));
    rank_labels.push_back("unrank 12 at " + std::to_string(rank));
  }
  json::Value pages = json::Value::array();
  std::vector<std::string> page_labels;
  for (const PageCase& c : page_cases())
    for (const std::string& offset : page_offsets()) {
      pages.push_back(json::Value::array({c.n, c.k, c.ordered, c.repetition, 32, std::stoull(offset)}));
      page_labels.push_back(std::string(c.ordered ? "ordered " : "unordered ") + (c.repetition ? "rep " : "") +
                            std::to_string(c.n) + " " + std::to_string(c.k) + " at " + offset);
    }
  const auto sympy = bench::run_sympy("sympy_counting.py", json::Value{{"counts", counts},
                                                                       {"permutations", permutations},
                                                                       {"pages", pages},
                                                                       {"repeats", kRepeats}});
  if (!sympy) return bench::sympy_failed();
  namespace shape = bench::shape;
  // One entry per label is required in each list, and only the pages may hold null. The readings
  // below index these lists and take their values without further tests, so this check has to come
  // first.
  const bench::Shape answer = shape::object({
      {"ground", shape::text()},
      {"counts", shape::cases(count_labels, shape::number())},
      {"unranks", shape::cases(rank_labels, shape::number())},
      {"pages", shape::cases(page_labels, shape::or_null(shape::number()))},
      {"count_answers", shape::cases(count_labels, shape::text())},
      {"unrank_answers", shape::cases(rank_labels, shape::list(shape::integer()))},
      {"page_answers", shape::cases(page_labels, shape::or_null(shape::list(shape::list(shape::integer()))))},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  std::printf("SymPy number backend: %s\n", (*sympy)["ground"].get<std::string>().c_str());

  std::vector<double> ours;
  std::vector<double> counted;
  for (const Resolved& node : count_nodes())
    ours.push_back(cold_seconds(
        kRepeats,
        [&] {
          // The budget is made inside the timed call, so its cost is part of the engine's figure.
          algebra::Budget budget = algebra::Budget::default_();
          benchmark::DoNotOptimize(counting::exact_count(node, counting::counting_ceiling(), budget));
        },
        counted));
  bool measured = report("exact counts", count_labels, ours, (*sympy)["counts"]);
  report_instructions("exact counts", count_labels, counted, (*sympy)["counts_instructions"]);

  // Both lists are reused for each kind of work. Left uncleared, they would hold more entries than
  // there are labels and no longer line up with SymPy's.
  ours.clear();
  counted.clear();
  const Resolved permutation = permutation_node();
  for (const std::uint64_t rank : ranks())
    ours.push_back(cold_seconds(
        kRepeats,
        [&] {
          algebra::Budget budget = algebra::Budget::default_();
          benchmark::DoNotOptimize(
              counting::traversal::unrank_primitive(permutation.primitive, counting::big(rank), budget));
        },
        counted));
  // report stands before `&& measured` so that its table is printed even when an earlier one
  // failed.
  measured = report("permutation unrankings", rank_labels, ours, (*sympy)["unranks"]) && measured;
  report_instructions("permutation unrankings", rank_labels, counted, (*sympy)["unranks_instructions"]);

  ours.clear();
  counted.clear();
  for (const Resolved& node : page_nodes())
    for (const std::string& offset : page_offsets()) {
      // The request is built before the clock starts; only the budget and the window itself are
      // timed.
      const json::Value request = page_request(offset);
      ours.push_back(cold_seconds(
          kRepeats,
          [&] {
            algebra::Budget budget = algebra::Budget::default_();
            benchmark::DoNotOptimize(counting::traversal::window(node, request, budget));
          },
          counted));
    }
  measured = report("outcome pages of 32 rows", page_labels, ours, (*sympy)["pages"]) && measured;
  report_instructions("outcome pages of 32 rows", page_labels, counted, (*sympy)["pages_instructions"]);
  // The answers are compared even when a timing failed, since compare_answers is called first; the
  // run succeeds only if both hold.
  return compare_answers(*sympy, count_labels, rank_labels, page_labels) && measured;
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  // The options go unused here: the side-by-side run takes its repeats from kRepeats.
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options&) { return lumaro::compare_with_sympy(); });
}
