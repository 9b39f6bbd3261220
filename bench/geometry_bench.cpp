// A whole plane construction of 64 objects resolved exactly per second, on one
// core, beside SymPy's geometry module building the same construction.
//
// The construction uses every constructor kind a construction of points,
// lines and circles has: free points, lines, segments, midpoints, vectors,
// circles, parallels, perpendiculars, projections, intersections of two
// lines, of a line and a circle and of two circles (rational and surd
// meeting points, one miss), points on circles, and translations, rotations,
// reflections and dilations of points, segments, lines and circles. Each
// evaluation validates the construction and resolves every object under a
// fresh budget; SymPy builds the same objects with its exact Point, Line,
// Segment and Circle, picks the same branch of each intersection, and is timed
// over whole constructions too. The goal is at least 100 times SymPy's rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/parser.hpp"
#include "core/geometry/evaluate.hpp"

namespace lumaro {
namespace {

using geometry::Constructor;
using geometry::Object;

// One object: its identity, the constructor kind's tag, the identities it
// names, a number (a coordinate pair for a free point) and a branch.
struct Row {
  std::string id;
  std::string kind;
  std::vector<std::string> refs;
  std::vector<std::string> numbers;
  std::string branch;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"P0", "freePoint", {}, {"0", "0"}, ""},
      {"P1", "freePoint", {}, {"4", "0"}, ""},
      {"P2", "freePoint", {}, {"0", "3"}, ""},
      {"P3", "freePoint", {}, {"5", "2"}, ""},
      {"P4", "freePoint", {}, {"-2", "1"}, ""},
      {"P5", "freePoint", {}, {"1", "-3"}, ""},
      {"P6", "freePoint", {}, {"3", "5"}, ""},
      {"P7", "freePoint", {}, {"-1", "-2"}, ""},
      {"L01", "line", {"P0", "P1"}, {}, ""},
      {"L02", "line", {"P0", "P2"}, {}, ""},
      {"L34", "line", {"P3", "P4"}, {}, ""},
      {"L56", "line", {"P5", "P6"}, {}, ""},
      {"L17", "line", {"P1", "P7"}, {}, ""},
      {"L23", "line", {"P2", "P3"}, {}, ""},
      {"S03", "segment", {"P0", "P3"}, {}, ""},
      {"S45", "segment", {"P4", "P5"}, {}, ""},
      {"M01", "midpoint", {"P0", "P1"}, {}, ""},
      {"M23", "midpoint", {"P2", "P3"}, {}, ""},
      {"M45", "midpoint", {"P4", "P5"}, {}, ""},
      {"M67", "midpoint", {"P6", "P7"}, {}, ""},
      {"V01", "vector", {"P0", "P1"}, {}, ""},
      {"V27", "vector", {"P2", "P7"}, {}, ""},
      {"C0", "circle", {"P0"}, {"5"}, ""},
      {"C3", "circle", {"P3"}, {"2"}, ""},
      {"CM", "circle", {"M01"}, {"1"}, ""},
      {"C6", "circle", {"P6"}, {"3"}, ""},
      {"Pe1", "perpendicular", {"L01", "P3"}, {}, ""},
      {"Pe2", "perpendicular", {"L34", "M01"}, {}, ""},
      {"Pe3", "perpendicular", {"S45", "P6"}, {}, ""},
      {"Pa1", "parallel", {"L02", "P5"}, {}, ""},
      {"Pa2", "parallel", {"S03", "P7"}, {}, ""},
      {"Pr1", "projection", {"P3", "L01"}, {}, ""},
      {"Pr2", "projection", {"P6", "L34"}, {}, ""},
      {"Pr3", "projection", {"P2", "L56"}, {}, ""},
      {"Pr4", "projection", {"M23", "L17"}, {}, ""},
      {"X1", "intersection", {"L34", "L56"}, {}, ""},
      {"X2", "intersection", {"L01", "Pe2"}, {}, ""},
      {"X3", "intersection", {"L23", "Pa1"}, {}, ""},
      {"X4", "intersection", {"Pe1", "L17"}, {}, ""},
      {"X5", "intersection", {"Pa2", "L02"}, {}, ""},
      {"Y1", "intersection", {"L01", "C0"}, {}, "lower"},
      {"Y2", "intersection", {"L01", "C0"}, {}, "upper"},
      {"Y3", "intersection", {"L34", "C3"}, {}, "upper"},
      {"Y4", "intersection", {"Pe1", "CM"}, {}, "lower"},
      {"Z1", "intersection", {"C0", "C3"}, {}, "left"},
      {"Z2", "intersection", {"C0", "C3"}, {}, "right"},
      {"Z3", "intersection", {"C0", "C6"}, {}, "left"},
      {"Q1", "pointOnCircle", {"C0"}, {"pi/2"}, ""},
      {"Q2", "pointOnCircle", {"C3"}, {"pi/3"}, ""},
      {"Q3", "pointOnCircle", {"C6"}, {"0"}, ""},
      {"T1", "translation", {"P3", "V01"}, {}, ""},
      {"T2", "translation", {"C3", "V27"}, {}, ""},
      {"T3", "translation", {"L56", "V01"}, {}, ""},
      {"R1", "rotation", {"P5", "P0"}, {"pi/2"}, ""},
      {"R2", "rotation", {"S45", "M23"}, {"pi"}, ""},
      {"R3", "rotation", {"C6", "P1"}, {"pi/2"}, ""},
      {"F1", "reflection", {"P6", "L01"}, {}, ""},
      {"F2", "reflection", {"C0", "L34"}, {}, ""},
      {"F3", "reflection", {"M67", "S03"}, {}, ""},
      {"D1", "dilation", {"P3", "P0"}, {"2"}, ""},
      {"D2", "dilation", {"C3", "P4"}, {"-1/2"}, ""},
      {"D3", "dilation", {"L02", "P1"}, {"3"}, ""},
      {"LX", "line", {"X1", "Pr1"}, {}, ""},
      {"MX", "midpoint", {"Q1", "D1"}, {}, ""},
  };
  return table;
}

functions::expression::Expr number(const std::string& text) { return functions::parser::parse(text).value(); }

Constructor constructor_of(const Row& r) {
  const auto& a = r.refs;
  if (r.kind == "freePoint") return Constructor::FreePoint{number(r.numbers[0]), number(r.numbers[1])};
  if (r.kind == "line") return Constructor::Line{a[0], a[1]};
  if (r.kind == "segment") return Constructor::Segment{a[0], a[1]};
  if (r.kind == "midpoint") return Constructor::Midpoint{a[0], a[1]};
  if (r.kind == "vector") return Constructor::Vector{a[0], a[1]};
  if (r.kind == "circle") return Constructor::Circle{a[0], number(r.numbers[0])};
  if (r.kind == "perpendicular") return Constructor::Perpendicular{a[0], a[1]};
  if (r.kind == "parallel") return Constructor::Parallel{a[0], a[1]};
  if (r.kind == "projection") return Constructor::Projection{a[0], a[1]};
  if (r.kind == "intersection") return Constructor::Intersection{a[0], a[1], r.branch};
  if (r.kind == "pointOnCircle") return Constructor::PointOnCircle{a[0], number(r.numbers[0])};
  if (r.kind == "translation") return Constructor::Translation{a[0], a[1]};
  if (r.kind == "rotation") return Constructor::Rotation{a[0], a[1], number(r.numbers[0])};
  if (r.kind == "reflection") return Constructor::Reflection{a[0], a[1]};
  return Constructor::Dilation{a[0], a[1], number(r.numbers[0])};
}

const std::vector<Object>& construction() {
  static const std::vector<Object> objects = [] {
    std::vector<Object> out;
    for (const Row& r : rows()) out.push_back(Object{r.id, r.id, constructor_of(r)});
    return out;
  }();
  return objects;
}

// The whole construction must resolve, every object with a figure.
bool resolves(std::string& why) {
  auto budget = algebra::Budget::default_();
  const auto results = geometry::evaluate(construction(), {}, {}, budget);
  if (!results) {
    why = results.error().debug();
    return false;
  }
  for (const auto& r : *results)
    if (!r.value) {
      why = r.id + ": " + r.diagnostic->message;
      return false;
    }
  return true;
}

void BM_EvaluateConstruction64(benchmark::State& state) {
  std::string why;
  if (construction().size() != 64 || !resolves(why)) {
    state.SkipWithError(("the construction does not resolve: " + why).c_str());
    return;
  }
  for (auto _ : state) {
    auto budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(geometry::evaluate(construction(), {}, {}, budget));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateConstruction64)->Unit(benchmark::kMicrosecond);

double ours_per_second() {
  return bench::per_second([] {
    auto budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(geometry::evaluate(construction(), {}, {}, budget));
    return std::size_t{1};
  });
}

double value_of(const functions::expression::Expr& e) {
  std::uint64_t visits = 0;
  const auto d = functions::expression::numerical::evaluate(e, functions::expression::numerical::no_inputs(), visits);
  return d ? *d : std::nan("");
}

// A figure in the one form both sides are compared in, as the peer script
// writes SymPy's: its kind, then floating values (a line by two of its
// points).
std::vector<double> xy(const geometry::Point& p) { return {value_of(p.x), value_of(p.y)}; }

json::Value form_of(const geometry::ObjectResult& result) {
  if (!result.value) return json::Value::array({"unresolved"});
  json::Value out = json::Value::array();
  const auto put = [&](const char* kind, std::initializer_list<std::vector<double>> parts) {
    out.push_back(kind);
    for (const auto& part : parts)
      for (const double v : part) out.push_back(v);
  };
  std::visit(
      [&](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, geometry::figure::Point>) put("point", {xy(f.point)});
        else if constexpr (std::is_same_v<F, geometry::figure::Vector>) put("vector", {xy(f.origin), xy(f.end)});
        else if constexpr (std::is_same_v<F, geometry::figure::Segment>) put("segment", {xy(f.start), xy(f.end)});
        else if constexpr (std::is_same_v<F, geometry::figure::Circle>)
          put("circle", {xy(f.centre), {value_of(f.radius)}});
        else if constexpr (std::is_same_v<F, geometry::figure::Line>) {
          const std::vector<double> o = xy(f.origin), d = xy(f.direction);
          put("line", {o, {o[0] + d[0], o[1] + d[1]}});
        } else if constexpr (std::is_same_v<F, geometry::figure::EmptySet>) put("none", {});
        else put(std::string(result.value->kind()).c_str(), {});
      },
      static_cast<const geometry::FigureBase&>(*result.value));
  return out;
}

// A figure in that form as the peer script writes it: its kind, then numbers,
// as many as a kind the engine knows has (another kind is an answer that
// differs, not one out of form).
bench::Shape figure_shape() {
  return bench::Shape("a figure", [](const json::Value& value) -> std::optional<bench::ShapeFault> {
    static const std::map<std::string, std::size_t, std::less<>> numbers{
        {"point", 2}, {"vector", 4}, {"segment", 4}, {"line", 4}, {"circle", 3}, {"none", 0}};
    bool fits = value.is_array() && !value.empty() && value[0].is_string();
    if (fits) {
      const auto known = numbers.find(value[0].get_ref<const std::string&>());
      fits = known == numbers.end() || value.size() == 1 + known->second;
    }
    for (std::size_t k = 1; fits && k < value.size(); ++k) fits = value[k].is_number();
    if (fits) return std::nullopt;
    std::string written = json::write(value);
    if (written.size() > 60) written = written.substr(0, 60) + "...";
    return bench::ShapeFault{{}, {}, written + " where a figure's kind and its numbers belong"};
  });
}

// Whether two figures in that form are the same set of points: a segment's
// ends in either order, a line through either pair of its points, a circle
// of either sign of radius.
bool same_figure(const json::Value& ours, const json::Value& theirs) {
  if (!theirs.is_array() || theirs.empty() || ours.size() != theirs.size() || ours[0] != theirs[0]) return false;
  std::vector<double> a, b;
  for (std::size_t k = 1; k < ours.size(); ++k) {
    if (!theirs[k].is_number()) return false;
    a.push_back(ours[k].get<double>());
    b.push_back(theirs[k].get<double>());
  }
  const auto near = [](double x, double y) { return bench::close_enough(x, y); };
  const std::string kind = ours[0].get<std::string>();
  if (kind == "segment" && !(near(a[0], b[0]) && near(a[1], b[1]))) std::swap(b[0], b[2]), std::swap(b[1], b[3]);
  // SymPy writes a reflected circle with a negative radius (its orientation
  // turned): the same circle.
  if (kind == "circle") b[2] = std::fabs(b[2]);
  if (kind == "line") {
    // Both of SymPy's points on the engine's line, and the lines parallel.
    const auto on = [&](double x, double y) {
      const double cross = (a[2] - a[0]) * (y - a[1]) - (a[3] - a[1]) * (x - a[0]);
      return near(cross, 0);
    };
    return on(b[0], b[1]) && on(b[2], b[3]);
  }
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!near(a[k], b[k])) return false;
  return true;
}

// Answers false when SymPy could not measure (built no construction), or
// made another figure of an object than the engine.
bool compare_with_sympy(double ours) {
  json::Value list = json::Value::array();
  for (const Row& r : rows()) {
    json::Value refs = json::Value::array();
    for (const auto& ref : r.refs) refs.push_back(ref);
    json::Value numbers = json::Value::array();
    for (const auto& number : r.numbers) numbers.push_back(number);
    list.push_back(json::Value{{"id", r.id}, {"kind", r.kind}, {"refs", refs}, {"numbers", numbers},
                               {"branch", r.branch}});
  }
  const auto sympy = bench::run_sympy("sympy_geometry.py", json::Value{{"objects", list}, {"rounds", 3}});
  if (!sympy) return bench::sympy_failed();
  namespace shape = bench::shape;
  const bench::Shape answer = shape::object({
      {"ground", shape::text()},
      {"seconds", shape::number()},
      {"constructions", shape::number()},
      {"figures", shape::map(figure_shape())},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  const double seconds = (*sympy)["seconds"].get<double>();
  const double built = (*sympy)["constructions"].get<double>();
  const double theirs = seconds > 0 ? built / seconds : 0;
  std::printf("64-object constructions resolved per second: engine %.0f; SymPy geometry (number backend %s) %.2f, "
              "%.0fx\n",
              ours, (*sympy)["ground"].get<std::string>().c_str(), theirs, theirs > 0 ? ours / theirs : 0.0);
  if (theirs <= 0) return bench::peer_failed("SymPy", "built no construction in its timed rounds");
  auto budget = algebra::Budget::default_();
  const auto results = geometry::evaluate(construction(), {}, {}, budget);
  if (!results) return bench::peer_failed("SymPy", "nothing to compare: the engine did not resolve the construction");
  bench::Comparison answers("SymPy");
  const json::Value& figures = (*sympy)["figures"];
  for (const geometry::ObjectResult& r : *results) {
    const json::Value mine = form_of(r);
    const json::Value peer = figures.contains(r.id) ? figures[r.id] : json::Value();
    answers.check(r.id, same_figure(mine, peer), json::write(mine), json::write(peer));
  }
  return answers.verdict();
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options&) {
    return lumaro::compare_with_sympy(lumaro::ours_per_second());
  });
}
