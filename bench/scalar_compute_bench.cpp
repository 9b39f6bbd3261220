// Scalar item computation: 1,000 generated school items (equations with whole,
// fractional and surd roots, linear equations on both sides, expressions at
// an argument, function definitions, an equation with a given parameter)
// computed into their results, each equation's solutions verified.
//
// The calculus next to SymPy: first derivatives of 1,000 generated school
// expressions (polynomials, powers of binomials, quotients, products with sen,
// cos, exp and ln, square roots), and 1,000 derivative claims checked line by
// line as the claim-reading marker checks them.
//
// SymPy runs once, in a subprocess (/usr/bin/python3 with Debian's
// python3-sympy and python3-gmpy2), on the same expressions written in its
// syntax: it times sympy.diff alone and expand(diff(e, x)) (a derivative
// brought to a sum of terms, as ours is), keeps its derivatives, and then
// answers what each is worth at three points drawn here after it made them
// (bench::fresh_points, the seed printed), so that a derivative right only at
// some fixed points is seen. The comparison is made here, not by SymPy (which
// is never shown our derivatives): our derivative's value at each point,
// worked out on this side, must be SymPy's (both undefined, or equal to 1e-9
// relative). Each case is timed alone: ours by
// the best of three (the engine keeps nothing between calls), SymPy's by its
// first call on the expression, as a learner's single question is, since
// SymPy caches its answers by their arguments and answers a repeated call
// from the cache. The medians over the cases the engine answers are printed
// with the ratios, and refused cases apart. The Google Benchmark
// cases time our side alone, one whole set of 1,000 per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <iostream>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <random>
#include <string>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/calculus/calculus.hpp"
#include "core/json/json.hpp"
#include "core/compute/compute.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::calculus {
namespace {

using algebra::Budget;

constexpr int kCases = 1000;
const std::string kX = "s:x";

Expr n(long v) { return number(v); }
Expr x() { return Expr::Symbol{kX}; }
Expr pow(Expr base, int e) { return Expr::IntegerPower{std::move(base), e}; }
Expr mul(std::vector<Expr> f) { return Expr::Multiply{std::move(f)}; }
Expr add(std::vector<Expr> t) { return Expr::Add{std::move(t)}; }

// Eight families in turn, with small random whole coefficients.
std::vector<Expr> generate() {
  std::mt19937 random(20261217);
  auto between = [&random](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  auto linear = [&] { return add({mul({n(between(1, 9)), x()}), n(between(1, 9))}); };
  std::vector<Expr> out;
  for (int i = 0; i < kCases; ++i) {
    switch (i % 8) {
      case 0: {
        std::vector<Expr> terms;
        const long degree = between(2, 6);
        for (long k = degree; k >= 1; --k) terms.push_back(mul({n(between(1, 9)), pow(x(), static_cast<int>(k))}));
        terms.push_back(Expr::Negate{n(between(1, 9))});
        out.push_back(add(std::move(terms)));
        break;
      }
      case 1: out.push_back(pow(linear(), static_cast<int>(between(2, 6)))); break;
      case 2: out.push_back(Expr::Divide{linear(), add({pow(x(), 2), n(between(1, 9))})}); break;
      case 3:
        out.push_back(mul({pow(x(), static_cast<int>(between(1, 4))), real("sen", mul({n(between(1, 5)), x()}))}));
        break;
      case 4: out.push_back(mul({real("exp", mul({n(between(1, 5)), x()})), linear()})); break;
      case 5: out.push_back(real("ln", add({pow(x(), 2), n(between(1, 9))}))); break;
      case 6: out.push_back(Expr::Root{linear()}); break;
      default:
        out.push_back(add({pow(real("cos", x()), 2), mul({x(), real("sen", x())}), Expr::Divide{n(1), linear()}}));
        break;
    }
  }
  return out;
}

const std::vector<Expr>& expressions() {
  static const std::vector<Expr> e = generate();
  return e;
}

// SymPy's syntax, fully bracketed.
void sympy_text(const Expr& e, std::string& out) {
  auto list = [&out](const std::vector<Expr>& items, const char* op) {
    out += '(';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i != 0) out += op;
      sympy_text(items[i], out);
    }
    out += ')';
  };
  std::visit(
      [&](const auto& node) {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Rational>) {
          out += "(Rational(" + node.value.numerator() + "," + node.value.denominator() + "))";
        } else if constexpr (std::is_same_v<T, Expr::Symbol>) {
          out += std::string(algebra::name(node.id));
        } else if constexpr (std::is_same_v<T, Expr::Negate>) {
          out += "(-";
          sympy_text(*node.value, out);
          out += ')';
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          list(node.terms, "+");
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          list(node.factors, "*");
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          out += '(';
          sympy_text(*node.numerator, out);
          out += ")/(";
          sympy_text(*node.denominator, out);
          out += ')';
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          out += '(';
          sympy_text(*node.base, out);
          out += ")**(" + std::to_string(node.exponent) + ")";
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          out += '(';
          sympy_text(*node.base, out);
          out += ")**(";
          sympy_text(*node.exponent, out);
          out += ')';
        } else if constexpr (std::is_same_v<T, Expr::Root>) {
          out += "sqrt(";
          sympy_text(*node.radicand, out);
          out += ')';
        } else if constexpr (std::is_same_v<T, Expr::Real>) {
          const std::string& f = node.function;
          out += f == "sen" ? "sin" : f == "tg" ? "tan" : f == "ln" ? "log" : f;
          out += '(';
          sympy_text(*node.argument, out);
          out += ')';
        } else {
          out += "nan";  // not generated, and the rules make none of the others
        }
      },
      static_cast<const Expr::Base&>(e));
}

std::string sympy_text(const Expr& e) {
  std::string out;
  sympy_text(e, out);
  return out;
}

std::optional<Expr> first_derivative(const Expr& e) {
  Budget budget = Budget::default_();
  auto d = derivative(e, kX, 1, budget);
  if (!d) return std::nullopt;
  return std::move(*d);
}

// A claim line after its definition: y = f, then y' = its derivative, every
// eighth claim wrong by a lost chain factor or a kept exponent.
struct Claim {
  Definitions definitions;
  ScalarItem line;
};

std::vector<Claim> claims() {
  std::vector<Claim> out;
  std::mt19937 random(7);
  auto between = [&random](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  for (int i = 0; i < kCases; ++i) {
    const long a = between(1, 9), b = between(1, 9), k = between(2, 5);
    std::string function, claim;
    switch (i % 4) {
      case 0:
        function = "y = " + std::to_string(a) + "x^" + std::to_string(k) + " + " + std::to_string(b) + "x";
        claim = "y' = " + std::to_string(a * k) + "x^" + std::to_string(k - 1) + " + " + std::to_string(b);
        break;
      case 1:
        function = "y = (" + std::to_string(a) + "x + " + std::to_string(b) + ")^" + std::to_string(k);
        claim = "y' = " + std::to_string(k) + "(" + std::to_string(a) + "x + " + std::to_string(b) + ")^" +
                std::to_string(k - 1);  // the chain factor lost unless a = 1
        break;
      case 2:
        function = "f(x) = x^" + std::to_string(k);
        claim = "f'(t) = " + std::to_string(k) + "t^" + std::to_string(k);  // the exponent kept
        break;
      default:
        function = "y = sen(" + std::to_string(a) + "x)";
        claim = "y' = " + std::to_string(a) + "cos(" + std::to_string(a) + "x)";
        break;
    }
    Claim c;
    c.definitions.learn(scalar::interpret(function, "s").value().item);
    c.line = scalar::interpret(claim, "s").value().item;
    out.push_back(std::move(c));
  }
  return out;
}

void BM_FirstDerivatives(benchmark::State& state) {
  for (auto _ : state)
    for (const Expr& e : expressions()) benchmark::DoNotOptimize(first_derivative(e));
  state.SetItemsProcessed(state.iterations() * kCases);
}
BENCHMARK(BM_FirstDerivatives)->Unit(benchmark::kMillisecond);

void BM_DerivativeClaims(benchmark::State& state) {
  const std::vector<Claim> lines = claims();
  for (auto _ : state) {
    for (const Claim& c : lines) {
      Budget budget = Budget::default_();
      benchmark::DoNotOptimize(derived(c.line, c.definitions, budget));
    }
  }
  state.SetItemsProcessed(state.iterations() * kCases);
}
BENCHMARK(BM_DerivativeClaims)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro::calculus

namespace lumaro::scalar {
namespace {

struct SchoolItem {
  ScalarItem item;
  GivenValues given;
  std::optional<Rational> argument;
};

Rational whole(long v) { return Rational::make(std::to_string(v), "1").value(); }

std::vector<SchoolItem> school_items() {
  std::mt19937 random(20261217);
  auto between = [&random](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  auto signed_text = [](long v) { return v < 0 ? " - " + std::to_string(-v) : " + " + std::to_string(v); };
  std::vector<SchoolItem> out;
  for (int i = 0; i < 1000; ++i) {
    std::string line;
    SchoolItem item{};
    switch (i % 7) {
      case 0: {  // a(x − r)(x − s) = 0 expanded: whole roots
        const long a = between(1, 4), r = between(-9, 9), t = between(-9, 9);
        line = std::to_string(a) + "x^2" + signed_text(-a * (r + t)) + "x" + signed_text(a * r * t) + " = 0";
        break;
      }
      case 1: {  // (px − q)(x − r) = 0: a fractional root
        const long p = between(2, 5), q = between(1, 9), r = between(-9, 9);
        line = std::to_string(p) + "x^2" + signed_text(-(p * r + q)) + "x" + signed_text(q * r) + " = 0";
        break;
      }
      case 2:  // x² = n: surd roots unless n is a square
        line = "x^2 = " + std::to_string(between(2, 50));
        break;
      case 3:  // linear on both sides
        line = std::to_string(between(2, 9)) + "x" + signed_text(between(-9, 9)) + " = " +
               std::to_string(between(10, 19)) + "x" + signed_text(between(-9, 9));
        break;
      case 4:  // an expression at an argument
        line = "(x" + signed_text(between(-9, 9)) + ")^2" + signed_text(between(-20, 20));
        item.argument = whole(between(-5, 5));
        break;
      case 5:  // a definition
        line = "f(x) = x^2" + signed_text(between(-9, 9)) + "x" + signed_text(between(-9, 9));
        break;
      default:  // a·x² = b with a given
        line = "a*x^2 = " + std::to_string(between(1, 100));
        item.given.emplace("s:a", whole(between(1, 4)));
        break;
    }
    auto reading = interpret(line, "s");
    if (!reading) {
      std::cerr << "cannot read the generated item " << line << ": " << reading.error().message << "\n";
      std::abort();
    }
    item.item = std::move(reading->item);
    out.push_back(std::move(item));
  }
  return out;
}

void BM_ScalarItems(benchmark::State& state) {
  const std::vector<SchoolItem> items = school_items();
  for (const SchoolItem& s : items) {
    Budget budget;
    if (!compute_with_budget(s.item, "s:x", s.given, Domain::Real, s.argument, budget)) {
      state.SkipWithError("a generated item was refused");
      return;
    }
  }
  for (auto _ : state) {
    for (const SchoolItem& s : items) {
      Budget budget;
      benchmark::DoNotOptimize(compute_with_budget(s.item, "s:x", s.given, Domain::Real, s.argument, budget));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items.size()));
}
BENCHMARK(BM_ScalarItems)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro::scalar

namespace lumaro::calculus {
namespace {

// How many points both derivatives are held to each other at.
constexpr std::size_t kPoints = 3;

// What an expression of the generated families is worth at x, in doubles;
// NaN where it is undefined there (a logarithm or root of a negative, a
// division by zero) or holds a node the families never make.
double value_at(const Expr& e, double x) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return std::visit(
      [&](const auto& node) -> double {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Rational>) {
          return node.value.approximate();
        } else if constexpr (std::is_same_v<T, Expr::Symbol>) {
          return node.id == kX ? x : nan;
        } else if constexpr (std::is_same_v<T, Expr::Negate>) {
          return -value_at(*node.value, x);
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          double sum = 0;
          for (const Expr& t : node.terms) sum += value_at(t, x);
          return sum;
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          double product = 1;
          for (const Expr& f : node.factors) product *= value_at(f, x);
          return product;
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          const double below = value_at(*node.denominator, x);
          return below == 0 ? nan : value_at(*node.numerator, x) / below;
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          const double base = value_at(*node.base, x);
          return base == 0 && node.exponent < 0 ? nan : std::pow(base, node.exponent);
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          return std::pow(value_at(*node.base, x), value_at(*node.exponent, x));
        } else if constexpr (std::is_same_v<T, Expr::Root>) {
          const double radicand = value_at(*node.radicand, x);
          return radicand < 0 ? nan : std::sqrt(radicand);
        } else if constexpr (std::is_same_v<T, Expr::Real>) {
          const double a = value_at(*node.argument, x);
          const std::string& f = node.function;
          if (f == "sen" || f == "sin") return std::sin(a);
          if (f == "cos") return std::cos(a);
          if (f == "tg" || f == "tan") return std::tan(a);
          if (f == "exp") return std::exp(a);
          if (f == "ln" || f == "log") return a > 0 ? std::log(a) : nan;
          return nan;
        } else {
          return nan;
        }
      },
      static_cast<const Expr::Base&>(e));
}

// Answers false when SymPy could not measure.
bool compare_with_sympy() {
  json::Value input = json::Value::object();
  input["cases"] = json::Value::array();
  int refused = 0;
  std::vector<std::optional<Expr>> derivatives;
  for (const Expr& e : expressions()) {
    derivatives.push_back(first_derivative(e));
    if (!derivatives.back()) ++refused;
    input["cases"].push_back(sympy_text(e));
  }
  std::cout << "Running SymPy on the same expressions (this takes a while)...\n" << std::flush;
  bench::SympySession session("sympy_derivatives.py", "--interleaved");
  const auto sympy = session.ask(input);
  if (!sympy) return bench::sympy_failed();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < expressions().size(); ++i)
    names.push_back("expression " + std::to_string(i) + " (" + input["cases"][i].get<std::string>() + ")");
  namespace shape = bench::shape;
  const bench::Shape answer = shape::object({
      {"ground", shape::text()},
      {"diff", shape::cases(names, shape::number())},
      {"expand", shape::cases(names, shape::number())},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  // The points, drawn now that SymPy has made its derivatives.
  const std::vector<bench::Point> points = bench::fresh_points(kPoints);
  std::vector<std::string> at;
  for (const bench::Point& point : points) at.push_back("at x = " + point.text);
  const auto weighed = session.ask(json::Value{{"points", bench::point_texts(points)}});
  if (!weighed) return bench::sympy_failed();
  if (!bench::answer_fits("SymPy", *weighed,
                          shape::object({{"values", shape::cases(names, shape::cases(at, shape::or_null(shape::number())))}})))
    return false;
  int agree = 0;
  const json::Value& values = (*weighed)["values"];
  bench::Comparison compared("SymPy");
  std::vector<double> ours, diff, expand, refused_ours, refused_diff, refused_expand;
  for (std::size_t i = 0; i < expressions().size(); ++i) {
    const Expr& e = expressions()[i];
    const bool answered = first_derivative(e).has_value();
    double mine = 1e300;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(first_derivative(e));
      mine = std::min(mine, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    (answered ? ours : refused_ours).push_back(mine);
    (answered ? diff : refused_diff).push_back((*sympy)["diff"][i].get<double>());
    (answered ? expand : refused_expand).push_back((*sympy)["expand"][i].get<double>());
    const std::string& item = names[i];
    if (!answered) {
      compared.known(item, "refused by the engine");
      continue;
    }
    // Both derivatives at each point: undefined on both sides, or one value.
    bool all = true;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const double ours_there = value_at(*derivatives[i], points[k].value);
      const json::Value& theirs_there = values[i][k];
      const bool agree_there = std::isfinite(ours_there)
                                   ? theirs_there.is_number() && bench::close_enough(ours_there, theirs_there.get<double>())
                                   : theirs_there.is_null();
      all = compared.check(item + " " + at[k], agree_there,
                           "d/dx = " + sympy_text(*derivatives[i]) + " = " +
                               (std::isfinite(ours_there) ? json::write(json::Value(ours_there)) : std::string("undefined")),
                           "SymPy's diff = " + json::write(theirs_there)) &&
            all;
    }
    if (all) ++agree;
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  };
  std::printf("first derivatives: %d of %d agree with SymPy (number backend %s); %d refused by the engine\n", agree,
              kCases, (*sympy)["ground"].get<std::string>().c_str(), refused);
  auto line = [&](const char* what, const std::vector<double>& e, const std::vector<double>& d,
                  const std::vector<double>& x) {
    if (e.empty()) return;
    const double m = median(e);
    std::printf("%s (%zu cases): engine median %.2f us; SymPy diff %.2f us, %.1fx; SymPy expand(diff) %.2f us, %.1fx\n",
                what, e.size(), m * 1e6, median(d) * 1e6, median(d) / m, median(x) * 1e6, median(x) / m);
  };
  line("first derivative", ours, diff, expand);
  line("  refused cases apart", refused_ours, refused_diff, refused_expand);
  return compared.verdict();
}

}  // namespace
}  // namespace lumaro::calculus

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1,
                            [](const lumaro::bench::Options&) { return lumaro::calculus::compare_with_sympy(); });
}
