/*
 * Runs analyse on small declared functions and checks what it reports about totality, range,
 * codomain inclusion and injectivity. In most cases declared builds the function from typed text,
 * analysed runs it under a fresh budget, outcomes condenses the four decisions to four letters,
 * and selected sentences and witnesses are then compared. Established and refuted are claims,
 * while unavailable makes none, so several cases pin that a property is left open. The last test
 * calls analyse directly because it expects errors.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/functions/properties.hpp"
#include "tests/core/functions/declare.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::analysis_tests {
namespace {

using namespace lumaro::functions::testing;
using namespace lumaro::functions::properties;
using json::Box;

// Gets the analysis or records a test failure naming the function. On failure it still returns a
// placeholder with four unavailable decisions, so the caller's later checks can run without
// dereferencing an error.
FunctionAnalysis analysed(const FunctionSpec& f, const expression::Bindings& p = {}) {
  auto budget = algebra::Budget::default_();
  auto got = analyse(f, p, budget);
  EXPECT_TRUE(got) << f.name << ": " << (got ? "" : failure(got.error()));
  return got ? std::move(*got)
             : FunctionAnalysis{std::nullopt, Decision::unknown(""), std::nullopt, Decision::unknown(""),
                                Decision::unknown(""), Decision::unknown("")};
}

// outcome letters for totality, range status, codomain inclusion and
// injectivity: E established, R refuted, U unavailable.
std::string outcomes(const FunctionAnalysis& a) {
  std::string out;
  // The order of this list fixes the meaning of the four letters: "RUUU" says that totality is
  // refuted and the rest is open. An outcome string other than the first two also shows as U.
  for (const Decision* d : {&a.totality, &a.range_status, &a.codomain_inclusion, &a.injectivity})
    out += d->outcome == "established" ? 'E' : d->outcome == "refuted" ? 'R' : 'U';
  return out;
}

// An absent range gives "none", which keeps it apart from an empty range that was established.
std::string range_of(const FunctionAnalysis& a) { return a.range ? a.range->latex() : "none"; }

// Witness members are JSON, so an expected number has to be turned into the same JSON form before
// it can be compared.
json::Value value(const char* numerator, const char* denominator = "1") { return json::to_value(num(numerator, denominator)); }

TEST(FunctionAnalysis, MeasuredInputsGetNoExactProperty) {
  const char* sentence = "Approximate measurements provide numerical results. Exact properties require exact premises.";
  const FunctionAnalysis body = analysed(declared("approx(2, 1/100) x + 1"));
  EXPECT_EQ(outcomes(body), "UUUU");
  EXPECT_EQ(body.injectivity.detail, sentence);
  EXPECT_FALSE(body.expression_domain);
  EXPECT_FALSE(body.range);
  // The approximate parameter does not occur in x + 1 at all. Its presence among the bindings is
  // enough to withhold all four properties.
  expression::Bindings p;
  p.emplace("unused", approx(q("1"), q("1", "10")));
  const FunctionAnalysis parameter = analysed(declared("x + 1"), p);
  EXPECT_EQ(outcomes(parameter), "UUUU");
  EXPECT_EQ(parameter.totality.detail, sentence);
}

TEST(FunctionAnalysis, TheEmptyFunction) {
  // 1/x has a pole at 0, but with no inputs there is nothing to refute, so all four claims hold
  // vacuously. The range is present and empty, while the expression domain is absent.
  const FunctionAnalysis a = analysed(declared("1/x", "empty"));
  EXPECT_EQ(outcomes(a), "EEEE");
  EXPECT_EQ(a.totality.detail, "The function has an empty domain.");
  EXPECT_EQ(a.range_status.detail, "The empty function has empty range.");
  EXPECT_EQ(a.codomain_inclusion.detail, "The empty range is contained in every codomain.");
  EXPECT_EQ(a.injectivity.detail, "The empty function is injective.");
  EXPECT_EQ(a.range, RealDomain{});
  EXPECT_FALSE(a.expression_domain);
}

TEST(FunctionAnalysis, SamplesRefuteWithWitnesses) {
  // 1/x on the whole line: the sample 0 is kept, later samples do not
  // replace it. No form: the range is unavailable.
  const FunctionAnalysis reciprocal = analysed(declared("1/x"));
  // One undefined sample settles totality. It says nothing about the other three, which stay open
  // even though the codomain is the whole line.
  EXPECT_EQ(outcomes(reciprocal), "RUUU");
  EXPECT_EQ(reciprocal.totality.detail, "The expression is undefined at an input in the declared domain.");
  EXPECT_EQ(reciprocal.totality.witness["input"], value("0"));
  EXPECT_EQ(reciprocal.totality.witness["diagnostic"], "Division by zero is undefined.");
  EXPECT_EQ(reciprocal.range_status.detail,
            "This composition has evaluation and graph support; its exact range procedure is unavailable.");
  EXPECT_EQ(reciprocal.injectivity.detail, "An injectivity check is unavailable.");
  ASSERT_TRUE(reciprocal.expression_domain);
  EXPECT_EQ(reciprocal.expression_domain->latex(), R"((-\infty,\infty)\setminus\{0\})");

  // 2x + 1 on [-1, 1] into [-1, 5/2]: only the sample 1 leaves the codomain.
  const FunctionAnalysis line = analysed(declared("2x+1", "[-1,1]", "[-1,5/2]"));
  // At 1 the value is 2 + 1 = 3, above 5/2. At -1 it is -1, which the closed lower end of the
  // codomain still admits. Totality, range and injectivity are decided independently of that
  // refutation.
  EXPECT_EQ(outcomes(line), "EERE");
  EXPECT_EQ(line.codomain_inclusion.detail, "A value lies outside the declared codomain.");
  EXPECT_EQ(line.codomain_inclusion.witness["input"], value("1"));
  EXPECT_EQ(line.codomain_inclusion.witness["value"], value("3"));
  EXPECT_EQ(range_of(line), "[-1,3]");
  EXPECT_EQ(line.injectivity.detail, "The admitted function is strictly monotone on this domain.");
  EXPECT_EQ(line.totality.detail, "The expression is defined on the declared domain.");

  // x·x on [-1, 1]: the samples 1 and -1 collide.
  const FunctionAnalysis square = analysed(declared("x*x", "[-1,1]"));
  // Both samples give 1, so injectivity is refuted, while the range [0,1] is still established.
  // The witness holds the two inputs in the order they are expected here, 1 first.
  EXPECT_EQ(outcomes(square), "EEER");
  EXPECT_EQ(square.injectivity.detail, "Two distinct inputs have the same value.");
  EXPECT_EQ(square.injectivity.witness["first"], value("1"));
  EXPECT_EQ(square.injectivity.witness["second"], value("-1"));
  EXPECT_EQ(square.injectivity.witness["value"], value("1"));
  EXPECT_EQ(range_of(square), "[0,1]");
  EXPECT_EQ(square.codomain_inclusion.detail, "The established range is contained in the declared codomain.");

  // The last collision found wins: sin(pi/2) = sin(pi/2)... no; sin(0) =
  // sin(pi) = sin(2 pi), and the pair (pi, 2 pi) comes last.
  const FunctionAnalysis wave = analysed(declared("sin(x)"));
  EXPECT_EQ(outcomes(wave), "EEER");
  // The witness keeps the exact product 2 * pi and no rounded number, so the expected value is
  // built as the same tree.
  EXPECT_EQ(wave.injectivity.witness["second"], json::to_value(Expr::times(num("2"), pi())));
}

TEST(FunctionAnalysis, WhatStaysUnavailable) {
  // No sample lies in [10, 11]: nothing is refuted, and the line is proven.
  EXPECT_EQ(outcomes(analysed(declared("2x", "[10,11]"))), "EEEE");
  // A collision without a recognised form is not reported.
  const FunctionAnalysis cube = analysed(declared("x^4", "[-1,1]"));
  // The inputs 1 and -1 both give 1, and x^4 is defined everywhere, yet even totality is left
  // open. Without a recognised form the analysis prefers no claim to a partial one.
  EXPECT_EQ(outcomes(cube), "UUUU");
  EXPECT_EQ(cube.injectivity.detail, "An injectivity check is unavailable.");
  // Range established, no monotonicity and no collision among the samples.
  const FunctionAnalysis shifted = analysed(declared("(x-3)^2", "[2,5]"));
  // The inputs 2 and 4 both give 1, so this function is not injective. The expected letter is U,
  // which shows that unavailable must not be read as probably true.
  EXPECT_EQ(outcomes(shifted), "EEEU");
  EXPECT_EQ(shifted.injectivity.detail, "An injectivity proof is unavailable for this domain.");
  // sqrt on [-1, 1]: not total, so ranged where defined; -1 is skipped as
  // undefined? No: sqrt(-1) is undefined, so totality is refuted.
  const FunctionAnalysis root = analysed(declared("sqrt(x)", "[-1,1]"));
  // Refuting totality does not stop the rest: the root is defined on [0,1] of the declared [-1,1],
  // and its range and injectivity are established there.
  EXPECT_EQ(outcomes(root), "REEE");
  EXPECT_EQ(root.totality.witness["input"], value("-1"));
  EXPECT_EQ(range_of(root), "[0,1]");
  // A range failure becomes the sentence of the range status.
  const FunctionAnalysis tangent = analysed(declared("tan(x)", "[0,2]"));
  // The interval [0,2] contains the pole pi/2, about 1.57, so the image is not that of one
  // continuous branch. The same pole is the witness against totality, kept as the product 1/2 *
  // pi.
  EXPECT_EQ(tangent.range_status.outcome, "unavailable");
  EXPECT_EQ(tangent.range_status.detail, "This range requires a finite interval decomposition.");
  EXPECT_EQ(tangent.totality.witness["input"], json::to_value(mul(num("1", "2"), pi())));
  EXPECT_EQ(tangent.injectivity.detail, "An injectivity check is unavailable.");
  // A parameter is substituted before the form is recognised.
  expression::Bindings p;
  p.emplace("a", num("3"));
  EXPECT_EQ(range_of(analysed(declared("a x + 1", "[0,1]"), p)), "[1,4]");
}

TEST(FunctionAnalysis, PiecewiseFunctions) {
  // Builds a function on [0,2] whose first piece is x on [0,1] and whose second varies. The body
  // given to declared is replaced at once, and the open end at 1 keeps the piece domains disjoint.
  const auto pieces = [](const char* second) {
    FunctionSpec f = declared("x", "[0,2]");
    f.body = piecewise({Piece{"x", typed_set("[0,1]"), Box<Expr>(typed_expr("x"))},
                        Piece{"x", typed_set("(1,2]"), Box<Expr>(typed_expr(second))}});
    return f;
  };
  // The second piece takes (1,2] to (3,4], which does not meet [0,1]. Injective pieces with
  // disjoint images make the whole function injective.
  const FunctionAnalysis apart = analysed(pieces("x+2"));
  EXPECT_EQ(outcomes(apart), "EEEE");
  EXPECT_EQ(range_of(apart), R"([0,1]\cup (3,4])");
  EXPECT_EQ(apart.totality.detail, "The pieces cover the declared domain and are defined there.");
  EXPECT_EQ(apart.range_status.detail, "The exact piece images are combined.");
  EXPECT_EQ(apart.codomain_inclusion.detail, "Every piece image is contained in the codomain.");
  EXPECT_EQ(apart.injectivity.detail, "Each piece is injective and their images are disjoint.");
  ASSERT_TRUE(apart.expression_domain);
  EXPECT_EQ(apart.expression_domain->latex(), "[0,2]");

  // The second piece now takes (1,2] to (1/2,3/2], which meets [0,1]: 3/4 and 5/4 both give 3/4.
  // The analysis reports this as unresolved and gives no refutation.
  const FunctionAnalysis overlapping = analysed(pieces("x-1/2"));
  EXPECT_EQ(outcomes(overlapping), "EEEU");
  EXPECT_EQ(overlapping.injectivity.detail, "Piece injectivity or disjoint images are unresolved.");

  // A gap in the cover: nothing of the whole is established.
  FunctionSpec gap = pieces("x+2");
  // The pieces end at 2, so the inputs in (2,3] belong to no piece.
  gap.domain = typed_set("[0,3]");
  const FunctionAnalysis open = analysed(gap);
  EXPECT_EQ(outcomes(open), "UUUU");
  EXPECT_EQ(open.totality.detail, "The pieces do not establish totality on the declared domain.");
  EXPECT_EQ(open.range_status.detail, "A piece has no established exact image.");
  EXPECT_EQ(open.codomain_inclusion.detail, "The complete piece image or inclusion is unresolved.");
}

TEST(FunctionAnalysis, FailuresThatEndTheAnalysis) {
  auto budget = algebra::Budget::default_();
  // The name sin is refused as a function name, and that refusal comes back as an error of
  // analyse, not as an unavailable decision.
  FunctionSpec nameless = declared("x");
  nameless.name = "sin";
  EXPECT_EQ(failure(analyse(nameless, {}, budget).error()), "invalid_function: Choose a function name and bound input.");

  auto cancelled = algebra::Budget::default_();
  // The flag is set before the call, so the analysis has to notice it and return the error in
  // place of a partial result.
  cancelled.cancel->store(true);
  const auto stopped = analyse(declared("sin(x)"), {}, cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().code, std::string_view("canceled"));
}

}  // namespace
}  // namespace lumaro::functions::analysis_tests
