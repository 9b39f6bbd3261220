// Exact real values: rationals and roots of quadratics with rational
// coefficients, and intervals between them.
//
// Nothing here approximates. A quadratic root is stored monic (a = 1) with a
// discriminant that is not the square of a rational, so a stored real one is
// irrational and two real values are equal exactly when they are structurally
// equal. Order questions (compare, a rational between two values, the sign of
// a polynomial at a value) are settled by enclosing each root in a rational
// bracket and halving it until the answer is certain; every halving charges
// the budget, which is the only bound on how close two values may be.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/algebra/polynomial.hpp"
#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::algebra::exact {

struct QuadraticRoot {
  Rational a;
  Rational b;
  Rational c;
  std::string branch;  // "minus": the smaller root; any other text: the larger
  bool minus() const { return branch == "minus"; }
  friend bool operator==(const QuadraticRoot&, const QuadraticRoot&) = default;
};

struct Bracket {
  Rational lo;
  Rational hi;
};

struct Exact {
  std::variant<Rational, QuadraticRoot> value;

  static Exact of(Rational r) { return Exact{std::move(r)}; }

  // The roots of a polynomial of degree <= 2 in `var`, with multiplicities.
  static core::Result<std::vector<std::pair<Exact, std::uint32_t>>> roots(const polynomial::Poly& p,
                                                                           std::string_view var, bool complex,
                                                                           Budget& budget);
  std::string latex() const;
  core::Result<Bracket> bracket() const;
  core::Result<void> refine(Bracket& bracket, Budget& budget) const;
  // -1, 0, +1.
  static core::Result<int> compare(const Exact& x, const Exact& y, Budget& budget);
  static core::Result<Rational> between(const std::optional<Exact>& lower, const std::optional<Exact>& upper,
                                        Budget& budget);
  // (A, B) with P(x) = A*x + B.
  core::Result<std::pair<Rational, Rational>> remainder(const polynomial::Poly& p, std::string_view var,
                                                        Budget& budget) const;
  core::Result<int> sign_at(const polynomial::Poly& p, std::string_view var, Budget& budget) const;
  core::Result<bool> zero_at(const polynomial::Poly& p, std::string_view var, Budget& budget) const;

  json::Value json_value() const;
  friend bool operator==(const Exact&, const Exact&) = default;
};

struct Interval {
  std::optional<Exact> lower;
  std::optional<Exact> upper;
  bool lower_closed = false;
  bool upper_closed = false;

  std::string latex() const;
  json::Value json_value() const;
  friend bool operator==(const Interval&, const Interval&) = default;
};

json::Value json_value(const std::optional<Exact>& value);
json::Value json_value(const std::vector<Interval>& intervals);

}  // namespace lumaro::algebra::exact
