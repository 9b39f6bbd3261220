// Checking concluded lines next to SymPy: 1,000 generated (line, conclusion)
// pairs, each decided by the operation "check_identity" (the premise item
// calculated in its context, then check_conclusion) and by SymPy (solveset
// over the reals for equations, an expanded difference for expressions).
//
// The pairs are the steps a learner writes: a factored quadratic against its
// expansion, a linear equation against its solution, a quadratic scaled and
// moved across, a square against one of its roots, a quadratic with
// irrational roots moved across, and a squared binomial against its
// expansion; every other block of each kind carries a slip. SymPy's verdict
// is never taken: it answers what its timed work made, and that is checked
// here. For an equation pair, the two solution sets it found (each member an
// exact p + q·√d), each checked against its line (bench/support/
// solution_set.hpp: the line holds at every member, weighed exactly, and has
// as many real solutions as the set has members); for an expression pair, its
// expanded difference worth so much at four exact points drawn here after it
// answered the pair (bench::fresh_points, the seed printed), each value held
// to the engine's difference of the two lines there. The verdict drawn from
// those checked products (the sets equal; the difference zero at the four
// points, which settles it for lines of degree at most three) is then set
// beside ours wherever both sides decide. Each pair is timed alone on both
// sides, the two sides one right after the other (SymPy best of three, ours
// the best of runs lasting at least a millisecond); the medians over the
// pairs with our verdict are printed with their ratio and the median of the
// per-pair ratios (the goal is SymPy at least 100 times slower). The Google
// Benchmark case times our side alone. Lines are read before the clock runs.
// --models=N sets the first N pairs alone side by side (all unless told; at
// most 150).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/foundation/operations/operations.hpp"
#include "app/foundation/versions.hpp"
#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/options.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/solution_set.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/json/json.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::foundation::operations {
namespace {

using bench::median;

constexpr int kPairs = 1000;

struct Text {
  std::string ours;
  std::string sympy;
};

struct Pair {
  bool equation = true;
  Text left1, right1, left2, right2;
};

std::string signed_term(long c, const std::string& power_ours, bool first, std::string& sympy,
                        const std::string& power_sympy) {
  std::string out;
  if (c == 0) return out;
  const bool negative = c < 0;
  const long m = negative ? -c : c;
  out += first ? (negative ? "-" : "") : (negative ? " - " : " + ");
  sympy += first ? (negative ? "-" : "") : (negative ? " - " : " + ");
  if (power_ours.empty()) {
    out += std::to_string(m);
    sympy += std::to_string(m);
    return out;
  }
  if (m != 1) {
    out += std::to_string(m);
    sympy += std::to_string(m) + "*";
  }
  out += power_ours;
  sympy += power_sympy;
  return out;
}

// c0 + c1·x + c2·x², highest power first.
Text polynomial(const std::vector<long>& cs) {
  Text t;
  bool first = true;
  for (std::size_t k = cs.size(); k-- > 0;) {
    if (cs[k] == 0) continue;
    const std::string po = k == 0 ? "" : k == 1 ? "x" : "x^" + std::to_string(k);
    const std::string ps = k == 0 ? "" : k == 1 ? "x" : "x**" + std::to_string(k);
    t.ours += signed_term(cs[k], po, first, t.sympy, ps);
    first = false;
  }
  if (first) t = {"0", "0"};
  return t;
}

Text factor(long r) {  // (x - r)
  const std::string s = r < 0 ? "x + " + std::to_string(-r) : r == 0 ? "x" : "x - " + std::to_string(r);
  return {"(" + s + ")", "(" + s + ")"};
}

Text number(long n) { return {std::to_string(n), std::to_string(n)}; }

Text fraction(long p, long q) {
  const std::string s = q == 1 ? std::to_string(p) : std::to_string(p) + "/" + std::to_string(q);
  return {s, "(" + s + ")"};
}

std::vector<Pair> generate() {
  std::mt19937 random(20261217);
  auto between = [&random](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  auto nonzero = [&](long lo, long hi) {
    long v = 0;
    while (v == 0) v = between(lo, hi);
    return v;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < kPairs; ++i) {
    const bool slip = (i / 6) % 2 == 1;
    Pair p;
    switch (i % 6) {
      case 0: {  // (x − r)(x − s) = 0 against its expansion
        const long r = between(-9, 9), s = between(-9, 9);
        const Text fr = factor(r), fs = factor(s);
        p.left1 = {fr.ours + fs.ours, fr.sympy + "*" + fs.sympy};
        p.right1 = number(0);
        p.left2 = polynomial({(slip ? -r : r) * s, -(r + s), 1});
        p.right2 = number(0);
        break;
      }
      case 1: {  // a·x + b = c against x = (c − b)/a
        const long a = nonzero(-9, 9), b = between(-20, 20), c = between(-20, 20);
        p.left1 = polynomial({b, a});
        p.right1 = number(c);
        p.left2 = {"x", "x"};
        long n = c - b, d = a;
        if (d < 0) n = -n, d = -d;
        p.right2 = fraction(slip ? n + d : n, d);
        break;
      }
      case 2: {  // a·x² + b·x + c = 0 against k·a·x² + k·b·x = −k·c
        const long a = nonzero(-6, 6), b = between(-12, 12), c = between(-12, 12), k = nonzero(-3, 3);
        p.left1 = polynomial({c, b, a});
        p.right1 = number(0);
        p.left2 = polynomial({0, k * b, k * a});
        p.right2 = number(-k * (slip ? c + 1 : c));
        break;
      }
      case 3: {  // x² = r² against x = r (or, kept, x² − r² = 0)
        const long r = nonzero(-9, 9);
        p.left1 = polynomial({0, 0, 1});
        p.right1 = number(r * r);
        if (slip) {
          p.left2 = {"x", "x"};
          p.right2 = number(r);
        } else {
          p.left2 = polynomial({-r * r, 0, 1});
          p.right2 = number(0);
        }
        break;
      }
      case 4: {  // x² + b·x + c = 0 with irrational roots, moved across
        const long b = between(-6, 6), c = between(-12, 12);
        p.left1 = polynomial({c, b, 1});
        p.right1 = number(0);
        p.left2 = polynomial({0, b, 1});
        p.right2 = number(slip ? -c + 1 : -c);
        break;
      }
      default: {  // (x + r)² against x² + 2r·x + r² (the slip drops the middle term)
        const long r = nonzero(-9, 9);
        const Text f = factor(-r);
        p.equation = false;
        p.left1 = {f.ours + "^2", f.sympy + "**2"};
        p.right1 = number(0);
        p.left2 = polynomial({r * r, slip ? 0 : 2 * r, 1});
        p.right2 = number(0);
        break;
      }
    }
    pairs.push_back(std::move(p));
  }
  return pairs;
}

// One document per pair, holding the premise item in a context of its own.
struct Prepared {
  std::vector<Snapshot> snapshots;
  std::vector<json::Value> requests;
};

std::string line(const Pair& p, bool first) {
  const Text& left = first ? p.left1 : p.left2;
  const Text& right = first ? p.right1 : p.right2;
  return p.equation ? left.ours + " = " + right.ours : left.ours;
}

Prepared prepare(const std::vector<Pair>& pairs) {
  Prepared out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    Snapshot& snapshot = out.snapshots.emplace_back();
    snapshot.notebook_id = "n";
    const std::string n = std::to_string(i);
    const std::string scope = "s" + n;
    auto read = scalar::interpret(line(pairs[i], true), scope);
    if (!read) {
      std::cerr << "cannot read " << line(pairs[i], true) << "\n";
      std::exit(1);
    }
    Context context;
    context.id = "c" + n;
    context.notebook_id = "n";
    context.scope_id = scope;
    context.symbols = read->symbols;
    if (context.symbols.empty()) context.symbols.push_back({scope + ":x", "x", "scalar"});
    context.target_symbol_id = scope + ":x";
    Item item;
    item.id = "v" + n;
    item.item_id = "i" + n;
    item.notebook_id = "n";
    item.scope_id = scope;
    item.meaning = scalar_meaning(*read);
    item.context_version_id = context.id;
    snapshot.items.push_back(std::move(item));
    snapshot.contexts.push_back(std::move(context));
    out.requests.push_back(json::Value{{"arguments", {{"conclusion", line(pairs[i], false)}}},
                                       {"item", {{"itemId", "i" + n}, {"versionId", "v" + n}}},
                                       {"operation", {{"id", "check_identity"}, {"version", 1}}}});
  }
  return out;
}

const std::vector<Pair>& pairs() {
  static const std::vector<Pair> p = generate();
  return p;
}

const Prepared& prepared() {
  static const Prepared p = prepare(pairs());
  return p;
}

app::Result<json::Value> check_one(std::size_t i) {
  return asked(prepared().snapshots[i], prepared().requests[i], notation::Notation::portuguese());
}

// "same", "differs" or "undecided".
std::string verdict(const app::Result<json::Value>& answer) {
  if (!answer) return "error";
  const json::Value& outcome = answer->at("outcome");
  return outcome == "established" ? "same" : outcome == "refuted" ? "differs" : "undecided";
}

void BM_CheckConclusion(benchmark::State& state) {
  for (auto _ : state)
    for (std::size_t i = 0; i < pairs().size(); ++i) benchmark::DoNotOptimize(check_one(i));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs().size()));
}
BENCHMARK(BM_CheckConclusion)->Unit(benchmark::kMillisecond);

// The best time of the pair over runs that last at least a millisecond in all
// (three at the least). A core that has just waited for SymPy's answer comes
// back slowed down for a while, and a pair takes tens of microseconds, so a
// few runs alone would time the waking core rather than the check.
double best_of_runs(std::size_t i) {
  double best = 1e300;
  double spent = 0;
  for (int round = 0; round < 3 || spent < 1e-3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(check_one(i));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, took);
    spent += took;
  }
  return best;
}

// How many points an expression pair's difference is held to SymPy's at.
constexpr std::size_t kPoints = 4;

// The pair's line read alone (untimed), for checking what SymPy made of it.
scalar::ScalarItem read_line(const Pair& p, bool first) {
  auto read = scalar::interpret(line(p, first), "s");
  if (!read) {
    std::cerr << "cannot read " << line(p, first) << "\n";
    std::exit(1);
  }
  return read->item;
}

// The engine's value of the first line less the second at each of `points`,
// as exact numbers; empty when either has no value at one of them.
std::vector<Rational> differences(const Pair& p, const std::vector<bench::Point>& points) {
  const scalar::ScalarItem first = read_line(p, true), second = read_line(p, false);
  const std::vector<std::string> names = algebra::lines::letters(first, second);
  std::vector<Rational> out;
  for (const bench::Point& point : points) {
    auto budget = algebra::Budget::default_();
    algebra::lines::Values values;
    for (const std::string& name : names) values.emplace(name, point.exact);
    const auto a = algebra::lines::sides(first, values, budget);
    const auto b = algebra::lines::sides(second, values, budget);
    if (!a || !b || !a->value || !b->value) return {};
    const auto d = a->value->sub(*b->value);
    if (!d) return {};
    out.push_back(*d);
  }
  return out;
}

// SymPy's product for pair `i` checked against the engine's lines: its
// verdict drawn from what passed ("same" or "differs"), or nothing where it
// made no explicit product or what it made is wrong (which `answers` counts).
// An expression pair's reply holds its values at `points`.
std::optional<std::string> checked_verdict(std::size_t i, const json::Value& reply, const std::vector<bench::Point>& points,
                                           const std::string& item, bench::Comparison& answers) {
  const Pair& p = pairs()[i];
  if (!p.equation) {
    const std::vector<Rational> ours = differences(p, points);
    if (ours.size() != points.size()) {
      answers.known(item, "the engine's lines have no value at the points");
      return std::nullopt;
    }
    bool zero = true, right = true;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const std::string theirs = reply["values"][k].get<std::string>();
      const auto read = bench::fraction_of(theirs);
      right = answers.check(item + " at x = " + points[k].text, read && *read == ours[k],
                            "difference " + ours[k].display(), "expanded difference " + theirs) && right;
      zero = zero && read && read->is_zero();
    }
    if (!right) return std::nullopt;
    return zero ? "same" : "differs";
  }
  std::optional<std::vector<algebra::exact::Exact>> sets[2];
  for (int k = 0; k < 2; ++k) {
    const json::Value& written = reply["sets"][k];
    // SymPy explicit on every pair here: a set it leaves implicit is a
    // refusal, not a case to leave out of the ratio.
    if (written.is_null()) {
      answers.declined(item + " line " + std::to_string(k + 1), "no explicit solution set", std::nullopt);
      return std::nullopt;
    }
    const std::string which = item + " line " + std::to_string(k + 1) + "'s solution set";
    sets[k] = bench::members_of(written);
    if (!sets[k]) {
      answers.check(which, false, "exact members p + q√d", json::write(written));
      return std::nullopt;
    }
    const std::string fault = bench::solution_set_fault(read_line(p, k == 0), *sets[k]);
    if (!answers.check(which, fault.empty(), fault, bench::set_text(*sets[k]))) return std::nullopt;
  }
  return bench::same_members(*sets[0], *sets[1]) ? "same" : "differs";
}

// SymPy runs beside us and each pair is timed on both sides one right after
// the other (which side first alternates), so that a change of load on the
// machine moves both figures alike; the median of the per-pair ratios is
// printed besides the ratio of the medians. Answers false when SymPy could
// not measure. Over the first `count` pairs.
bool compare_with_sympy(std::size_t count) {
  const std::size_t shown = std::min(count, pairs().size());
  std::cout << "Running SymPy on the same pairs, pair by pair (this takes a while)...\n" << std::flush;
  json::Value list = json::Value::array();
  for (std::size_t i = 0; i < shown; ++i) {
    const Pair& p = pairs()[i];
    list.push_back(json::Value::array({p.equation ? "equation" : "expression", p.left1.sympy, p.right1.sympy,
                                       p.left2.sympy, p.right2.sympy}));
  }
  bench::SympySession sympy("sympy_conclusions.py", "--interleaved");
  const auto ground = sympy.ask(json::Value{{"pairs", std::move(list)}});
  if (!ground)
    return bench::sympy_failed();
  namespace shape = bench::shape;
  if (!bench::answer_fits("SymPy", *ground, shape::object({{"ground", shape::text()}}))) return false;
  const bench::Shape set = shape::or_null(shape::list(shape::tuple({shape::text(), shape::text(), shape::text()})));
  const bench::Shape equation_reply = shape::object({{"sets", shape::tuple({set, set})}, {"seconds", shape::number()}});
  const bench::Shape expression_reply = shape::object({{"seconds", shape::number()}});
  int agree = 0, disagree = 0, ours_open = 0, theirs_open = 0, errors = 0;
  bench::Comparison answers("SymPy");
  std::vector<double> ours, theirs, ratios, open_ours, open_theirs;
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string mine = verdict(check_one(i));
    double our_time = 0;
    if (i % 2 == 0) our_time = best_of_runs(i);
    const auto asked = sympy.ask(json::Value{{"pair", i}});
    if (!asked) return bench::peer_failed("SymPy", "stopped answering at pair " + std::to_string(i) + ": " + bench::last_peer_failure());
    if (!bench::answer_fits("SymPy", *asked, pairs()[i].equation ? equation_reply : expression_reply,
                            "pair " + std::to_string(i)))
      return false;
    if (i % 2 == 1) our_time = best_of_runs(i);
    const double their_time = (*asked)["seconds"].get<double>();
    if (mine == "error" && errors++ == 0) std::cout << "  first error: " << check_one(i).error().code << " " << check_one(i).error().message << "\n";
    const std::string item = "pair " + std::to_string(i) + " (" + line(pairs()[i], true) + "  |  " +
                             line(pairs()[i], false) + ")";
    if (mine == "undecided") ++ours_open, answers.known(item, "the engine gives no verdict");
    if (mine == "error") answers.known(item, "the engine's check failed");
    // An expression pair's difference weighed at points drawn now that SymPy
    // has made it.
    std::vector<bench::Point> points;
    json::Value product = *asked;
    if (!pairs()[i].equation) {
      points = bench::fresh_points(kPoints);
      std::vector<std::string> at;
      for (const bench::Point& point : points) at.push_back("at x = " + point.text);
      const auto weighed = sympy.ask(json::Value{{"points", bench::point_texts(points)}});
      if (!weighed)
        return bench::peer_failed("SymPy", "stopped answering at pair " + std::to_string(i) + ": " + bench::last_peer_failure());
      if (!bench::answer_fits("SymPy", *weighed, shape::object({{"values", shape::cases(at, shape::text())}}),
                              "pair " + std::to_string(i)))
        return false;
      product = *weighed;
    }
    // SymPy's product checked whatever our verdict, its verdict drawn here.
    const std::optional<std::string> other = checked_verdict(i, product, points, item, answers);
    if (mine == "same" || mine == "differs") {
      if (!other) {
        ++theirs_open;
      } else if (answers.same(item, mine, *other)) {
        ++agree;
      } else {
        ++disagree;
      }
    }
    const bool decided = mine == "same" || mine == "differs";
    (decided ? ours : open_ours).push_back(our_time);
    (decided ? theirs : open_theirs).push_back(their_time);
    if (decided) ratios.push_back(their_time / our_time);
  }
  std::printf("%zu pairs: %d agree, %d disagree, %d without our verdict, %d without SymPy's checked product, "
              "%d errors\n",
              shown,
              agree, disagree, ours_open, theirs_open, errors);
  std::printf("check_conclusion (%zu pairs with our verdict): engine median %.2f us; SymPy (number backend %s) "
              "%.2f us, %.1fx (goal at least 100x); median of the per-pair ratios %.1fx\n",
              ours.size(), median(ours) * 1e6, (*ground)["ground"].get<std::string>().c_str(), median(theirs) * 1e6,
              median(theirs) / median(ours), median(ratios));
  if (!open_ours.empty())
    std::printf("  without our verdict, apart (%zu pairs): engine median %.2f us; SymPy %.2f us\n", open_ours.size(),
                median(open_ours) * 1e6, median(open_theirs) * 1e6);
  return answers.verdict();
}

}  // namespace
}  // namespace lumaro::foundation::operations

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options& given) {
    return lumaro::foundation::operations::compare_with_sympy(
        given.models.value_or(static_cast<std::size_t>(lumaro::foundation::operations::kPairs)));
  });
}
