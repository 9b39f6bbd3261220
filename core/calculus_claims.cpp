// Checking what a line claims about derivatives, and naming the slip behind a
// wrong first derivative.
//
// Two expressions are compared exactly through the polynomial form of their
// difference when it has one; expressions with named real functions (sen x,
// ln x), which have none, are compared by their values at the same trial
// points, where a difference also gives the witness shown to the learner.
#include <cmath>
#include <set>

#include "core/algebra/form.hpp"
#include "core/algebra/lines.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/calculus.hpp"
#include "core/result.hpp"

namespace lumaro::calculus {
namespace {

using algebra::Budget;
using algebra::polynomial::Form;

constexpr int kTrials = 6;
constexpr double kTolerance = 1e-9;

bool budget_failure(const MathError& e) { return e.code == "canceled" || e.code == "computation_limit"; }

std::vector<std::string> letters_of(const Expr& a, const Expr& b) {
  std::set<std::string> named;
  a.symbols(named);
  b.symbols(named);
  return {named.begin(), named.end()};
}

// Trial i (from 1) gives the j-th letter (from 0) the value i + j: every letter
// positive and no two alike, so logarithms and roots are defined and the
// letters do not cancel by coincidence.
std::map<std::string, Rational> trial(const std::vector<std::string>& letters, int i) {
  std::map<std::string, Rational> values;
  for (std::size_t j = 0; j < letters.size(); ++j)
    values.emplace(letters[j], algebra::rational(i + static_cast<std::int64_t>(j)));
  return values;
}

std::optional<double> approximately(const Expr& e, const std::map<std::string, Rational>& values, Budget& budget) {
  return algebra::lines::real_of(algebra::substitute(e, values), budget);
}

bool close(double a, double b) {
  return std::fabs(a - b) <= kTolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

core::Result<Shown> shown(const Expr& expected, const Expr& written, std::map<std::string, Rational> values,
                          Budget& budget) {
  Shown out;
  out.expected = LUMARO_TRY(value_at(expected, values, budget));
  out.written = LUMARO_TRY(value_at(written, values, budget));
  out.values.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
  return out;
}

// Six exact trials for a defined, unequal pair of values.
core::Result<std::optional<Shown>> exact_witness(const Expr& expected, const Expr& written,
                                                 const std::vector<std::string>& letters, Budget& budget) {
  for (int i = 1; i <= kTrials; ++i) {
    auto values = trial(letters, i);
    auto left = LUMARO_TRY(value_at(expected, values, budget));
    auto right = LUMARO_TRY(value_at(written, values, budget));
    if (left && right && *left != *right) return Shown{{values.begin(), values.end()}, left, right};
  }
  return std::nullopt;
}

bool same(const Expr& a, const Expr& b, Budget& budget) {
  auto c = compare(a, b, budget);
  return c && c->equivalent();
}

}  // namespace

core::Result<std::optional<Rational>> value_at(const Expr& expr, const std::map<std::string, Rational>& values,
                                               Budget& budget) {
  auto form = Form::from_expr(algebra::substitute(expr, values), budget);
  if (!form) {
    if (budget_failure(form.error())) return std::unexpected(std::move(form).error());
    return std::nullopt;
  }
  auto value = Form::scalar(*form);
  if (!value) return std::nullopt;
  return std::move(*value);
}

core::Result<Compared> compare(const Expr& expected, const Expr& written, Budget& budget) {
  const std::vector<std::string> letters = letters_of(expected, written);
  auto form = Form::from_expr(algebra::difference(expected, written), budget);
  if (form) {
    if (form->numerator.is_zero()) return Compared{Compared::Equivalent{}};
    if (auto witness = LUMARO_TRY(exact_witness(expected, written, letters, budget)))
      return Compared{Compared::Differs{std::move(*witness)}};
    return Compared{Compared::Undecided{"check_unavailable"}};
  }
  if (budget_failure(form.error())) return std::unexpected(std::move(form).error());
  bool all_agree = true;
  for (int i = 1; i <= kTrials; ++i) {
    auto values = trial(letters, i);
    const auto left = approximately(expected, values, budget);
    const auto right = approximately(written, values, budget);
    LUMARO_CHECK(budget.charge(0));
    if (!left || !right) {
      all_agree = false;
      continue;
    }
    if (!close(*left, *right))
      return Compared{Compared::Differs{LUMARO_TRY(shown(expected, written, std::move(values), budget))}};
  }
  if (all_agree) return Compared{Compared::Equivalent{}};
  return Compared{Compared::Undecided{"check_unavailable"}};
}

core::Result<Compared> identity(const Expr& expected, const Expr& written, Budget& budget) {
  const Form form = LUMARO_TRY(Form::from_expr(algebra::difference(expected, written), budget));
  if (form.numerator.is_zero()) return Compared{Compared::Equivalent{}};
  std::set<std::string> named;
  algebra::difference(expected, written).symbols(named);
  if (auto witness = LUMARO_TRY(exact_witness(expected, written, {named.begin(), named.end()}, budget)))
    return Compared{Compared::Differs{std::move(*witness)}};
  return Compared{Compared::Undecided{"check_unavailable"}};
}

// --- Slips ------------------------------------------------------------------------

std::string_view slip_identifier(std::uint8_t index) {
  static constexpr std::string_view kNames[kSlipCount] = {
      "power-exponent-kept", "power-coefficient-lost", "product-of-derivatives", "quotient-rule-order",
      "quotient-rule-order", "chain-factor-lost",      "constant-kept",
  };
  return index < kSlipCount ? kNames[index] : std::string_view{};
}

std::optional<std::string> slip(const Expr& function, std::string_view letter, const Expr& value, const Expr& right) {
  for (std::uint8_t k = 0; k < kSlipCount; ++k) {
    Budget budget = Budget::default_();
    auto d = first_as(function, letter, k, budget);
    if (!d) continue;
    const Expr t = tidy(*d, budget);
    if (same(t, right, budget)) continue;
    if (same(t, value, budget)) return std::string(slip_identifier(k));
  }
  return std::nullopt;
}

// --- Claims in a line -------------------------------------------------------------

namespace {

// The function and letter the slip search works with, when it can choose.
std::optional<std::pair<Expr, std::string>> slip_subject(const Expr::Derivative& node, const Expr& function,
                                                         const Definitions& definitions) {
  if (node.at) {
    const auto* of = std::get_if<Expr::Symbol>(&*node.of);
    const auto* at = std::get_if<Expr::Symbol>(&**node.at);
    if (of == nullptr || at == nullptr || !node.by.empty()) return std::nullopt;
    auto it = definitions.functions.find(of->id);
    if (it == definitions.functions.end()) return std::nullopt;
    return std::make_pair(put(it->second.second, it->second.first, **node.at), at->id);
  }
  if (!node.by.empty()) return std::make_pair(function, node.by);
  auto letter = only_letter(function);
  if (!letter) return std::nullopt;
  return std::make_pair(function, std::move(*letter));
}

core::Result<Derived> claim_of_differential(const Expr& left, Expr expected, const Expr& right,
                                            const Definitions& definitions, Budget& budget) {
  Expr value = LUMARO_TRY(resolve(right, definitions, budget));
  Compared c = LUMARO_TRY(compare(expected, value, budget));
  if (const auto* u = std::get_if<Compared::Undecided>(&c.outcome); u != nullptr && u->code == "needs_context")
    c = LUMARO_TRY(identity(expected, value, budget));
  const auto* node = std::get_if<Expr::Derivative>(&left);
  Expr function = node != nullptr ? *node->of : left;
  return Derived{Derived::Claimed{std::move(c), left, std::move(function), std::move(expected), std::move(value),
                                  std::nullopt}};
}

core::Result<Derived> claim_of_derivative(const Expr::Derivative& node, const Expr& left, const Expr& right,
                                          const Definitions& definitions, Budget& budget) {
  Expr expected = LUMARO_TRY(resolve(left, definitions, budget));
  Expr value = LUMARO_TRY(resolve(right, definitions, budget));
  Expr function;
  if (const auto* s = std::get_if<Expr::Symbol>(&*node.of)) {
    if (auto f = definitions.functions.find(s->id); f != definitions.functions.end()) {
      function = f->second.second;
    } else if (auto v = definitions.values.find(s->id); v != definitions.values.end()) {
      function = v->second;
    } else {
      function = *node.of;
    }
  } else {
    function = LUMARO_TRY(resolve(*node.of, definitions, budget));
  }
  Compared c = LUMARO_TRY(compare(expected, value, budget));
  std::optional<std::string> found;
  if (c.differs() && node.order == 1) {
    if (auto subject = slip_subject(node, function, definitions))
      found = slip(subject->first, subject->second, value, expected);
  }
  return Derived{
      Derived::Claimed{std::move(c), left, std::move(function), std::move(expected), std::move(value), found}};
}

}  // namespace

core::Result<std::optional<Derived>> derived(const ScalarItem& item, const Definitions& definitions,
                                             Budget& budget) {
  if (!item_has_derivative(item)) return std::nullopt;
  if (const auto* e = std::get_if<ScalarItem::Expression>(&item)) {
    Expr value = LUMARO_TRY(resolve(e->value, definitions, budget));
    return Derived{Derived::Resolved{ScalarItem::Expression{std::move(value)}}};
  }
  const auto* r = std::get_if<ScalarItem::Relation>(&item);
  if (r == nullptr) return std::unexpected(unavailable());
  const Expr& left = r->left;
  const auto* node = std::get_if<Expr::Derivative>(&left);

  std::optional<Expr> expected;
  if (const auto* s = std::get_if<Expr::Symbol>(&left); s != nullptr && is_differential(s->id)) {
    auto value = definitions.values.find(letter_of(s->id));
    if (value != definitions.values.end()) {
      expected = LUMARO_TRY(total_differential(value->second, definitions, budget));
    } else {
      expected = left;
    }
  } else if (node != nullptr && node->order == 0) {
    expected = LUMARO_TRY(resolve(left, definitions, budget));
  }
  const bool equation = r->operator_ == "eq";
  if (expected && equation) return claim_of_differential(left, std::move(*expected), r->right, definitions, budget);

  std::set<std::string> named;
  r->right.symbols(named);
  if (node != nullptr && equation && !named.empty())
    return claim_of_derivative(*node, left, r->right, definitions, budget);

  Expr resolved_left = LUMARO_TRY(resolve(left, definitions, budget));
  Expr resolved_right = LUMARO_TRY(resolve(r->right, definitions, budget));
  return Derived{Derived::Resolved{ScalarItem::Relation{r->operator_, std::move(resolved_left),
                                                        std::move(resolved_right)}}};
}

}  // namespace lumaro::calculus
