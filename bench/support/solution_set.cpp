/*
 * Turns a peer's written roots into exact values and proves them against the equation they are
 * said to solve. members_of() reads a set through surd_of() and gives up on the first member it
 * cannot read; solution_set_fault() then weighs each member in the line and compares their number
 * with the count of the line's real roots. same_members() relies on sets that have passed that
 * check.
 */
#include "bench/support/solution_set.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/compare.hpp"
#include "core/algebra/polynomial.hpp"
#include "core/algebra/real_roots.hpp"
#include "core/budget/budget.hpp"
#include "core/lines/lines.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::bench {

using algebra::exact::Exact;
using algebra::exact::QuadraticRoot;

std::optional<Exact> surd_of(const json::Value& member) {
  if (!member.is_array() || member.size() != 3) return std::nullopt;
  for (const json::Value& part : member)
    if (!part.is_string()) return std::nullopt;
  const auto p = fraction_of(member[0].get<std::string>());
  const auto q = fraction_of(member[1].get<std::string>());
  const auto d = fraction_of(member[2].get<std::string>());
  // A d of zero or less, or a fraction, is refused even when q is zero and d would not matter.
  if (!p || !q || !d || !d->is_integer() || d->sign() <= 0) return std::nullopt;
  if (q->is_zero()) return Exact::of(*p);
  // q·√d as the root of its square q²·d, when that is a rational's square.
  const auto square = q->mul(*q);
  if (!square) return std::nullopt;
  const auto radicand = square->mul(*d);
  if (!radicand) return std::nullopt;
  // Squaring lost the sign of q, so it is put back by adding or subtracting. For [1, -2, 9] the
  // radicand is 36, its root 6, and the value 1 - 6 = -5, a plain rational.
  if (const auto root = radicand->sqrt_exact()) {
    const auto value = q->is_negative() ? p->sub(*root) : p->add(*root);
    if (!value) return std::nullopt;
    return Exact::of(*value);
  }
  // p ± |q|·√d, the roots of x² − 2p·x + p² − q²·d.
  const auto twice = p->add(*p);
  const auto p_squared = p->mul(*p);
  if (!twice || !p_squared) return std::nullopt;
  // For [-3/2, 1/2, 17] the radicand is 17/4, twice is -3 and the constant 9/4 - 17/4 = -2: the
  // "plus" root of x² + 3x - 2.
  const auto constant = p_squared->sub(*radicand);
  if (!constant) return std::nullopt;
  return Exact{QuadraticRoot{Rational::one(), twice->neg(), *constant, q->is_negative() ? "minus" : "plus"}};
}

std::optional<std::vector<Exact>> members_of(const json::Value& set) {
  if (!set.is_array()) return std::nullopt;
  std::vector<Exact> members;
  for (const json::Value& member : set) {
    auto value = surd_of(member);
    if (!value) return std::nullopt;
    members.push_back(std::move(*value));
  }
  return members;
}

std::string solution_set_fault(const scalar::ScalarItem& line, const std::vector<Exact>& members) {
  namespace lines = algebra::lines;
  namespace real_roots = algebra::real_roots;
  auto budget = algebra::Budget::default_();
  const std::vector<std::string> names = lines::letters(line, line);
  if (names.size() != 1) return "the line is not in one letter";
  const std::string& letter = names.front();
  const auto set = lines::Set::of(line, budget);
  if (!set || set->parts.size() != 1 || set->parts.front().operator_ != "eq") return "the line is not one equation";
  const algebra::polynomial::Form& form = set->parts.front().form;
  // A zero numerator has no finite number of roots to count, so it is turned away before the
  // counting below.
  if (form.numerator.is_zero()) return "the line holds wherever it is defined, which no list of solutions is";
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string at = "x = " + members[i].latex();
    // Repeats must go before the count: {3, 3} would otherwise match the number of roots of a line
    // solved by 3 and 5.
    for (std::size_t j = 0; j < i; ++j)
      if (members[j] == members[i]) return at + " twice";
    const auto holds = lines::Set::holds(*set, members[i], letter, budget);
    // Two separate outcomes: the weighing itself may fail, or succeed and answer that the line
    // does not hold.
    if (!holds) return "the line could not be weighed at " + at + ": " + holds.error().message;
    if (!*holds) return "the line does not hold at " + at;
  }
  // As many distinct real roots as members: the numerator's, less those
  // where a condition (a denominator among them) vanishes.
  const auto counted = [&]() -> core::Result<std::uint32_t> {
    // Square-free first, so that a repeated root counts once. A numerator x² - 1 under the
    // condition x - 1 is left with x + 1, hence one solution.
    real_roots::Coefficients p =
        LUMARO_TRY(real_roots::square_free(LUMARO_TRY(real_roots::of(form.numerator, letter)), budget));
    for (const algebra::polynomial::Poly& condition : form.conditions)
      p = LUMARO_TRY(real_roots::without(p, LUMARO_TRY(real_roots::of(condition, letter)), budget));
    return real_roots::count(p, budget);
  }();
  if (!counted) return "the line's real solutions could not be counted: " + counted.error().message;
  // Each member is by now a distinct real solution, so an equal count means that none was missed.
  if (*counted != members.size())
    return "the line has " + std::to_string(*counted) + " real solution" + (*counted == 1 ? "" : "s") + ", not " +
           std::to_string(members.size());
  return {};
}

bool same_members(const std::vector<Exact>& a, const std::vector<Exact>& b) {
  if (a.size() != b.size()) return false;
  for (const Exact& member : a) {
    // Looking one way is enough only because the sizes are equal and neither set repeats a member;
    // {1, 1} would pass against {1, 2}.
    bool found = false;
    for (const Exact& other : b) found = found || other == member;
    if (!found) return false;
  }
  return true;
}

std::string set_text(const std::vector<Exact>& members) {
  std::string text = "{";
  for (std::size_t i = 0; i < members.size(); ++i) text += (i == 0 ? "" : ", ") + members[i].latex();
  return text + "}";
}

}  // namespace lumaro::bench
