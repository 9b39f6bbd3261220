// Checking steps by the forms of their lines next to SymPy: 1,000 generated
// (premise, relation, conclusion) steps, each decided by `by_forms` and by
// SymPy (substitution at the point, linsolve for a system, the line solved
// for y for a graph).
//
// The steps are the ones a learner writes: a point weighed on a line ("on"),
// a line through a point ("through"), a consequence of a system of two linear
// equations with one solution ("implies"), and a line or parabola rewritten
// ("graph": y = m·x + q moved across and scaled, a factored parabola
// expanded). Every other block of each kind carries a slip. SymPy's verdict
// is never taken: it answers what its timed work made, and that is checked
// here against the engine's own reading of the lines. For "on" and
// "through", the line's value at the point, held to the engine's exactly; for
// "implies", the system's one solution, held to the engine's
// (system_solution), and the line's value there; for "graph", the two lines
// solved for y, worth so much at four exact x drawn here after SymPy answered
// the steps (bench::fresh_points, the seed printed), each (x, y) weighed by
// the engine in its line (holds_at). The verdict drawn from those checked
// products (the value zero; the two solved lines equal at four points, which
// settles it for lines of degree at most three in x) is then set beside ours
// wherever both sides decide. Each step is timed alone, best of three, and
// the medians per relation are printed with their ratio. The Google Benchmark
// case times our side alone. Lines are read before the clock runs.
// --models=N sets the first N steps alone side by side (all unless told; at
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

#include "app/foundation/operations/forms.hpp"
#include "app/foundation/versions.hpp"
#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/options.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/json/json.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::foundation::operations {
namespace {

using bench::median;

constexpr int kSteps = 1000;

struct Text {
  std::string ours;
  std::string sympy;
};

struct Step {
  std::string relation;
  Text premise_left, premise_right, conclusion_left, conclusion_right;
  // "on"/"through": the point; the premise or the conclusion is then "x = p and y = q".
  long p = 0, q = 0;
  bool point_premise = false;
  // "implies": the second equation of the system.
  Text second_left, second_right;
};

// c1·l1 + c2·l2 + c0, skipping zero terms; "0" when all are zero.
Text linear(std::vector<std::pair<long, std::string>> terms, long constant) {
  Text t;
  for (const auto& [c, letter] : terms) {
    if (c == 0) continue;
    const bool first = t.ours.empty();
    const long m = c < 0 ? -c : c;
    t.ours += first ? (c < 0 ? "-" : "") : (c < 0 ? " - " : " + ");
    t.sympy += first ? (c < 0 ? "-" : "") : (c < 0 ? " - " : " + ");
    t.ours += (m == 1 ? "" : std::to_string(m)) + letter;
    t.sympy += (m == 1 ? "" : std::to_string(m) + "*") + (letter == "x^2" ? std::string("x**2") : letter);
  }
  if (constant != 0 || t.ours.empty()) {
    const bool first = t.ours.empty();
    const long m = constant < 0 ? -constant : constant;
    const std::string sign = first ? (constant < 0 ? "-" : "") : (constant < 0 ? " - " : " + ");
    t.ours += sign + std::to_string(m);
    t.sympy += sign + std::to_string(m);
  }
  return t;
}

Text number(long n) { return {std::to_string(n), std::to_string(n)}; }

std::vector<Step> generate() {
  std::mt19937 random(20261217);
  auto between = [&random](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  auto nonzero = [&](long lo, long hi) {
    long v = 0;
    while (v == 0) v = between(lo, hi);
    return v;
  };
  std::vector<Step> steps;
  for (int i = 0; i < kSteps; ++i) {
    const bool slip = (i / 4) % 2 == 1;
    Step s;
    const long p = between(-9, 9), q = between(-9, 9);
    switch (i % 4) {
      case 0:
      case 1: {  // a·x + b·y = c at the point (p, q)
        const long a = nonzero(-9, 9), b = nonzero(-9, 9);
        s.relation = i % 4 == 0 ? "on" : "through";
        s.point_premise = s.relation == "through";
        s.p = p;
        s.q = q;
        const Text left = linear({{a, "x"}, {b, "y"}}, 0);
        const Text right = number(a * p + b * q + (slip ? 1 : 0));
        if (s.point_premise) {
          s.conclusion_left = left;
          s.conclusion_right = right;
        } else {
          s.premise_left = left;
          s.premise_right = right;
        }
        break;
      }
      case 2: {  // a system with the one solution (p, q), and one of its consequences
        long a1 = 0, b1 = 0, a2 = 0, b2 = 0;
        while (a1 * b2 - a2 * b1 == 0) a1 = nonzero(-6, 6), b1 = between(-6, 6), a2 = between(-6, 6), b2 = nonzero(-6, 6);
        s.relation = "implies";
        s.premise_left = linear({{a1, "x"}, {b1, "y"}}, 0);
        s.premise_right = number(a1 * p + b1 * q);
        s.second_left = linear({{a2, "x"}, {b2, "y"}}, 0);
        s.second_right = number(a2 * p + b2 * q);
        const long c = nonzero(-4, 4), d = between(-4, 4);
        s.conclusion_left = linear({{c, "x"}, {d, "y"}}, 0);
        s.conclusion_right = number(c * p + d * q + (slip ? 1 : 0));
        break;
      }
      default: {
        s.relation = "graph";
        if ((i / 8) % 2 == 0) {  // y = m·x + k against k·(m·x − y) = −k·c, scaled by f
          const long m = between(-6, 6), k = between(-9, 9), f = nonzero(-3, 3);
          s.premise_left = {"y", "y"};
          s.premise_right = linear({{m, "x"}}, k);
          s.conclusion_left = linear({{f * m, "x"}, {-f, "y"}}, 0);
          s.conclusion_right = number(-f * (slip ? k + 1 : k));
        } else {  // y = (x − r)(x − t) against its expansion
          const long r = between(-6, 6), t = between(-6, 6);
          const auto factor = [](long v) {
            return v == 0 ? std::string("x") : v < 0 ? "x + " + std::to_string(-v) : "x - " + std::to_string(v);
          };
          s.premise_left = {"y", "y"};
          s.premise_right = {"(" + factor(r) + ")(" + factor(t) + ")", "(" + factor(r) + ")*(" + factor(t) + ")"};
          s.conclusion_left = {"y", "y"};
          s.conclusion_right = linear({{1, "x^2"}, {-(r + t), "x"}}, r * t + (slip ? 1 : 0));
        }
        break;
      }
    }
    steps.push_back(std::move(s));
  }
  return steps;
}

std::string point_text(const Step& s) { return "x = " + std::to_string(s.p) + " ∧ y = " + std::to_string(s.q); }

std::string premise_text(const Step& s) {
  if (s.point_premise) return point_text(s);
  std::string out = s.premise_left.ours + " = " + s.premise_right.ours;
  if (s.relation == "implies") out += " ∧ " + s.second_left.ours + " = " + s.second_right.ours;
  return out;
}

std::string conclusion_text(const Step& s) {
  if (s.relation == "on") return point_text(s);
  return s.conclusion_left.ours + " = " + s.conclusion_right.ours;
}

struct Prepared {
  std::vector<Item> items;
  std::vector<Context> contexts;
  std::vector<json::Value> arguments;
};

Prepared prepare(const std::vector<Step>& steps) {
  Prepared out;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string n = std::to_string(i);
    const std::string scope = "s" + n;
    auto read = scalar::interpret(premise_text(steps[i]), scope);
    if (!read) {
      std::cerr << "cannot read " << premise_text(steps[i]) << "\n";
      std::exit(1);
    }
    Context context;
    context.id = "c" + n;
    context.notebook_id = "n";
    context.scope_id = scope;
    context.symbols = read->symbols;
    Item item;
    item.id = "v" + n;
    item.item_id = "i" + n;
    item.notebook_id = "n";
    item.scope_id = scope;
    item.meaning = scalar_meaning(*read);
    item.context_version_id = context.id;
    out.items.push_back(std::move(item));
    out.contexts.push_back(std::move(context));
    out.arguments.push_back(json::Value{{"conclusion", conclusion_text(steps[i])}, {"relation", steps[i].relation}});
  }
  return out;
}

const std::vector<Step>& steps() {
  static const std::vector<Step> s = generate();
  return s;
}

const Prepared& prepared() {
  static const Prepared p = prepare(steps());
  return p;
}

// "same" (established), "differs" (refuted), "undecided" or "error".
std::string check_one(std::size_t i) {
  json::Value result{{"outcome", "unavailable"}};
  scalar::Budget work;
  const app::Result<bool> handled = by_forms(prepared().items[i], prepared().contexts[i], prepared().arguments[i],
                                             result, notation::Notation::portuguese(), work);
  if (!handled) return "error";
  if (!*handled) return "undecided";
  return result.at("outcome") == "established" ? "same" : "differs";
}

void BM_ByForms(benchmark::State& state) {
  for (auto _ : state)
    for (std::size_t i = 0; i < steps().size(); ++i) benchmark::DoNotOptimize(check_one(i));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(steps().size()));
}
BENCHMARK(BM_ByForms)->Unit(benchmark::kMillisecond);

json::Value sympy_step(const Step& s) {
  json::Value out{{"relation", s.relation}};
  if (s.relation == "on" || s.relation == "through") {
    const Text& left = s.point_premise ? s.conclusion_left : s.premise_left;
    const Text& right = s.point_premise ? s.conclusion_right : s.premise_right;
    out["line"] = json::Value::array({left.sympy, right.sympy});
    out["point"] = json::Value::array({s.p, s.q});
  } else if (s.relation == "implies") {
    out["system"] = json::Value::array({json::Value::array({s.premise_left.sympy, s.premise_right.sympy}),
                                        json::Value::array({s.second_left.sympy, s.second_right.sympy})});
    out["line"] = json::Value::array({s.conclusion_left.sympy, s.conclusion_right.sympy});
  } else {
    out["premise"] = json::Value::array({s.premise_left.sympy, s.premise_right.sympy});
    out["line"] = json::Value::array({s.conclusion_left.sympy, s.conclusion_right.sympy});
  }
  return out;
}

// How many x a graph's two lines, solved for y by SymPy, are weighed at.
constexpr std::size_t kPoints = 4;

// A step's line read alone (untimed), for checking what SymPy made of it.
scalar::ScalarItem read_line(const std::string& text) {
  auto read = scalar::interpret(text, "s");
  if (!read) {
    std::cerr << "cannot read " << text << "\n";
    std::exit(1);
  }
  return read->item;
}

// x and y given to the letters of `line`.
algebra::lines::Values at(const scalar::ScalarItem& line, const Rational& x, const Rational& y) {
  algebra::lines::Values values;
  for (const std::string& name : algebra::lines::letters(line, line)) {
    if (name.ends_with(":x")) values.emplace(name, x);
    if (name.ends_with(":y")) values.emplace(name, y);
  }
  return values;
}

// The engine's value of the line's left less its right at (x, y).
std::optional<Rational> value_at(const scalar::ScalarItem& line, const Rational& x, const Rational& y) {
  auto budget = algebra::Budget::default_();
  const auto sides = algebra::lines::sides(line, at(line, x, y), budget);
  if (!sides || !sides->value) return std::nullopt;
  return *sides->value;
}

std::string shown(const std::optional<Rational>& value) { return value ? value->display() : "no value"; }

// SymPy's product for step `i` checked against the engine's lines: its
// verdict drawn from what passed ("same" or "differs"), or nothing where it
// made no single solution or what it made is wrong (which `answers` counts).
// A graph step's `made` holds its solved lines' values at `points`.
std::optional<std::string> checked_verdict(std::size_t i, const json::Value& made, const std::vector<bench::Point>& points,
                                           const std::string& item, bench::Comparison& answers) {
  const Step& s = steps()[i];
  if (s.relation == "on" || s.relation == "through") {
    const scalar::ScalarItem line = read_line(s.relation == "on" ? premise_text(s) : conclusion_text(s));
    const auto ours = value_at(line, Rational::from_integer(s.p), Rational::from_integer(s.q));
    const std::string theirs = made["value"].get<std::string>();
    const auto read = bench::fraction_of(theirs);
    if (!answers.check(item + " the line at the point", ours && read && *ours == *read, shown(ours), theirs))
      return std::nullopt;
    return read->is_zero() ? "same" : "differs";
  }
  if (s.relation == "implies") {
    if (made["solution"].is_null() || made["value"].is_null()) {
      // Every system here has one solution: none from SymPy is a refusal.
      answers.declined(item, "no single solution of the system", std::nullopt);
      return std::nullopt;
    }
    const scalar::ScalarItem system = read_line(premise_text(s));
    auto budget = algebra::Budget::default_();
    const auto solved = algebra::lines::system_solution(system, budget);
    const auto* one = solved ? std::get_if<algebra::lines::System::One>(&*solved) : nullptr;
    const std::string x = made["solution"][0].get<std::string>(), y = made["solution"][1].get<std::string>();
    const auto read_x = bench::fraction_of(x), read_y = bench::fraction_of(y);
    bool right = one && read_x && read_y;
    std::string ours = "no single solution";
    if (one) {
      ours.clear();
      for (const auto& [name, value] : one->values) {
        ours += (ours.empty() ? "" : ", ") + name.substr(name.rfind(':') + 1) + " = " + value.display();
        right = right && *(name.ends_with(":x") ? read_x : read_y) == value;
      }
    }
    if (!answers.check(item + " the system's solution", right, ours, "x = " + x + ", y = " + y)) return std::nullopt;
    const auto there = value_at(read_line(conclusion_text(s)), *read_x, *read_y);
    const std::string theirs = made["value"].get<std::string>();
    const auto read = bench::fraction_of(theirs);
    if (!answers.check(item + " the line at the solution", there && read && *there == *read, shown(there), theirs))
      return std::nullopt;
    return read->is_zero() ? "same" : "differs";
  }
  if (made["values"].is_null()) {
    // Every line here has one solution for y: none from SymPy is a refusal.
    answers.declined(item, "no single solution for y", std::nullopt);
    return std::nullopt;
  }
  const scalar::ScalarItem lines[2] = {read_line(premise_text(s)), read_line(conclusion_text(s))};
  bool right = true, equal = true;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const Rational& x = points[k].exact;
    std::optional<Rational> ys[2];
    for (int j = 0; j < 2; ++j) {
      const std::string theirs = made["values"][j][k].get<std::string>();
      ys[j] = bench::fraction_of(theirs);
      auto budget = algebra::Budget::default_();
      const auto holds = ys[j] ? algebra::lines::holds_at(lines[j], at(lines[j], x, *ys[j]), budget)
                               : core::Result<bool>(false);
      right = answers.check(item + (j == 0 ? " the premise" : " the conclusion") + " solved for y, at x = " + points[k].text,
                            holds && *holds, "not on the line", "y = " + theirs) && right;
    }
    equal = equal && ys[0] && ys[1] && *ys[0] == *ys[1];
  }
  if (!right) return std::nullopt;
  return equal ? "same" : "differs";
}

// Answers false when SymPy could not measure; over the first `count` steps.
bool compare_with_sympy(std::size_t count) {
  const std::size_t shown = std::min(count, steps().size());
  std::cout << "Running SymPy on the same steps...\n" << std::flush;
  json::Value list = json::Value::array();
  for (std::size_t i = 0; i < shown; ++i) list.push_back(sympy_step(steps()[i]));
  bench::SympySession session("sympy_forms.py", "--interleaved");
  const auto sympy = session.ask(json::Value{{"steps", std::move(list)}});
  if (!sympy) return bench::sympy_failed();
  namespace shape = bench::shape;
  const bench::Shape answer = shape::object({
      {"products", shape::cases(shown, "step", shape::any())},
      {"each", shape::cases(shown, "step", shape::number())},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  // Each step's product, of its relation's shape.
  const bench::Shape value_product = shape::object({{"value", shape::text()}});
  const bench::Shape solution_product = shape::object(
      {{"solution", shape::or_null(shape::tuple({shape::text(), shape::text()}))}, {"value", shape::or_null(shape::text())}});
  const bench::Shape graph_product = shape::object({{"solved", shape::boolean()}});
  // The graphs' solved lines weighed at points drawn now that SymPy has made
  // them.
  const std::vector<bench::Point> points = bench::fresh_points(kPoints);
  std::vector<std::string> at_x;
  for (const bench::Point& point : points) at_x.push_back("at x = " + point.text);
  const auto weighed = session.ask(json::Value{{"points", bench::point_texts(points)}});
  if (!weighed) return bench::sympy_failed();
  const bench::Shape solved_values =
      shape::or_null(shape::tuple({shape::cases(at_x, shape::text()), shape::cases(at_x, shape::text())}));
  if (!bench::answer_fits("SymPy", *weighed, shape::object({{"values", shape::cases(shown, "step", solved_values)}})))
    return false;
  struct Row {
    int agree = 0, disagree = 0, ours_open = 0, theirs_open = 0, errors = 0;
    std::vector<double> ours, theirs;
  };
  std::map<std::string, Row> rows;
  bench::Comparison answers("SymPy");
  for (std::size_t i = 0; i < shown; ++i) {
    Row& row = rows[steps()[i].relation];
    const std::string mine = check_one(i);
    const std::string& relation = steps()[i].relation;
    const json::Value& made = (*sympy)["products"][i];
    if (!bench::answer_fits("SymPy", made,
                            relation == "implies" ? solution_product : relation == "graph" ? graph_product : value_product,
                            "step " + std::to_string(i)))
      return false;
    const std::string item = "step " + std::to_string(i) + " (" + premise_text(steps()[i]) + "  |" +
                             steps()[i].relation + "|  " + conclusion_text(steps()[i]) + ")";
    // A graph step's product is its solved lines' values at the points,
    // there when it said it solved them.
    json::Value product = made;
    bool whole = true;
    if (relation == "graph") {
      const bool solved = made["solved"].get<bool>();
      const json::Value& values = (*weighed)["values"][i];
      whole = answers.check(item + " its lines solved for y", solved != values.is_null(),
                            solved ? "values where it solved them" : "no values where it solved nothing",
                            std::string(solved ? "solved, " : "not solved, ") + json::write(values));
      product = json::Value{{"values", values}};
    }
    // SymPy's product checked whatever our verdict, its verdict drawn here.
    const std::optional<std::string> other =
        whole ? checked_verdict(i, product, points, item, answers) : std::optional<std::string>();
    if (mine == "error") ++row.errors, answers.known(item, "the engine's check failed");
    if (mine == "undecided") ++row.ours_open, answers.known(item, "the engine gives no verdict");
    if (mine == "same" || mine == "differs") {
      if (!other) {
        ++row.theirs_open;
      } else if (answers.same(item, mine, *other)) {
        ++row.agree;
      } else {
        ++row.disagree;
      }
    }
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(check_one(i));
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    row.ours.push_back(best);
    row.theirs.push_back((*sympy)["each"][i].get<double>());
  }
  for (const auto& [relation, row] : rows)
    std::printf("by_forms %-8s %3zu steps: %d agree, %d disagree, %d without our verdict, %d without SymPy's checked product, "
                "%d errors; engine median %.2f us, SymPy %.2f us (%.1fx)\n",
                relation.c_str(), row.ours.size(), row.agree, row.disagree, row.ours_open, row.theirs_open,
                row.errors, median(row.ours) * 1e6, median(row.theirs) * 1e6,
                median(row.theirs) / median(row.ours));
  return answers.verdict();
}

}  // namespace
}  // namespace lumaro::foundation::operations

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options& given) {
    return lumaro::foundation::operations::compare_with_sympy(
        given.models.value_or(static_cast<std::size_t>(lumaro::foundation::operations::kSteps)));
  });
}
