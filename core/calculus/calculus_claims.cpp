// Checking what a line claims about derivatives, and naming the slip behind a
// wrong first derivative.
//
// Claims and slips are weighed by the line comparisons of the lines module, the
// same that judge every other line of working, so a derivative claim is right
// or wrong on the same terms as the line that follows it. The one thing they
// cannot settle is a differential whose sides name different letters (dz
// against 2xy·dx); `identity` decides those through the difference's
// polynomial form or by the values of both sides at six trial points.
#include <set>

#include "core/algebra/form.hpp"
#include "core/lines/lines.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/calculus/calculus.hpp"
#include "core/notation/notation.hpp"
#include "core/support/result.hpp"

namespace lumaro::calculus {
namespace {

using algebra::Budget;
using algebra::lines::Compared;
using algebra::polynomial::Form;

constexpr int kTrials = 6;

// Trial i (from 1) gives the j-th letter (from 0) the value i + j: every letter
// positive and no two alike, so logarithms and roots are defined and the
// letters do not cancel by coincidence.
algebra::lines::Values trial(const std::vector<std::string>& letters, int i) {
  algebra::lines::Values values;
  for (std::size_t j = 0; j < letters.size(); ++j)
    values.emplace(letters[j], algebra::rational(i + static_cast<std::int64_t>(j)));
  return values;
}

bool unequal_values(const algebra::lines::Sides& a, const algebra::lines::Sides& b) {
  return a.defined && b.defined && a.value && b.value && *a.value != *b.value;
}

// Two expressions compared as lines of working: the derivative claims and the
// slip search take no target letter and stay in the real numbers.
core::Result<Compared> compare_expressions(const ScalarItem& expected, const ScalarItem& written,
                                           Budget& budget) {
  return algebra::lines::compare_lines_in(expected, written, std::nullopt, Domain::Real,
                                          notation::Notation::portuguese(), budget);
}

// Only a comparison that succeeds and finds the same line counts; a failure,
// a difference and no verdict all count as not the same.
bool same_line(const ScalarItem& a, const ScalarItem& b, Budget& budget) {
  auto c = compare_expressions(a, b, budget);
  return c && std::holds_alternative<Compared::Same>(*c);
}

}  // namespace

core::Result<Compared> identity(const Expr& expected, const Expr& written, Budget& budget) {
  const Expr difference = algebra::difference(expected, written);
  const Form form = LUMARO_TRY(Form::from_expr(difference, budget));
  if (form.numerator.is_zero()) return Compared::same();
  std::set<std::string> named;
  difference.symbols(named);
  const std::vector<std::string> letters(named.begin(), named.end());
  const ScalarItem first = ScalarItem::Expression{expected};
  const ScalarItem second = ScalarItem::Expression{written};
  for (int i = 1; i <= kTrials; ++i) {
    algebra::lines::Values values = trial(letters, i);
    algebra::lines::Sides left = LUMARO_TRY(algebra::lines::sides(first, values, budget));
    algebra::lines::Sides right = LUMARO_TRY(algebra::lines::sides(second, values, budget));
    if (!unequal_values(left, right)) continue;
    algebra::lines::Shown::At at;
    at.values.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    at.first_sides = std::move(left);
    at.second_sides = std::move(right);
    return Compared::differs(std::move(at));
  }
  return Compared::unavailable("check_unavailable");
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
  const ScalarItem right_line = ScalarItem::Expression{right};
  const ScalarItem value_line = ScalarItem::Expression{value};
  for (std::uint8_t k = 0; k < kSlipCount; ++k) {
    Budget budget = Budget::default_();
    auto d = first_as(function, letter, k, budget);
    if (!d) continue;
    const ScalarItem t = ScalarItem::Expression{tidy(*d, budget)};
    if (same_line(t, right_line, budget)) continue;
    if (same_line(t, value_line, budget)) return std::string(slip_identifier(k));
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

// The expected value against the learner's, each as an expression line, in the
// Portuguese notation the engine's content is written in.
core::Result<Compared> compare_claim(const Expr& expected, const Expr& value, Budget& budget) {
  return algebra::lines::compare_lines(ScalarItem::Expression{expected}, ScalarItem::Expression{value}, std::nullopt,
                                       Domain::Real, budget);
}

core::Result<Derived> claim_of_differential(const Expr& left, Expr expected, const Expr& right,
                                            const Definitions& definitions, Budget& budget) {
  Expr value = LUMARO_TRY(resolve(right, definitions, budget));
  Compared c = LUMARO_TRY(compare_claim(expected, value, budget));
  if (const auto* u = std::get_if<Compared::Unavailable>(&c); u != nullptr && u->code == "needs_context")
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
  Compared c = LUMARO_TRY(compare_claim(expected, value, budget));
  std::optional<std::string> found;
  if (std::holds_alternative<Compared::Differs>(c) && node.order == 1) {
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
