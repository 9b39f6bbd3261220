// Exact analysis of function expressions: the shapes the engine knows in
// closed form, the exact roots of polynomials of degree at most two, proven
// windows for enumerating periodic families, and natural domains.
//
// Recognition (forms.cpp) is best effort and never fails: an expression
// without a known shape, a coefficient that will not evaluate, an undecided
// sign or a spent budget all give no answer, and a caller that must report a
// spent budget meets it at its own next charge. Every coefficient handed on
// is an exact value, evaluated as soon as it is formed, so nothing passed
// upward grows into a tree of builder nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/functions/declared.hpp"
#include "core/functions/expression.hpp"
#include "core/json/record.hpp"

namespace lumaro::functions::properties {

using domain::RealDomain;
using expression::Expr;

// One decided property: "established", "refuted" (with a witness value the
// learner can check), or "unavailable"; `detail` is the sentence shown. The
// outcome is kept as text and written as it stands (analysis_records.cpp).
struct Decision {
  std::string outcome;
  std::string detail;
  json::Value witness;  // null unless refuted

  static Decision yes(std::string detail);
  static Decision no(std::string detail, json::Value witness);
  static Decision unknown(std::string detail);

  bool operator==(const Decision&) const = default;
  static const json::Record& json_record();
};

// What the analysis of a declared function found. An absent domain or range
// is written as null; every member is always written.
struct FunctionAnalysis {
  std::optional<RealDomain> expression_domain;
  Decision totality;
  std::optional<RealDomain> range;
  Decision range_status;
  Decision codomain_inclusion;
  Decision injectivity;

  static const json::Record& json_record();
};

// f(x) = outer_scale * g(inner_scale * x + inner_shift) + outer_shift.
// g by `family`: "linear" (the identity), "square", "power" (power_base^t,
// base proven positive), or the name of an elementary call ("sin", "abs"...).
struct Form {
  std::string family;
  Expr outer_scale;
  Expr inner_scale;
  Expr inner_shift;
  Expr outer_shift;
  std::optional<Expr> power_base;
};

// c0 + c1 * x + c2 * x^2.
struct Quadratic {
  Expr c0;
  Expr c1;
  Expr c2;
};

// slope * x + intercept.
struct Line {
  Expr slope;
  Expr intercept;
};

// numerator / denominator, built but not evaluated.
struct RationalParts {
  Expr numerator;
  Expr denominator;
};

// Whether `e` is the rational zero node (a structural test, not a comparison).
bool is_rational_zero(const Expr& e);

// Exact evaluation without inputs.
core::Result<Expr> ev(Expr expression, algebra::Budget& budget);

// `input` names the variable; every other symbol is a parameter.
std::optional<Form> classify(const Expr& expression, std::string_view input, algebra::Budget& budget);
std::optional<Line> linear(const Expr& expression, std::string_view input, algebra::Budget& budget);
// One budget unit a call, recursive calls included.
std::optional<Quadratic> quadratic(const Expr& expression, std::string_view input, algebra::Budget& budget);
// The exact value of an expression that does not mention the input.
std::optional<Expr> constant(const Expr& expression, std::string_view input, algebra::Budget& budget);
// One budget unit a call; the degree of the parts is not bounded.
std::optional<RationalParts> rational_parts(const Expr& expression, std::string_view input,
                                            algebra::Budget& budget);

// The real roots of c0 + c1 x + c2 x^2: every input for the zero polynomial,
// else at most two exact values, (-c1 - sqrt D)/(2 c2) first (roots.cpp).
struct Roots {
  bool every_input = false;
  std::vector<Expr> values;
};
core::Result<Roots> polynomial_roots(Quadratic coefficients, algebra::Budget& budget);

// An integer window (k_lo, k_hi) outside which no offset + k * period lies in
// [lower, upper]: estimated in doubles, widened by two each side, then proven
// exactly (the member at k_lo strictly below lower, at k_hi strictly above
// upper). A window wider than 128 or beyond 10^12 is refused (roots.cpp).
struct Window {
  std::int64_t low = 0;
  std::int64_t high = 0;
};
core::Result<Window> enumeration_bounds(const Expr& lower, const Expr& upper, const Expr& offset,
                                        const Expr& period, algebra::Budget& budget);

// Natural domains (natural_domain.cpp).
//
// The natural domain of one elementary function by its exact name; the whole
// line for every other name.
RealDomain base_domain(std::string_view name);
// { scale * t + shift : t in domain }, neither sorted nor validated.
core::Result<RealDomain> affine_domain(const RealDomain& domain, const Expr& scale, const Expr& shift,
                                       algebra::Budget& budget);
// { x : inner_scale * x + inner_shift in the base domain of the family }.
core::Result<RealDomain> expression_domain(const Form& form, algebra::Budget& budget);
// Where the expression has a value as a function of `input`, or nothing when
// no admitted procedure covers it (a guess is never given).
core::Result<std::optional<RealDomain>> authored_domain(const Expr& expression, std::string_view input,
                                                        algebra::Budget& budget);

// Inclusion (inclusion.cpp).
//
// Whether every point of `a` lies in `b`: true when proven, false only when a
// definite point of `a` lies in an exclusion of `b`, nothing when undecided
// (an interval of `a` that no single interval of `b` covers is undecided, not
// false). Exclusions of `a` do not shrink it.
core::Result<std::optional<bool>> subset(const RealDomain& a, const RealDomain& b, algebra::Budget& budget);

// Ranges (range.cpp).
//
// The ten fixed inputs that the analysis tries in order to refute totality,
// codomain inclusion and injectivity: 0, 1, -1, 1/2, pi/6, 5pi/6, pi/2, -pi/2,
// pi, 2pi (built, not evaluated).
std::vector<Expr> samples();
// Where g of the family turns inside the one-interval domain `j`: 0 for
// "square" and "abs", (k + 1/2) pi for "sin" and k pi for "cos" when `j` is
// bounded, nothing for every other family.
core::Result<std::vector<Expr>> critical(std::string_view family, const RealDomain& j, algebra::Budget& budget);
// g(u) for the outer function of the form, evaluated exactly.
core::Result<Expr> base_value(const Form& form, Expr u, algebra::Budget& budget);

struct Range {
  RealDomain image;
  bool strictly_monotone = false;
};
// The exact image of the form on `domain`, from g's values at the ends of each
// interval of inner values, at its critical points and its limits at infinite
// ends and poles; refused ("range_unavailable") unless the inner values are
// proven to lie where g is defined.
core::Result<Range> range(const RealDomain& domain, const Form& form, algebra::Budget& budget);

// Analysis (analysis.cpp).
//
// Expression domain, totality, range, codomain inclusion and injectivity of a
// declared function under the parameter values. A property is established by
// an exact argument, refuted by one of the fixed samples (kept as the
// witness), or left unavailable with the reason; nothing is guessed, and a
// function holding a measured quantity gets no exact property at all.
core::Result<FunctionAnalysis> analyse(const FunctionSpec& function, const expression::Bindings& parameters,
                                       algebra::Budget& budget);

// Level roots (level_roots.cpp).
//
// Every x in one bounded window where the function takes the value `level`,
// as a JSON object: "set" ("empty", "finite", "domainWindow" or "piecewise"),
// "window", "values" (exact roots), "domain", "parts", "complete" and
// "verification" as the answer needs. Polynomial residuals of degree at most
// two are solved first, then recognised forms by inverting g (every branch of
// sin, cos and tan that meets the window). Each root is checked on the
// declared function itself; a root that cannot be confirmed fails the whole
// call. The codes "roots_unavailable", "comparison_unavailable" and
// "membership_unavailable" tell the caller a numerical search may still help.
core::Result<json::Value> level_roots(const FunctionSpec& function, const expression::Bindings& parameters,
                                      const Expr& level, const RealDomain& window, algebra::Budget& budget);

// Inverses (inverse.cpp).
//
// The inverse of a total, injective function with an established image, as a
// new declared function "<name>_inverse" of y on that image with the declared
// domain as codomain, in closed form: recognised forms by the inverse of their
// outer function (sine, cosine and tangent on the one monotone arc that holds
// the inner values), piecewise functions case by case. With `onto`, the
// declared codomain must be proven equal to the image. Refusals carry
// "inverse_unavailable".
core::Result<FunctionSpec> inverse(const FunctionSpec& function, const expression::Bindings& parameters, bool onto,
                                   algebra::Budget& budget);

}  // namespace lumaro::functions::properties
