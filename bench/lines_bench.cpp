// Line comparison next to SymPy: 1,000 generated pairs of equation lines, each
// decided by compare_lines_in (same solution set, or a witness of the
// difference) and by SymPy's solveset over the reals (the two sets equal or
// not).
//
// The pairs are the moves a learner makes: a factored quadratic against its
// expansion, a linear equation against its solution, a quadratic scaled and
// moved across, a factored cubic against its expansion (counted roots), a
// quotient whose denominator removes a root, and quadratics with irrational
// roots; half keep the solution set, half carry a slip. SymPy runs once in a
// subprocess (/usr/bin/python3 with Debian's python3-sympy) on the same pairs.
// Its verdict is never taken: it answers the two solution sets it found, each
// member an exact p + q·√d, and each set is checked here against its line
// (bench/support/solution_set.hpp: the line holds at every member, weighed
// exactly, and has as many real solutions as the set has members); the
// verdict drawn from SymPy's two checked sets is then set beside ours,
// wherever both sides decide. A SymPy that shifts, drops or invents a root
// fails, even where its verdict would be right. Each pair is timed alone on
// both sides; the medians over the pairs with our verdict are printed with
// the ratio, and the pairs without one apart. Both sides parse their lines
// before the clock runs. The Google Benchmark case times our side alone.
// --models=N sets the first N pairs alone side by side (all unless told; at
// most 150).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/options.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/solution_set.hpp"
#include "bench/support/sympy.hpp"
#include "core/lines/lines.hpp"
#include "core/json/json.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::algebra::lines {
namespace {

constexpr int kPairs = 1000;

// One side of an equation in both notations.
struct Text {
  std::string ours;
  std::string sympy;
};

struct Pair {
  Text left1, right1, left2, right2;
};

std::string signed_term(long c, const std::string& power_ours, bool first, std::string& sympy,
                        const std::string& power_sympy) {
  std::string out;
  if (c == 0) return out;
  const bool negative = c < 0;
  const long m = negative ? -c : c;
  if (first) {
    out += negative ? "-" : "";
    sympy += negative ? "-" : "";
  } else {
    out += negative ? " - " : " + ";
    sympy += negative ? " - " : " + ";
  }
  if (power_ours.empty()) {
    out += std::to_string(m);
    sympy += std::to_string(m);
  } else {
    if (m != 1) {
      out += std::to_string(m);
      sympy += std::to_string(m) + "*";
    }
    out += power_ours;
    sympy += power_sympy;
  }
  return out;
}

// c0 + c1·x + c2·x² + c3·x³, highest power first.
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

std::vector<long> times(const std::vector<long>& a, const std::vector<long>& b) {
  std::vector<long> out(a.size() + b.size() - 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
  return out;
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
        p.left2 = polynomial(times({-r, 1}, {slip ? s : -s, 1}));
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
      case 3: {  // (x − r)(x − s)(x − t) = 0 against its expansion
        const long r = between(-6, 6), s = between(-6, 6), t = between(-6, 6);
        const Text fr = factor(r), fs = factor(s), ft = factor(t);
        p.left1 = {fr.ours + fs.ours + ft.ours, fr.sympy + "*" + fs.sympy + "*" + ft.sympy};
        p.right1 = number(0);
        p.left2 = polynomial(times(times({-r, 1}, {-s, 1}), {slip ? t + 1 : -t, 1}));
        p.right2 = number(0);
        break;
      }
      case 4: {  // (x² − r²)/(x − r) = 0 against x = −r (r itself is excluded)
        const long r = nonzero(-9, 9);
        const Text top = polynomial({-r * r, 0, 1});
        const Text bottom = polynomial({-r, 1});
        p.left1 = {"(" + top.ours + ")/(" + bottom.ours + ")", "(" + top.sympy + ")/(" + bottom.sympy + ")"};
        p.right1 = number(0);
        p.left2 = {"x", "x"};
        p.right2 = number(slip ? r : -r);
        break;
      }
      default: {  // x² + b·x + c = 0 with irrational roots, moved across
        const long b = between(-6, 6), c = between(-12, 12);
        p.left1 = polynomial({c, b, 1});
        p.right1 = number(0);
        p.left2 = polynomial({0, b, 1});
        p.right2 = number(slip ? -c + 1 : -c);
        break;
      }
    }
    pairs.push_back(std::move(p));
  }
  return pairs;
}

struct Lines {
  scalar::ScalarItem first;
  scalar::ScalarItem second;
};

std::vector<Lines> parse(const std::vector<Pair>& pairs) {
  std::vector<Lines> out;
  for (const Pair& p : pairs) {
    auto a = scalar::interpret(p.left1.ours + " = " + p.right1.ours, "s");
    auto b = scalar::interpret(p.left2.ours + " = " + p.right2.ours, "s");
    if (!a || !b) {
      std::cerr << "cannot read " << p.left1.ours << " = " << p.right1.ours << " or " << p.left2.ours << " = "
                << p.right2.ours << "\n";
      std::exit(1);
    }
    out.push_back({a->item, b->item});
  }
  return out;
}

const std::vector<Pair>& pairs() {
  static const std::vector<Pair> p = generate();
  return p;
}

const std::vector<Lines>& lines() {
  static const std::vector<Lines> l = parse(pairs());
  return l;
}

core::Result<Compared> compare_one(const Lines& l) {
  Budget budget = Budget::default_();
  return compare_lines_in(l.first, l.second, std::nullopt, Domain::Real, notation::Notation::portuguese(), budget);
}

void BM_CompareEquationLines(benchmark::State& state) {
  const auto& all = lines();
  for (auto _ : state)
    for (const Lines& l : all) benchmark::DoNotOptimize(compare_one(l));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_CompareEquationLines)->Unit(benchmark::kMillisecond);

// SymPy on the first `count` pairs.
std::optional<json::Value> run_sympy(std::size_t count) {
  json::Value input = json::Value::object();
  json::Value list = json::Value::array();
  for (std::size_t i = 0; i < count; ++i) {
    const Pair& p = pairs()[i];
    list.push_back(json::Value::array({p.left1.sympy, p.right1.sympy, p.left2.sympy, p.right2.sympy}));
  }
  input["pairs"] = std::move(list);
  return bench::run_sympy("sympy_lines.py", input);
}

// Answers false when SymPy could not measure; over the first `count` pairs.
bool compare_with_sympy(std::size_t count) {
  const std::size_t shown = std::min(count, pairs().size());
  std::cout << "Running SymPy on the same pairs (this takes a while)...\n" << std::flush;
  const auto sympy = run_sympy(shown);
  if (!sympy) return bench::sympy_failed();
  namespace shape = bench::shape;
  // A set: its members as [p, q, d], or null where SymPy's is not explicit.
  const bench::Shape set = shape::or_null(shape::list(shape::tuple({shape::text(), shape::text(), shape::text()})));
  const bench::Shape answer = shape::object({
      {"ground", shape::text()},
      {"sets", shape::cases(shown, "pair", shape::tuple({set, set}))},
      {"each", shape::cases(shown, "pair", shape::number())},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  const auto& all = lines();
  int agree = 0, disagree = 0, ours_open = 0, theirs_open = 0, errors = 0;
  std::map<std::string, int> witnesses;
  bench::Comparison answers("SymPy");
  for (std::size_t i = 0; i < shown; ++i) {
    const auto ours = compare_one(all[i]);
    const Pair& p = pairs()[i];
    const std::string item = "pair " + std::to_string(i) + " (" + p.left1.ours + " = " + p.right1.ours + "  |  " +
                             p.left2.ours + " = " + p.right2.ours + ")";
    // SymPy's two sets, each checked against its line; its verdict is drawn
    // from them here.
    std::optional<std::vector<exact::Exact>> sets[2];
    bool explicit_sets = true;
    for (int k = 0; k < 2; ++k) {
      const json::Value& written = (*sympy)["sets"][i][k];
      // SymPy explicit on every pair here: a set it leaves implicit is a
      // refusal, not a case to leave out of the ratio.
      if (written.is_null()) {
        answers.declined(item + " line " + std::to_string(k + 1), "no explicit solution set", std::nullopt);
        explicit_sets = false;
        continue;
      }
      sets[k] = bench::members_of(written);
      const std::string which = item + " line " + std::to_string(k + 1) + "'s solution set";
      if (!sets[k]) {
        answers.check(which, false, "exact members", json::write(written) + " (not p + q√d)");
        explicit_sets = false;
        continue;
      }
      const std::string fault = bench::solution_set_fault(k == 0 ? all[i].first : all[i].second, *sets[k]);
      if (!answers.check(which, fault.empty(), fault, bench::set_text(*sets[k])))
        explicit_sets = false;
    }
    if (!ours) {
      ++errors;
      std::cout << "  pair " << i << " failed: " << ours.error().debug() << "\n";
      answers.known(item, "the engine's comparison failed");
      continue;
    }
    if (std::holds_alternative<Compared::Unavailable>(*ours)) {
      ++ours_open;
      answers.known(item, "the engine gives no verdict");
      continue;
    }
    if (const auto* d = std::get_if<Compared::Differs>(&*ours)) {
      static const char* kinds[] = {"At", "Surd", "Near", "Periodic"};
      ++witnesses[kinds[d->witness->index()]];
    }
    if (!explicit_sets) {
      ++theirs_open;
      answers.known(item, "no checked solution set from SymPy");
      continue;
    }
    const bool same = std::holds_alternative<Compared::Same>(*ours);
    const bool theirs = bench::same_members(*sets[0], *sets[1]);
    if (answers.same(item, same ? "same" : "differs", theirs ? "same" : "differs"))
      ++agree;
    else
      ++disagree;
  }
  // Each pair timed alone, best of three; the pairs with our verdict and the
  // others (no verdict, or an error) apart.
  std::vector<double> ours, theirs, open_ours, open_theirs;
  for (std::size_t i = 0; i < shown; ++i) {
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(compare_one(all[i]));
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const auto verdict = compare_one(all[i]);
    const bool decided = verdict && !std::holds_alternative<Compared::Unavailable>(*verdict);
    (decided ? ours : open_ours).push_back(best);
    (decided ? theirs : open_theirs).push_back((*sympy)["each"][i].get<double>());
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  };
  std::printf("%zu pairs: %d agree, %d disagree, %d without our verdict, %d without SymPy's checked sets, %d errors\n",
              shown,
              agree, disagree, ours_open, theirs_open, errors);
  for (const auto& [kind, n] : witnesses) std::printf("  witnesses %s: %d\n", kind.c_str(), n);
  std::printf("compare two lines (%zu pairs with our verdict): engine median %.2f us; SymPy solveset (number backend %s) "
              "%.2f us, %.1fx\n",
              ours.size(), median(ours) * 1e6, (*sympy)["ground"].get<std::string>().c_str(), median(theirs) * 1e6,
              median(theirs) / median(ours));
  if (!open_ours.empty())
    std::printf("  without our verdict, apart (%zu pairs): engine median %.2f us; SymPy %.2f us, %.1fx\n",
                open_ours.size(), median(open_ours) * 1e6, median(open_theirs) * 1e6,
                median(open_theirs) / median(open_ours));
  return answers.verdict();
}

}  // namespace
}  // namespace lumaro::algebra::lines

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options& given) {
    return lumaro::algebra::lines::compare_with_sympy(
        given.models.value_or(static_cast<std::size_t>(lumaro::algebra::lines::kPairs)));
  });
}
