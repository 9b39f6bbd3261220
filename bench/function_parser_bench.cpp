// Function texts parsed per second by the function notation parser, on one
// core, beside SymPy's parse_expr on the same texts (its standard
// transformations with "^" as a power and implicit multiplication, the nearest
// to a learner's notation).
//
// The corpus is what a learner types for school functions: polynomials,
// rational functions, roots, the trigonometric, exponential and logarithmic
// functions, absolute values, in plain notation both parsers read. Each text
// is parsed whole: rewriting, tokens, the tree and its validation. The goal is
// at least 100,000 texts a second, and at least 100 times SymPy's rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/failures/math_error.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/parser.hpp"

namespace lumaro {
namespace {

const std::vector<std::string>& texts() {
  static const std::vector<std::string> corpus = {
      "2*sin(x - pi/3) + 1",
      "sqrt(x - 2)",
      "x^2 - 5*x + 6",
      "3*x^3 - 2*x^2 + x - 7",
      "(x + 1)/(x - 1)",
      "1/(x^2 + 1)",
      "abs(x - 3) + 2",
      "exp(-x^2/2)",
      "ln(x + 1)",
      "cos(2*x) - sin(x)^2",
      "tan(x/2)",
      "2^x - 1",
      "sqrt(x^2 + 4*x + 4)",
      "(2*x - 1)^2*(x + 3)",
      "x*exp(x) - 1",
      "4*cos(pi*x/6) + 2",
      "(x^2 - 9)/(x + 3)",
      "1/2*x^2 - 3/4*x + 5/8",
      "sin(x)/x",
      "ln(x)/x",
      "sqrt(1 - x^2)",
      "abs(2*x + 1) - abs(x - 4)",
      "x^4 - 10*x^2 + 9",
      "3*sin(2*x + pi/4)",
      "exp(x) + exp(-x)",
      "2*x + 3",
      "(x - 1)*(x - 2)*(x - 3)",
      "cos(x)^2 + sin(x)^2",
      "sqrt(x) + 1/sqrt(x)",
      "5 - 2*x",
  };
  return corpus;
}

void BM_ParseFunctionTexts(benchmark::State& state) {
  const auto& corpus = texts();
  for (const std::string& text : corpus)
    if (!functions::parser::parse(text)) {
      state.SkipWithError(("not parsed: " + text).c_str());
      return;
    }
  for (auto _ : state)
    for (const std::string& text : corpus) benchmark::DoNotOptimize(functions::parser::parse(text));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
}
BENCHMARK(BM_ParseFunctionTexts)->Unit(benchmark::kMicrosecond);

// How many points the two readings are weighed at, drawn after SymPy has
// read the texts (bench::fresh_points, the seed printed).
constexpr std::size_t kPoints = 4;

// Answers false when SymPy could not measure, or its reading of a text is
// worth something else than the engine's at one of the points.
bool compare_with_sympy(double ours_per_second) {
  json::Value list = json::Value::array();
  for (const std::string& text : texts()) list.push_back(text);
  bench::SympySession session("sympy_parse.py", "--interleaved");
  const auto sympy = session.ask(json::Value{{"texts", list}, {"rounds", 20}});
  if (!sympy) return bench::sympy_failed();
  namespace shape = bench::shape;
  const bench::Shape head = shape::object({
      {"ground", shape::text()},
      {"seconds", shape::number()},
      {"parsed", shape::number()},
      {"failed", shape::list(shape::any())},
  });
  if (!bench::answer_fits("SymPy", *sympy, head)) return false;
  // The points, drawn now that SymPy has read the texts.
  const std::vector<bench::Point> points = bench::fresh_points(kPoints);
  std::vector<std::string> at;
  for (const bench::Point& point : points) at.push_back("at x = " + point.text);
  const auto weighed = session.ask(json::Value{{"points", bench::point_texts(points)}});
  if (!weighed) return bench::sympy_failed();
  const bench::Shape values =
      shape::object({{"values", shape::cases(texts(), shape::cases(at, shape::or_null(shape::number())))}});
  if (!bench::answer_fits("SymPy", *weighed, values)) return false;
  const double seconds = (*sympy)["seconds"].get<double>();
  const double parsed = (*sympy)["parsed"].get<double>();
  const double theirs = seconds > 0 ? parsed / seconds : 0;
  std::printf("function texts parsed per second: engine %.0f; SymPy parse_expr (number backend %s) %.0f, %.0fx "
              "(%zu texts SymPy could not read)\n",
              ours_per_second, (*sympy)["ground"].get<std::string>().c_str(), theirs,
              theirs > 0 ? ours_per_second / theirs : 0.0, (*sympy)["failed"].size());
  // The two readings are set side by side by what they are worth at the
  // points: one form for two different trees.
  bench::Comparison answers("SymPy");
  for (std::size_t i = 0; i < texts().size(); ++i) {
    const auto read = functions::parser::parse(texts()[i]);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const std::string& point = points[k].text;
      const double x = points[k].value;
      std::uint64_t visits = 0;
      const auto value = read ? functions::expression::numerical::evaluate(*read, {{"x", x}}, visits)
                              : core::Result<double>(std::unexpected(MathError{"unread", "unread"}));
      const json::Value ours = value ? json::Value(*value) : json::Value();
      const json::Value& their_value = (*weighed)["values"][i][k];
      const bool agree = ours.is_null() || their_value.is_null()
                             ? ours.is_null() && their_value.is_null()
                             : their_value.is_number() && bench::close_enough(*value, their_value.get<double>());
      answers.check(texts()[i] + " at x = " + point, agree, json::write(ours), json::write(their_value));
    }
  }
  return answers.verdict();
}

// The engine's rate from a plain timed loop, for the side-by-side line.
double ours_per_second() {
  const auto& corpus = texts();
  return bench::per_second([&] {
    for (const std::string& text : corpus) benchmark::DoNotOptimize(functions::parser::parse(text));
    return corpus.size();
  });
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options&) {
    return lumaro::compare_with_sympy(lumaro::ours_per_second());
  });
}
