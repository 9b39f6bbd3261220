// The pre-algebra book's inequality finder: a linear inequality solved the
// right way, and the lines of a sign read as equals and of a sign not turned
// after dividing by a negative coefficient.
#include <utility>

#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slips/prealgebra.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::prealgebra {

// Like terms add up in the slot of their degree, so x + 2x + 1 gives (3, 1). A sum that fails
// exactly ends the reading with nothing.
std::optional<std::pair<Rational, Rational>> linear(const scalar::Expr& e, std::string_view letter) {
  Rational a;
  Rational b;
  for (const scalar::Expr& t : terms(e)) {
    std::optional<Monomial> m = monomial(t, letter);
    if (!m || (m->degree != 0 && m->degree != 1)) return std::nullopt;
    Rational& slot = m->degree == 0 ? b : a;
    std::optional<Rational> added = checked(slot.add(m->coefficient));
    if (!added) return std::nullopt;
    slot = std::move(*added);
  }
  return std::pair{std::move(a), std::move(b)};
}

std::vector<Found> inequality(std::string_view op, const scalar::Expr& left, const scalar::Expr& right,
                              std::string_view letter) {
  std::optional<std::string> sign = inequality_sign(op);
  if (!sign || letter.empty()) return {};
  auto l = linear(left, letter);
  auto r = linear(right, letter);
  if (!l || !r) return {};
  // Letters are gathered on the left and numbers on the right: 3 − 2x < 7 gives a = −2, b = 7 − 3
  // = 4 and k = −2.
  std::optional<Rational> a = checked(l->first.sub(r->first));
  std::optional<Rational> b = checked(r->second.sub(l->second));
  // With a = 0 the letter cancels and the division below would have no meaning.
  if (!a || !b || *a == Rational::zero()) return {};
  std::optional<Rational> k = checked(b->div(*a));
  if (!k) return {};
  const bool negative = a->is_negative();
  // Dividing by a negative a turns the sign, so the example is solved as x > −2.
  const std::string solved_op = negative ? turned(op) : std::string(op);
  const scalar::Expr unknown = scalar::Expr::Symbol{std::string(letter)};
  const ScalarItem solved = ScalarItem::Relation{solved_op, unknown, num(*k)};
  std::vector<Found> out;
  // The wrong line keeps both members as given and changes just the sign to equals; it is not
  // solved.
  out.push_back(Found{ScalarItem::Relation{"eq", left, right}, solved, std::nullopt,
                      Named{{"sign", *sign}, {"solved", written_item(solved)}}, Slip::sign_became_equals});
  if (negative) {
    const std::string turned_sign = inequality_sign(turned(op)).value_or(*sign);
    // Same k as the solved line but with the original operator: x < −2 against x > −2.
    out.push_back(Found{ScalarItem::Relation{std::string(op), unknown, num(*k)}, solved, std::nullopt,
                        Named{{"k", spell(num(*a), 0)},
                              {"letter", std::string(slips::letter(letter))},
                              {"sign", *sign},
                              {"turned", turned_sign}},
                        Slip::sign_not_turned});
  }
  return out;
}

}  // namespace lumaro::slips::prealgebra
