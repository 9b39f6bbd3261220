/*
 * Checks the numerical search for inputs at which a function takes a given level inside one finite
 * window. The search evaluates 1025 scan points, bisects the cells that may hold a root, and
 * screens out sign changes caused by poles. Its answer is a JSON record of candidates with
 * residuals and counters, and it does not claim completeness even when the scan finishes. Spent
 * limits give a partial record, while bad windows, missing inputs and cancellation give errors.
 */
#include "core/functions/search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/functions/parser.hpp"
#include "core/json/json.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::search_tests {
namespace {

using namespace lumaro::functions::testing;

constexpr double kPi = 3.141592653589793;
constexpr std::string_view kFinished = "Candidates from a bounded numerical search. Completeness is unavailable.";
constexpr std::string_view kPartial = "The search budget was reached; coverage is partial.";

FunctionSpec searched(std::string_view body) {
  FunctionSpec f;
  f.name = "f";
  f.argument = "x";
  f.body = parser::parse(body).value();
  f.domain = RealDomain::all();
  f.codomain = RealDomain::all();
  return f;
}

Expr parsed(std::string_view text) { return parser::parse(text).value(); }

// The search solves f(x) = level, so the default level of 0 asks for zeros. The bounds are typed
// as expressions, which lets a window end at an exact value such as -2pi.
core::Result<json::Value> roots(const FunctionSpec& f, std::string_view lower, std::string_view upper,
                                std::string_view level = "0", const expression::Bindings& parameters = {}) {
  auto budget = algebra::Budget::default_();
  return search::search_roots(f, parameters, parsed(level), between(parsed(lower), parsed(upper)), budget);
}

std::vector<double> inputs_of(const json::Value& answer) {
  std::vector<double> out;
  for (const json::Value& c : answer["candidates"]) {
    // The residual is checked for each candidate that passes through here, so tests that use this
    // helper verify the function value along with the input.
    EXPECT_LE(std::fabs(c["residual"].get<double>()), 1e-9);
    out.push_back(c["input"].get<double>());
  }
  return out;
}

void expect_near_each(const std::vector<double>& got, const std::vector<double>& want, double tolerance) {
  // This assertion leaves only the helper, not the calling test, and it keeps the loop below from
  // indexing past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << i;
}

TEST(FunctionSearch, FindsKnownRootsWithinTolerance) {
  struct Row {
    std::string name;
    std::string body;
    std::string lower;
    std::string upper;
    std::string level;
    std::vector<double> want;
  };
  // The cubic has its roots at 1, 2 and 3, and x^3 at level 8 has its one at 2. The rows with
  // poles change sign without a root: (x - 1)/(x - 2) does so at 1 and at 2, and only 1 may be
  // reported. For 1/x on [-1,1] the scan point 512 is 0 itself, where the function has no value.
  const std::vector<Row> rows = {
      {"a square root", "x^2 - 2", "0", "2", "0", {std::sqrt(2.0)}},
      {"the roots of a cubic", "x^3 - 6x^2 + 11x - 6", "0", "7/2", "0", {1, 2, 3}},
      {"a level", "x^3", "-1", "3", "8", {2}},
      {"sine on [0, 10]", "sin(x)", "0", "10", "0", {0, kPi, 2 * kPi, 3 * kPi}},
      {"sine on [-2pi, 2pi]", "sin(x)", "-2pi", "2pi", "0", {-2 * kPi, -kPi, 0, kPi, 2 * kPi}},
      {"a pole is no root", "(x - 1)/(x - 2)", "0", "3", "0", {1}},
      {"tan crosses its pole", "tan(x)", "1/2", "3", "0", {}},
      {"beside a pole", "1/(x - 1/10)", "0", "1", "0", {}},
      {"an undefined scan point", "1/x", "-1", "1", "0", {}},
  };
  for (const Row& row : rows) {
    const auto got = roots(searched(row.body), row.lower, row.upper, row.level);
    ASSERT_TRUE(got) << row.name << ": " << got.error().message;
    expect_near_each(inputs_of(*got), row.want, 1e-8);
    // Partial tells whether a limit cut the scan short; complete stays false even for a finished
    // scan, because roots between scan points can go unseen.
    EXPECT_EQ((*got)["partial"], false) << row.name;
    EXPECT_EQ((*got)["complete"], false) << row.name;
    EXPECT_EQ((*got)["diagnostic"], kFinished) << row.name;
  }
}

TEST(FunctionSearch, AnswerRecord) {
  const auto got = roots(searched("x^2 - 2"), "0", "2");
  ASSERT_TRUE(got) << got.error().message;
  json::Value shape = *got;
  // The 1024 cells have 1025 end points, and bisecting towards the square root of 2 takes further
  // evaluations on top of them.
  EXPECT_GT(shape["evaluations"].get<std::uint64_t>(), 1025U);
  EXPECT_GT(shape["nodeVisits"].get<std::uint64_t>(), shape["evaluations"].get<std::uint64_t>());
  // The candidates and the two counters are removed from this copy so that the rest of the record
  // can be compared letter for letter.
  shape.erase("candidates");
  shape.erase("evaluations");
  shape.erase("nodeVisits");
  EXPECT_EQ(json::write(shape),
            R"({"algorithm":"1024-cell scan with continuity-screened bisection","complete":false,)"
            R"("diagnostic":"Candidates from a bounded numerical search. Completeness is unavailable.",)"
            R"("inputTolerance":1e-10,"kind":"numericalCandidates","partial":false,"residualTolerance":1e-9,)"
            R"("window":{"excludedPoints":[],"intervals":[{"lower":{"kind":"rational","value":{"denominator":"1","numerator":"0"}},"lowerClosed":true,"upper":{"kind":"rational","value":{"denominator":"1","numerator":"2"}},"upperClosed":true}],"periodicExclusions":[]}})");
}

TEST(FunctionSearch, StopsEarlyWithAPartialAnswer) {
  // Sixty-four candidates end the search.
  const auto flat = roots(searched("0*x"), "0", "1");
  ASSERT_TRUE(flat) << flat.error().message;
  const std::vector<double> found = inputs_of(*flat);
  ASSERT_EQ(found.size(), 64U);
  // Each scan point of 0*x is a root, so the 64 candidates are the first 64 points, from 0 to
  // 63/1024. Multiples of 1/1024 are exact in a double, which permits plain equality.
  for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], static_cast<double>(i) / 1024) << i;
  EXPECT_EQ((*flat)["partial"], true);
  EXPECT_EQ((*flat)["diagnostic"], kPartial);

  // A heavy body spends the node visits half way: the root before that point
  // is kept.
  FunctionSpec heavy = searched("x - 3/10");
  // The added terms are all multiplied by 0, so the root stays at 3/10 while the tree grows.
  // Eleven terms of 4 nodes add 44; the padding below has 2^11 - 1 = 2047 nodes and comes with 3
  // more.
  for (int i = 0; i < 11; ++i) heavy.body = add(std::move(heavy.body), mul(num("0"), sym("x")));
  Expr padding = sym("x");
  for (int level = 0; level < 10; ++level) padding = add(padding, padding);
  heavy.body = add(std::move(heavy.body), mul(num("0"), padding));
  const auto limited = roots(heavy, "0", "1");
  ASSERT_TRUE(limited) << limited.error().message;
  EXPECT_EQ((*limited)["partial"], true);
  EXPECT_EQ((*limited)["diagnostic"], kPartial);
  EXPECT_LT((*limited)["evaluations"].get<std::uint64_t>(), 1025U);
  // The root lies at 0.3 * 1024 = 307.2, in the first half of the scan, so it is found before the
  // visits run out.
  expect_near_each(inputs_of(*limited), {0.3}, 1e-8);
}

TEST(FunctionSearch, WindowExclusionsAndOutsideDomain) {
  RealDomain without_half = between(num("0"), num("1"));
  // The excluded point is the only root of x - 1/2 and falls on scan point 512, so reporting it
  // would break the window's own rule.
  without_half.excluded_points.push_back(num("1", "2"));
  auto budget = algebra::Budget::default_();
  const auto got = search::search_roots(searched("x - 1/2"), {}, num("0"), without_half, budget);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_TRUE((*got)["candidates"].empty());

  // Points outside the declared domain are undefined, and count as evaluations.
  FunctionSpec positive = searched("x - 1/2");
  positive.domain = between(num("1"), std::nullopt, true, false);
  const auto none = roots(positive, "0", "1");
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_TRUE((*none)["candidates"].empty());
  // With the root outside the domain nothing is bisected, and the count is exactly the 1025 scan
  // points.
  EXPECT_EQ((*none)["evaluations"], 1025U);
}

TEST(FunctionSearch, RefusedWindowsAndInputs) {
  RealDomain two = between(num("0"), num("1"));
  // The window gets a second interval, [2,3], beside [0,1]. The temporary domain lives until the
  // end of the statement, so taking its first interval here is valid.
  two.intervals.push_back(between(num("2"), num("3")).intervals.front());
  struct Row {
    std::string name;
    RealDomain window;
    std::string level;
    std::string_view code;
    std::string_view message;
  };
  const std::string_view kOne = "Choose one finite input window.";
  const std::string_view kIncreasing = "Choose increasing finite bounds within \u00B110\u00B9\u00B2.";
  // The bounds are compared as doubles: 1 + 10^(-20) rounds to 1, as doubles near 1 are about
  // 2.2e-16 apart, so that window has no width. The point window [5,5] fails for the same lack of
  // width, whereas reversed ends are refused as an invalid domain under another code.
  const std::vector<Row> rows = {
      {"two intervals", two, "0", "window_required", kOne},
      {"an unbounded interval", between(num("0"), std::nullopt, true, false), "0", "window_required", kOne},
      {"no interval", RealDomain{}, "0", "window_required", kOne},
      {"one point", between(num("5"), num("5")), "0", "window_required", kIncreasing},
      {"beyond 10^12", between(parsed("-10^13"), num("0")), "0", "window_required", kIncreasing},
      {"ends no double tells apart", between(num("1"), parsed("1 + 10^(-20)")), "0", "window_required", kIncreasing},
      {"reversed", between(num("1"), num("0")), "0", "invalid_domain",
       "An interval's endpoints must enclose a nonempty set."},
      {"a level with a symbol", between(num("0"), num("1")), "a", "missing_input", "Supply every numerical input."},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    const auto got = search::search_roots(searched("x"), {}, parsed(row.level), row.window, budget);
    ASSERT_FALSE(got) << row.name;
    EXPECT_EQ(got.error().code, row.code) << row.name;
    EXPECT_EQ(got.error().message, row.message) << row.name;
  }
  // Parameters are evaluated alone, so one cannot name another.
  const expression::Bindings chained = {{"a", sym("b")}, {"b", num("1")}};
  const auto refused = roots(searched("x - a"), "0", "2", "0", chained);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Supply every numerical input.");
  // A parameter given as a plain number works: with a = 1/3 the root of x - a moves to 1/3.
  const auto shifted = roots(searched("x - a"), "0", "2", "0", {{"a", num("1", "3")}});
  ASSERT_TRUE(shifted) << shifted.error().message;
  expect_near_each(inputs_of(*shifted), {1.0 / 3}, 1e-8);

  auto budget = algebra::Budget::default_();
  // A search canceled before it starts returns an error and not a partial record.
  budget.cancel->store(true);
  const auto canceled = search::search_roots(searched("x"), {}, num("0"), between(num("0"), num("1")), budget);
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().code, "canceled");
}

}  // namespace
}  // namespace lumaro::functions::search_tests
