// Exact function analyses and level-root lists per second in the function
// engine, on one core, beside SymPy on the same functions.
//
// Sixteen school functions (affine, quadratic, square root, exponential,
// power, logarithm, absolute value, sine, cosine and tangent with outer and
// inner factors), each declared on a domain, with a level and a finite
// window. The engine's analysis (totality, range, codomain inclusion and
// injectivity, with the sample refutations) is set against SymPy's
// function_range on the same domain, which finds the range alone; the
// engine's level roots against SymPy's solveset of f(x) = c on the domain
// within the window. Functions and sets are built once on both sides. Each
// case is timed cold on both sides (SymPy's cache cleared before each call),
// and the figure is the median of the per-case ratios. The goal is at least
// 100 times SymPy's rate on each. --models=N sets the first N functions
// alone side by side (all unless told).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/options.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/functions/latex.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/parser.hpp"
#include "core/functions/properties.hpp"

namespace lumaro {
namespace {

using functions::FunctionSpec;
using functions::domain::RealDomain;
using functions::expression::Expr;

struct Case {
  std::string body;  // read by both sides ("^" is a power)
  std::string domain;
  std::string level;
  std::string window;
};

const std::vector<Case>& corpus() {
  static const std::vector<Case> cases = {
      {"2*x+1", "[-1,1]", "2", "[-10,10]"},
      {"x^2-4*x+1", "R", "1", "[-10,10]"},
      {"-(x-1)^2+2", "[0,3]", "1", "[-10,10]"},
      {"x^2", "[-2,2]", "1", "[-2,2]"},
      {"sqrt(x-1)+3", "[1,inf)", "5", "[0,20]"},
      {"3*exp(2*x)-1", "R", "2", "[-10,10]"},
      {"2^x", "[-2,3]", "4", "[-10,10]"},
      {"(1/2)^x", "[0,inf)", "1/4", "[0,10]"},
      {"log(x-1)+2", "(1,inf)", "2", "[0,30]"},
      {"abs(x-1)-2", "R", "1", "[-10,10]"},
      {"sin(x)", "R", "1/2", "[-2*pi,2*pi]"},
      {"3*sin(2*x)+1", "R", "5/2", "[-pi,pi]"},
      {"2*cos(x/2)-1", "[0,2*pi]", "0", "[0,2*pi]"},
      {"cos(x-pi/3)", "[0,pi]", "1/2", "[-2*pi,2*pi]"},
      {"-2*sin(x)+1", "[-pi/2,pi/2]", "0", "[-2,2]"},
      {"tan(x)", "(-pi/2,pi/2)", "1", "[-1,1]"},
  };
  return cases;
}

struct Built {
  FunctionSpec function;
  Expr level;
  RealDomain window;
};

RealDomain domain_of(const std::string& text) {
  algebra::Budget budget = algebra::Budget::default_();
  auto got = RealDomain::parse(text, budget);
  return got ? std::move(*got) : RealDomain{};
}

std::vector<Built> built(const std::vector<Case>& cases) {
  std::vector<Built> out;
  for (const Case& c : cases) {
    FunctionSpec f;
    f.name = "f";
    f.argument = "x";
    f.body = functions::parser::parse(c.body).value_or(Expr::symbol("unread"));
    f.domain = domain_of(c.domain);
    f.codomain = RealDomain::all();
    out.push_back(Built{std::move(f), functions::parser::parse(c.level).value_or(Expr::symbol("unread")),
                        domain_of(c.window)});
  }
  return out;
}

std::size_t analyse_all(const std::vector<Built>& functions) {
  for (const Built& b : functions) {
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(functions::properties::analyse(b.function, {}, budget));
  }
  return functions.size();
}

std::size_t roots_all(const std::vector<Built>& functions) {
  for (const Built& b : functions) {
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(functions::properties::level_roots(b.function, {}, b.level, b.window, budget));
  }
  return functions.size();
}

void BM_AnalyseExactly(benchmark::State& state) {
  const auto functions = built(corpus());
  for (auto _ : state) analyse_all(functions);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(functions.size()));
}
BENCHMARK(BM_AnalyseExactly)->Unit(benchmark::kMicrosecond);

void BM_LevelRootsExactly(benchmark::State& state) {
  const auto functions = built(corpus());
  for (auto _ : state) roots_all(functions);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(functions.size()));
}
BENCHMARK(BM_LevelRootsExactly)->Unit(benchmark::kMicrosecond);

// A closed expression's value in doubles; NaN when it does not evaluate.
double value_of(const Expr& e) {
  std::uint64_t visits = 0;
  const auto d = functions::expression::numerical::evaluate(e, functions::expression::numerical::no_inputs(), visits);
  return d ? *d : std::nan("");
}

// The engine's level roots as doubles, in ascending order.
std::vector<double> root_values(const json::Value& answer) {
  std::vector<double> out;
  for (const json::Value& v : answer["values"]) {
    const auto e = json::from_value<Expr>(v);
    out.push_back(e ? value_of(*e) : std::nan(""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string roots_text(const std::vector<double>& values) {
  std::string out = "[";
  for (const double d : values) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%.6g", out.size() > 1 ? ", " : "", d);
    out += buffer;
  }
  return out + "]";
}

// A range in the one form both sides are compared in (the peer script writes
// SymPy's the same way): its intervals as [lower, upper, lower closed, upper
// closed], the ends as doubles, null for an infinite one.
json::Value pieces_of(const RealDomain& range) {
  if (!range.excluded_points.empty() || !range.periodic_exclusions.empty()) return "with exclusions: " + range.latex();
  json::Value out = json::Value::array();
  for (const functions::domain::Interval& i : range.intervals)
    out.push_back(json::Value::array({i.lower ? json::Value(value_of(**i.lower)) : json::Value(),
                                      i.upper ? json::Value(value_of(**i.upper)) : json::Value(), i.lower_closed,
                                      i.upper_closed}));
  return out;
}

bool same_end(const json::Value& a, const json::Value& b) {
  if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
  return a.is_number() && b.is_number() && bench::close_enough(a.get<double>(), b.get<double>());
}

bool same_pieces(const json::Value& ours, const json::Value& theirs) {
  if (!ours.is_array() || !theirs.is_array() || ours.size() != theirs.size()) return false;
  for (std::size_t k = 0; k < ours.size(); ++k) {
    const json::Value &a = ours[k], &b = theirs[k];
    if (!b.is_array() || b.size() != 4 || !same_end(a[0], b[0]) || !same_end(a[1], b[1]) || a[2] != b[2] ||
        a[3] != b[3])
      return false;
  }
  return true;
}

bool same_roots(const std::vector<double>& ours, const json::Value& theirs) {
  if (!theirs.is_array() || theirs.size() != ours.size()) return false;
  for (std::size_t k = 0; k < ours.size(); ++k)
    if (!theirs[k].is_number() || !bench::close_enough(ours[k], theirs[k].get<double>())) return false;
  return true;
}

// Answers false when either side could not measure; over the first `count`
// functions of the corpus.
bool compare_with_sympy(std::size_t count) {
  const auto shown = static_cast<std::ptrdiff_t>(std::min(count, corpus().size()));
  const std::vector<Case> cases(corpus().begin(), corpus().begin() + shown);
  const auto functions = built(cases);
  // Every function must be analysed and solved, or the rates mean nothing.
  for (std::size_t i = 0; i < functions.size(); ++i) {
    algebra::Budget budget = algebra::Budget::default_();
    const auto a = functions::properties::analyse(functions[i].function, {}, budget);
    algebra::Budget second = algebra::Budget::default_();
    const auto r = functions::properties::level_roots(functions[i].function, {}, functions[i].level,
                                                      functions[i].window, second);
    if (!a || !a->range || !r) {
      std::printf("not settled: %s\n", cases[i].body.c_str());
      return false;
    }
  }
  json::Value list = json::Value::array();
  for (const Case& c : cases)
    list.push_back(json::Value{{"body", c.body}, {"domain", c.domain}, {"level", c.level}, {"window", c.window}});
  const auto sympy = bench::run_sympy("sympy_function_analysis.py", json::Value{{"functions", list}, {"rounds", 3}});
  if (!sympy) return bench::sympy_failed();
  std::vector<std::string> bodies;
  for (const Case& c : cases) bodies.push_back(c.body);
  namespace shape = bench::shape;
  const bench::Shape end = shape::or_null(shape::number());
  const bench::Shape answer = shape::object({
      {"ground", shape::text()},
      {"range_times", shape::cases(bodies, shape::number())},
      {"roots_times", shape::cases(bodies, shape::number())},
      {"ranges", shape::cases(bodies, shape::text())},
      {"range_pieces",
       shape::cases(bodies, shape::either(shape::text(), shape::list(shape::tuple(
                                                             {end, end, shape::boolean(), shape::boolean()}))))},
      {"roots", shape::cases(bodies, shape::either(shape::text(), shape::list(shape::number())))},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  // Each case cold on both sides, the median of three calls; the figure is the
  // median of the per-case ratios, so that one slow case (SymPy's solveset on
  // a shifted cosine takes seconds) does not decide it.
  const auto cold = [](auto work) {
    std::vector<double> times;
    for (int r = 0; r < 3; ++r) {
      algebra::Budget budget = algebra::Budget::default_();
      const auto start = std::chrono::steady_clock::now();
      work(budget);
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return bench::median(std::move(times));
  };
  std::vector<double> range_ratios, roots_ratios;
  std::printf("%-16s %12s %12s %8s %12s %12s %8s\n", "function", "engine us", "SymPy us", "range", "engine us",
              "SymPy us", "roots");
  for (std::size_t i = 0; i < functions.size(); ++i) {
    const Built& b = functions[i];
    const double analysed = cold([&](algebra::Budget& budget) {
      benchmark::DoNotOptimize(functions::properties::analyse(b.function, {}, budget));
    });
    const double solved = cold([&](algebra::Budget& budget) {
      benchmark::DoNotOptimize(functions::properties::level_roots(b.function, {}, b.level, b.window, budget));
    });
    const double their_range = (*sympy)["range_times"][i].get<double>();
    const double their_roots = (*sympy)["roots_times"][i].get<double>();
    range_ratios.push_back(their_range / analysed);
    roots_ratios.push_back(their_roots / solved);
    std::printf("%-16s %12.1f %12.0f %7.0fx %12.1f %12.0f %7.0fx\n", cases[i].body.c_str(), analysed * 1e6,
                their_range * 1e6, range_ratios.back(), solved * 1e6, their_roots * 1e6, roots_ratios.back());
  }
  std::printf("analyses beside SymPy function_range (number backend %s): median of per-case ratios %.0fx\n",
              (*sympy)["ground"].get<std::string>().c_str(), bench::median(range_ratios));
  std::printf("level-root lists beside SymPy solveset: median of per-case ratios %.0fx\n",
              bench::median(roots_ratios));
  std::printf("%-16s %-34s %-28s %-30s %s\n", "function", "engine range", "SymPy range", "engine roots",
              "SymPy roots");
  bench::Comparison answers("SymPy");
  for (std::size_t i = 0; i < functions.size(); ++i) {
    algebra::Budget budget = algebra::Budget::default_();
    const auto a = functions::properties::analyse(functions[i].function, {}, budget);
    algebra::Budget second = algebra::Budget::default_();
    const auto r = functions::properties::level_roots(functions[i].function, {}, functions[i].level,
                                                      functions[i].window, second);
    const std::vector<double> roots = root_values(*r);
    const json::Value& their_roots = (*sympy)["roots"][i];
    std::printf("%-16s %-34s %-28s %-30s %s\n", cases[i].body.c_str(), a->range->latex().c_str(),
                (*sympy)["ranges"][i].get<std::string>().c_str(), roots_text(roots).c_str(),
                json::write(their_roots).c_str());
    const std::string& body = cases[i].body;
    const json::Value ours = pieces_of(*a->range);
    const json::Value& theirs = (*sympy)["range_pieces"][i];
    if (theirs.is_string())
      answers.known(body + " range", "SymPy's function_range answered " + theirs.get<std::string>() +
                                         ", not a union of intervals");
    else
      answers.check(body + " range", same_pieces(ours, theirs), json::write(ours), json::write(theirs));
    if (their_roots.is_string())
      answers.known(body + " roots", "SymPy's solveset answered " + their_roots.get<std::string>() + ", not a list");
    else
      answers.check(body + " roots", same_roots(roots, their_roots), roots_text(roots), json::write(their_roots));
  }
  return answers.verdict();
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options& given) {
    return lumaro::compare_with_sympy(given.models.value_or(lumaro::corpus().size()));
  });
}
