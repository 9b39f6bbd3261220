// Periodic families: the family model, linear readings, writing back, and the
// solving of trigonometric equations into families.
//
// Every reading here is all or nothing: a rational failure (the 256-bit bound,
// a division by zero), a refused polynomial form or an exhausted budget makes
// the answer none, so a line outside the model simply is not periodic.
#include "core/lines/lines_periodic.hpp"

#include <set>

#include "core/algebra/form.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/scalar/symbols.hpp"

namespace lumaro::algebra::lines::periodic {

namespace {

// Trades a Result for an optional and drops the error, which is how the all-or-nothing readings
// turn a rational failure into none. The parameter is taken by value, so moving its content out
// touches no object of the caller.
template <class T>
std::optional<T> ok(core::Result<T> r) {
  if (!r) return std::nullopt;
  return std::move(*r);
}

// Judges by the name alone, so the rest of the id plays no part: with the id form "s:x", "s:k" is
// an integer letter and "s:x" is not.
bool is_letter_name(std::string_view id) {
  std::string_view n = algebra::name(id);
  return n == "k" || n == "n" || n == "m";
}

// The ids come out sorted and without repeats; parameter_of relies on that order to pick the same
// letter each time.
std::set<std::string> symbols_of(const ScalarItem& item) {
  std::set<std::string> ids;
  for (const Expr& e : item.expressions()) e.symbols(ids);
  return ids;
}

// The bound check is unwrapped without a test, so pass only integers known to fit. The callers
// here pass the numerator or denominator of an existing Rational.
Expr whole(const mpz_class& n) { return Expr::Rational{Rational::bounded(mpq_class(n)).value()}; }

// Builds one flat Multiply with the factors in the order given, and that order is the one the
// written line keeps, as in 2·k·π.
template <class... E>
Expr product(E... factors) {
  std::vector<Expr> list;
  (list.push_back(std::move(factors)), ...);
  return Expr::Multiply{std::move(list)};
}

// The relations of a line read as a list of families: one relation, or the
// relations of an "or" line; none for any other item.
std::optional<std::vector<scalar::Related>> relations_of(const ScalarItem& item) {
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item))
    return std::vector<scalar::Related>{scalar::Related{r->operator_, r->left, r->right}};
  if (const auto* j = std::get_if<ScalarItem::Joined>(&item)) {
    // A list of families stands for the union of their values, so a line joined by anything other
    // than "or" cannot be read as one.
    if (j->joiner != "or") return std::nullopt;
    return j->relations;
  }
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------
// Families

core::Result<Rational> reduced(const Rational& value, const Rational& period) {
  // A period of zero fails here as a division by zero, and that failure is passed on to the
  // caller.
  Rational q = LUMARO_TRY(value.div(period));
  mpz_class floor_q;
  // Rounds towards minus infinity, which keeps the remainder from being negative. For −1/6 with
  // period 2 the quotient is −1/12, its floor −1, and the result −1/6 + 2 = 11/6; truncation would
  // leave −1/6.
  mpz_fdiv_q(floor_q.get_mpz_t(), q.gmp_numerator().get_mpz_t(), q.gmp_denominator().get_mpz_t());
  // Worked out on raw GMP values, so only the final remainder has to pass the bound, not the
  // product in between.
  mpq_class r = value.gmp() - mpq_class(floor_q) * period.gmp();
  r.canonicalize();
  return Rational::bounded(std::move(r));
}

core::Result<Family> Family::new_(const Rational& offset, const Rational& period) {
  // The sign of the period carries no information, because k runs over both positive and negative
  // integers.
  Rational p = period.abs();
  // Must come before the reduction, which would divide by zero. The offset of a single value stays
  // as given: 13/6 is not folded to 1/6, since these are different solutions when nothing repeats.
  if (p == Rational::zero()) return Family{offset, p};
  Rational o = LUMARO_TRY(reduced(offset, p));
  return Family{std::move(o), std::move(p)};
}

// Compares each family with those already kept, so the first of a group of equals survives and the
// order of the line is preserved.
std::vector<Family> distinct(const std::vector<Family>& families) {
  std::vector<Family> kept;
  for (const Family& f : families) {
    bool repeated = false;
    if (f.period != Rational::zero()) {
      for (const Family& k : kept) {
        // Only equal periods are compared. A family with period 1 that contains another with
        // period 2 does not absorb it.
        if (k.period != f.period) continue;
        auto gap = k.offset.sub(f.offset);
        // When the arithmetic leaves the bound the pair counts as different, so a failure can keep
        // a repeat but never drop a family.
        if (!gap) continue;
        auto q = gap->div(f.period);
        // Two offsets name the same set when they differ by a whole number of periods: 1/6 and
        // 13/6 with period 2 give a gap of −2 and a quotient of −1, a repeat.
        if (q && q->is_integer()) {
          repeated = true;
          break;
        }
      }
    }
    if (!repeated) kept.push_back(f);
  }
  return kept;
}

std::vector<Family> tidy(const std::vector<Family>& families) {
  std::vector<Family> list = distinct(families);
  // Merging is tried only when exactly two families remain after the repeats are gone; longer
  // lists come back as distinct left them.
  if (list.size() != 2) return list;
  const Family& a = list[0];
  const Family& b = list[1];
  if (a.period != b.period || a.period == Rational::zero()) return list;
  auto gap = b.offset.sub(a.offset);
  if (!gap) return list;
  auto q = gap->abs().div(a.period);
  // The solutions of cos(x) = 0 show the merge: {1/2, 2} and {3/2, 2} lie 1 apart, half of 2, and
  // become {1/2, 1}. Any other gap, or a failed division, leaves the list as it is.
  if (!q || *q != Rational::make("1", "2").value()) return list;
  auto half = a.period.div(rational(2));
  if (!half) return list;
  // Built without new_ because the normal form already holds: of two offsets in [0, period) that
  // lie half a period apart, the smaller is below half the period.
  return {Family{std::min(a.offset, b.offset), *half}};
}

// ---------------------------------------------------------------------------
// Linear forms

bool Lin::is_constant() const {
  // A multiple of π does not count as constant here, so lin refuses to divide by π, and times
  // multiplies π by something other than a plain number only through its special case.
  return pi == Rational::zero() && unknown == Rational::zero() && letter == Rational::zero() &&
         pi_letter == Rational::zero();
}

bool Lin::is_zero() const { return is_constant() && constant == Rational::zero(); }

std::optional<Lin> Lin::map(const Lin& form, const std::function<core::Result<Rational>(const Rational&)>& op) {
  Lin out;
  // Pairs each coefficient with its destination. A new field of Lin has to be added here and in
  // the sum inside lin, or it would be lost without notice.
  for (auto [from, to] : {std::pair{&form.constant, &out.constant}, std::pair{&form.pi, &out.pi},
                          std::pair{&form.unknown, &out.unknown}, std::pair{&form.letter, &out.letter},
                          std::pair{&form.pi_letter, &out.pi_letter}}) {
    auto r = op(*from);
    if (!r) return std::nullopt;
    *to = std::move(*r);
  }
  return out;
}

std::optional<Lin> Lin::times(const Lin& a, const Lin& b) {
  // The constant cases come first and also cover zero, which is_constant accepts. A constant
  // scales all coefficients of the other form, so the result stays linear.
  if (a.is_constant()) return map(b, [&](const Rational& c) { return c.mul(a.constant); });
  if (b.is_constant()) return map(a, [&](const Rational& c) { return c.mul(b.constant); });
  // Both tests demand that the other four coefficients vanish. A mixed form such as π + 1 times k
  // would need a letter term and a π-letter term together, and is refused.
  auto only_pi = [](const Lin& f) {
    return f.constant == Rational::zero() && f.unknown == Rational::zero() && f.letter == Rational::zero() &&
           f.pi_letter == Rational::zero() && f.pi != Rational::zero();
  };
  auto only_letter = [](const Lin& f) {
    return f.constant == Rational::zero() && f.unknown == Rational::zero() && f.pi == Rational::zero() &&
           f.pi_letter == Rational::zero() && f.letter != Rational::zero();
  };
  const Lin* pi_side = nullptr;
  const Lin* letter_side = nullptr;
  if (only_pi(a) && only_letter(b)) {
    pi_side = &a;
    letter_side = &b;
  } else if (only_letter(a) && only_pi(b)) {
    pi_side = &b;
    letter_side = &a;
  } else {
    // Products such as x·k, π·π or x·x have no place among the five coefficients.
    return std::nullopt;
  }
  // π times k is the one product of two non-constant forms that Lin can hold. In 2·k·π, 2·k gives
  // letter 2, and multiplying by π gives pi_letter 2.
  auto c = pi_side->pi.mul(letter_side->letter);
  if (!c) return std::nullopt;
  Lin out;
  out.pi_letter = std::move(*c);
  return out;
}

// Reads bottom-up: each node turns the forms of its parts into one form, and a part that cannot be
// read makes the whole reading none.
std::optional<Lin> lin(const Expr& expr, std::string_view unknown, std::optional<std::string_view> letter) {
  auto sum = [](const Lin& a, const Lin& b) -> std::optional<Lin> {
    Lin out;
    for (auto [x, y, to] : {std::tuple{&a.constant, &b.constant, &out.constant}, std::tuple{&a.pi, &b.pi, &out.pi},
                            std::tuple{&a.unknown, &b.unknown, &out.unknown},
                            std::tuple{&a.letter, &b.letter, &out.letter},
                            std::tuple{&a.pi_letter, &b.pi_letter, &out.pi_letter}}) {
      auto r = x->add(*y);
      if (!r) return std::nullopt;
      *to = std::move(*r);
    }
    return out;
  };
  return std::visit(
      [&](const auto& node) -> std::optional<Lin> {
        using T = std::decay_t<decltype(node)>;
        Lin out;
        if constexpr (std::is_same_v<T, Expr::Rational>) {
          out.constant = node.value;
          return out;
        } else if constexpr (std::is_same_v<T, Expr::Symbol>) {
          // The unknown is tested before the letter, so if both ids were equal the symbol would
          // read as the unknown. Any third symbol ends the reading.
          if (node.id == unknown) {
            out.unknown = Rational::one();
            return out;
          }
          if (letter && node.id == *letter) {
            out.letter = Rational::one();
            return out;
          }
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, Expr::Constant>) {
          // π is the one named constant with a coefficient of its own; others are refused, not
          // approximated.
          if (node.name != "pi") return std::nullopt;
          out.pi = Rational::one();
          return out;
        } else if constexpr (std::is_same_v<T, Expr::Negate>) {
          auto inner = lin(*node.value, unknown, letter);
          if (!inner) return std::nullopt;
          return Lin::map(*inner, [](const Rational& c) -> core::Result<Rational> { return c.neg(); });
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          // The sum starts from the default Lin, which serves as the zero form.
          for (const Expr& term : node.terms) {
            auto t = lin(term, unknown, letter);
            if (!t) return std::nullopt;
            auto s = sum(out, *t);
            if (!s) return std::nullopt;
            out = std::move(*s);
          }
          return out;
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          // The product starts from 1 so that the first factor goes through the constant case of
          // times and arrives unchanged. Starting from the default form would make every product
          // zero.
          out.constant = Rational::one();
          for (const Expr& factor : node.factors) {
            auto f = lin(factor, unknown, letter);
            if (!f) return std::nullopt;
            auto p = Lin::times(out, *f);
            if (!p) return std::nullopt;
            out = std::move(*p);
          }
          return out;
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          auto d = lin(*node.denominator, unknown, letter);
          // Only a non-zero plain number may divide: x/2 is read, while 1/x, x/π and x/(1 − 1)
          // give none.
          if (!d || !d->is_constant() || d->constant == Rational::zero()) return std::nullopt;
          auto n = lin(*node.numerator, unknown, letter);
          if (!n) return std::nullopt;
          return Lin::map(*n, [&](const Rational& c) { return c.div(d->constant); });
        } else {
          // Powers, roots and calls are refused even when their value is rational, since nothing
          // is evaluated here beyond the arithmetic above.
          return std::nullopt;
        }
      },
      static_cast<const Expr::Base&>(expr));
}

std::optional<Family> of_relation(const Expr& left, const Expr& right, std::string_view unknown,
                                  std::optional<std::string_view> letter, bool degrees) {
  // With everything on one side the relation is a·x + rest = 0, so each part of the answer is
  // minus its coefficient over a. For 2x = π/3 + 2kπ the form has unknown 2, pi −1/3 and pi_letter
  // −2, giving offset 1/6 and period 1.
  auto f = lin(difference(left, right), unknown, letter);
  // Without the unknown there is nothing to solve for, and the divisions below would have a zero
  // divisor.
  if (!f || f->unknown == Rational::zero()) return std::nullopt;
  std::optional<Rational> offset;
  std::optional<Rational> period;
  if (degrees) {
    // A line in degrees holds plain numbers only, so any trace of π excludes that reading.
    if (f->pi != Rational::zero() || f->pi_letter != Rational::zero()) return std::nullopt;
    // The further division by 180 turns degrees into half-turns: x = 30 + 360k has constant −30
    // and letter −360, so offset 30/180 = 1/6 and period 360/180 = 2.
    auto o = detail::then(f->constant.neg().div(f->unknown), [](const Rational& v) { return v.div(rational(180)); });
    auto p = detail::then(f->letter.neg().div(f->unknown), [](const Rational& v) { return v.div(rational(180)); });
    offset = ok(std::move(o));
    period = ok(std::move(p));
  } else {
    // In radians the constant and the letter must both come with π. x = 2 or x = π + k is refused,
    // while x = 0 passes because its coefficients are all zero.
    if (f->constant != Rational::zero() || f->letter != Rational::zero()) return std::nullopt;
    offset = ok(f->pi.neg().div(f->unknown));
    period = ok(f->pi_letter.neg().div(f->unknown));
  }
  if (!offset || !period) return std::nullopt;
  // Normalising makes different writings of one family equal: −π/6 + 2kπ and 11π/6 + 2kπ both
  // become {11/6, 2}. Without a letter the period is zero and the offset stays unreduced.
  return ok(Family::new_(*offset, *period));
}

// ---------------------------------------------------------------------------
// Letters, π and sub-expressions

std::optional<std::string> parameter_of(const ScalarItem& item) {
  for (const std::string& id : symbols_of(item))
    if (is_letter_name(id)) return id;
  return std::nullopt;
}

bool holds_pi(const Expr& expr) {
  if (const auto* c = std::get_if<Expr::Constant>(&expr); c && c->name == "pi") return true;
  for (const Expr& child : children(expr))
    if (holds_pi(child)) return true;
  return false;
}

// The references point into the tree of `expr`, so they are valid only while that tree lives and
// is not changed. The recursive searches of this module walk through this list.
std::vector<std::reference_wrapper<const Expr>> children(const Expr& expr) {
  std::vector<std::reference_wrapper<const Expr>> out;
  std::visit(
      [&](const auto& node) {
        using T = std::decay_t<decltype(node)>;
        // Leaves have no sub-expressions, so this branch is empty on purpose and ends the
        // recursion.
        if constexpr (std::is_same_v<T, Expr::Rational> || std::is_same_v<T, Expr::Symbol> ||
                      std::is_same_v<T, Expr::Constant>) {
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          for (const Expr& e : node.terms) out.emplace_back(e);
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          for (const Expr& e : node.factors) out.emplace_back(e);
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          for (const Expr& e : node.of) out.emplace_back(e);
        } else if constexpr (std::is_same_v<T, Expr::Call> || std::is_same_v<T, Expr::Real>) {
          out.emplace_back(*node.argument);
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          out.emplace_back(*node.angle);
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          out.emplace_back(*node.numerator);
          out.emplace_back(*node.denominator);
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          out.emplace_back(*node.base);
          out.emplace_back(*node.exponent);
        } else if constexpr (std::is_same_v<T, Expr::Count>) {
          out.emplace_back(*node.n);
          out.emplace_back(*node.k);
        } else if constexpr (std::is_same_v<T, Expr::Derivative>) {
          out.emplace_back(*node.of);
          if (node.at) out.emplace_back(**node.at);
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          out.emplace_back(*node.base);
        } else if constexpr (std::is_same_v<T, Expr::Root> || std::is_same_v<T, Expr::NthRoot>) {
          out.emplace_back(*node.radicand);
        } else {
          // Makes a node kind that no branch names fail to compile, so it cannot slip through and
          // hide a symbol, a π or a call from the searches.
          static_assert(std::is_same_v<T, Expr::Negate> || std::is_same_v<T, Expr::Absolute> ||
                        std::is_same_v<T, Expr::Factorial>);
          out.emplace_back(*node.value);
        }
      },
      static_cast<const Expr::Base&>(expr));
  return out;
}

Rational rational(std::int64_t n) { return algebra::rational(n); }

// ---------------------------------------------------------------------------
// Writing families back

Expr turns_expr(const Rational& value, bool degrees) {
  if (degrees) {
    // A family of this module never comes near the bound; the value itself
    // stands in should a product ever leave it.
    return Expr::Rational{value.mul(rational(180)).value_or(value)};
  }
  // The numerator is written without its sign, which goes around the whole fraction at the end:
  // −2/3 becomes −((2·π)/3). A numerator of 1 is left out, so 1/6 is π/6.
  mpz_class n = abs(value.gmp_numerator());
  const mpz_class& d = value.gmp_denominator();
  Expr part = n == 1 ? Expr{Expr::Constant{"pi"}} : product(whole(n), Expr{Expr::Constant{"pi"}});
  if (d != 1) part = Expr::Divide{std::move(part), whole(d)};
  if (value.is_negative()) part = Expr::Negate{std::move(part)};
  return part;
}

// The factors stand in the order number, letter, π: a period of 2/3 in radians becomes (2·k·π)/3,
// and in degrees 120·k. The radian branch drops the sign, as families made by new_ have no
// negative period.
Expr period_expr(const Rational& period, std::string_view letter, bool degrees) {
  Expr k = Expr::Symbol{std::string(letter)};
  if (degrees) return product(Expr{Expr::Rational{period.mul(rational(180)).value_or(period)}}, std::move(k));
  mpz_class n = abs(period.gmp_numerator());
  const mpz_class& d = period.gmp_denominator();
  Expr part = n == 1 ? product(std::move(k), Expr{Expr::Constant{"pi"}})
                     : product(whole(n), std::move(k), Expr{Expr::Constant{"pi"}});
  if (d != 1) part = Expr::Divide{std::move(part), whole(d)};
  return part;
}

scalar::Related family_relation(std::string_view unknown, const Family& family, std::string_view letter,
                                bool degrees) {
  // A zero offset is left out, so the line reads x = 2·k·π with no leading 0, and turns_expr is
  // not asked to write 0·π.
  Expr right = family.offset == Rational::zero()
                   ? period_expr(family.period, letter, degrees)
                   : Expr{Expr::Add{{turns_expr(family.offset, degrees), period_expr(family.period, letter, degrees)}}};
  return scalar::Related{"eq", Expr::Symbol{std::string(unknown)}, std::move(right)};
}

ScalarItem families_line(std::string_view unknown, const std::vector<Family>& families, std::string_view letter,
                         bool degrees) {
  // A single family becomes a plain relation and several become an "or" line, the two shapes that
  // relations_of reads back.
  if (families.size() == 1) {
    scalar::Related r = family_relation(unknown, families.front(), letter, degrees);
    return ScalarItem::Relation{std::move(r.operator_), std::move(r.left), std::move(r.right)};
  }
  std::vector<scalar::Related> relations;
  relations.reserve(families.size());
  for (const Family& f : families) relations.push_back(family_relation(unknown, f, letter, degrees));
  return ScalarItem::Joined{"or", std::move(relations)};
}

// ---------------------------------------------------------------------------
// Trigonometric calls

bool functions_of(const Expr& expr, std::string_view unknown, std::vector<TrigCall>& calls) {
  // Reaching the unknown here means it stands outside a collected call, as in x + sen(x), and that
  // fails the whole expression.
  if (const auto* s = std::get_if<Expr::Symbol>(&expr)) return s->id != unknown;
  if (const auto* r = std::get_if<Expr::Real>(&expr)) {
    // A call whose argument lacks the unknown, such as sen(1), falls through to its children and
    // is treated as an ordinary constant part.
    if ((r->function == "sen" || r->function == "cos" || r->function == "tg") && holds(*r->argument, unknown)) {
      // The argument is not searched further, so sen(sen(x)) yields just the outer call; lin
      // refuses such an argument later. When the answer is false, `calls` may already hold some
      // entries.
      calls.emplace_back(r->function, *r->argument);
      return true;
    }
  }
  for (const Expr& child : children(expr))
    if (!functions_of(child, unknown, calls)) return false;
  return true;
}

bool same_argument(const Expr& a, const Expr& b, Budget& budget) {
  // Equal trees are settled without spending budget. The polynomial form is needed for different
  // writings such as x + x and 2·x; if it cannot be made, the arguments count as different.
  if (a == b) return true;
  auto form = polynomial::Form::from_expr(difference(a, b), budget);
  return form && form->numerator.is_zero();
}

Expr swapped(const Expr& expr, const std::function<std::optional<Expr>(const Expr&)>& replace) {
  return map_expr(expr, replace);
}

bool holds(const Expr& expr, std::string_view id) {
  std::set<std::string> ids;
  expr.symbols(ids);
  return ids.contains(std::string(id));
}

// The tables are static and built once, so the returned reference stays valid. A name other than
// the three gets a table with just the value 0 at angle 0.
const std::vector<std::pair<Expr, Rational>>& known(std::string_view function) {
  auto q = [](long n, long d = 1) { return Rational::make(std::to_string(n), std::to_string(d)).value(); };
  auto number = [&](long n, long d = 1) { return Expr{Expr::Rational{q(n, d)}}; };
  auto root = [&](long n) { return Expr{Expr::Root{number(n)}}; };
  auto over = [&](Expr e, long d) { return Expr{Expr::Divide{std::move(e), number(d)}}; };
  auto build = [&](Rational zero_angle, std::vector<std::pair<Expr, Rational>> bases, bool cosine) {
    std::vector<std::pair<Expr, Rational>> table;
    table.emplace_back(number(0), std::move(zero_angle));
    for (auto& [v, a] : bases) {
      // Adds the negative values by symmetry: cos(π − a) = −cos(a), while sine and tangent are
      // odd. Cosine 1/2 at 1/3 therefore gives −1/2 at 1 − 1/3 = 2/3, and sine 1/2 at 1/6 gives
      // −1/2 at −1/6.
      Rational minus = cosine ? Rational::one().sub(a).value() : a.neg();
      // This entry copies `v` and has to precede the next one, which moves it away.
      table.emplace_back(Expr::Negate{v}, std::move(minus));
      table.emplace_back(std::move(v), std::move(a));
    }
    return table;
  };
  static const auto sine = build(q(0),
                                 {{number(1, 2), q(1, 6)},
                                  {over(root(2), 2), q(1, 4)},
                                  {over(root(3), 2), q(1, 3)},
                                  {number(1), q(1, 2)}},
                                 false);
  static const auto cosine = build(q(1, 2),
                                   {{over(root(3), 2), q(1, 6)},
                                    {over(root(2), 2), q(1, 4)},
                                    {number(1, 2), q(1, 3)},
                                    {number(1), q(0)}},
                                   true);
  static const auto tangent = build(
      q(0), {{over(root(3), 3), q(1, 6)}, {number(1), q(1, 4)}, {root(3), q(1, 3)}}, false);
  static const auto other = build(q(0), {}, false);
  if (function == "sen") return sine;
  if (function == "cos") return cosine;
  if (function == "tg") return tangent;
  return other;
}

// Replaces the common call by one symbol, checks that the equation is of first degree in it, then
// tries the known values one by one.
std::optional<Solved> solved(const Expr& left, const Expr& right, std::string_view unknown, Budget& budget) {
  static const std::string kValue = "trig:value";
  Expr d = difference(left, right);
  std::vector<TrigCall> calls;
  if (!functions_of(d, unknown, calls) || calls.empty()) return std::nullopt;
  const auto& [function, argument] = calls.front();
  // One substitution is sound only if the calls share both function and argument, so sen(x) =
  // cos(x) and sen(x) = sen(2x) are not solved here.
  for (std::size_t i = 1; i < calls.size(); ++i)
    if (calls[i].first != function || !same_argument(argument, calls[i].second, budget)) return std::nullopt;
  auto arg = lin(argument, unknown, std::nullopt);
  // The argument must be a·x + b·π with a not zero, as of_equation divides by a. sen(2x + π/3)
  // gives coefficient 2 and shift 1/3; a plain number, as in sen(x + 30), is refused.
  if (!arg || arg->unknown == Rational::zero() || arg->constant != Rational::zero()) return std::nullopt;

  Expr p = swapped(d, [&](const Expr& node) -> std::optional<Expr> {
    const auto* r = std::get_if<Expr::Real>(&node);
    // The calls were all shown to have the same argument above, so the function name and the
    // presence of the unknown are enough to recognise them.
    if (r && r->function == function && holds(*r->argument, unknown)) return Expr{Expr::Symbol{kValue}};
    return std::nullopt;
  });
  auto form = polynomial::Form::from_expr(p, budget);
  // Degree 1 leaves a single solution for the value, so the search may stop at the first match;
  // sen(x)² = 1/4 has degree 2 and is refused. The denominator must be free of the value, and a
  // form that carries conditions is refused too.
  if (!form || !form->conditions.empty() || polynomial::Poly::degree(form->numerator, kValue) != 1 ||
      polynomial::Poly::degree(form->denominator, kValue) != 0)
    return std::nullopt;

  // The value is checked by exact substitution: for 2·sen(x) = 1 the left side 2v − 1 vanishes at
  // v = 1/2, giving angle 1/6. A value not in the table, such as 1/3, ends in none.
  for (const auto& [value, angle] : known(function)) {
    Expr at = swapped(p, [&](const Expr& node) -> std::optional<Expr> {
      const auto* s = std::get_if<Expr::Symbol>(&node);
      if (s && s->id == kValue) return value;
      return std::nullopt;
    });
    auto f = polynomial::Form::from_expr(at, budget);
    if (f && f->numerator.is_zero())
      return Solved{function, arg->unknown, arg->pi, angle, value};
  }
  return std::nullopt;
}

std::optional<std::vector<Family>> raw_families(std::string_view function, const Rational& angle) {
  // Tangent repeats every half-turn and takes each value once in it, so one family with period 1
  // is enough.
  if (function == "tg") return std::vector<Family>{{angle, rational(1)}};
  if (function == "sen") {
    auto other = Rational::one().sub(angle);
    if (!other) return std::nullopt;
    // Uses sin(π − α) = sin(α). The two families may coincide, as for angle 1/2 where 1 − 1/2 =
    // 1/2; the repeat is kept here and left to distinct.
    return std::vector<Family>{{angle, rational(2)}, {*other, rational(2)}};
  }
  if (function == "cos") return std::vector<Family>{{angle, rational(2)}, {angle.neg(), rational(2)}};
  return std::nullopt;
}

std::optional<std::vector<Family>> of_equation(const Expr& left, const Expr& right, std::string_view unknown,
                                               Budget& budget) {
  auto s = solved(left, right, unknown, budget);
  if (!s) return std::nullopt;
  auto raw = raw_families(s->function, s->angle);
  if (!raw) return std::nullopt;
  std::vector<Family> out;
  for (const Family& r : *raw) {
    // These are families of the argument a·x + b·π, not yet of x; they are normalised before the
    // shift and the coefficient are undone.
    auto arg = ok(Family::new_(r.offset, r.period));
    if (!arg) return std::nullopt;
    // Solves a·x + b = offset for x, and the period shrinks by the same factor. sen(2x) = 1/2 has
    // argument families {1/6, 2} and {5/6, 2}, which become {1/12, 1} and {5/12, 1}.
    auto offset = detail::then(arg->offset.sub(s->shift), [&](const Rational& v) { return v.div(s->coefficient); });
    auto period = arg->period.div(s->coefficient);
    if (!offset || !period) return std::nullopt;
    // Normalised again, because the shift can push the offset below zero and a negative
    // coefficient turns the period negative. sen(x + π/3) = 0 gives first −1/3 with period 2,
    // stored as {5/3, 2}.
    auto f = ok(Family::new_(*offset, *period));
    if (!f) return std::nullopt;
    out.push_back(std::move(*f));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Whole lines

namespace {

// A product equal to zero: the families of its factors, or none.
std::optional<std::vector<Family>> of_product(const scalar::Related& r, std::string_view unknown, bool degrees) {
  const Expr* prod = nullptr;
  // Either side may be the zero one, and it is recognised by its linear reading. `prod` and the
  // factor pointers below refer into `r`, which outlives them.
  if (auto z = lin(r.right, unknown, std::nullopt); z && z->is_zero())
    prod = &r.left;
  else if (auto zl = lin(r.left, unknown, std::nullopt); zl && zl->is_zero())
    prod = &r.right;
  if (prod == nullptr || !std::holds_alternative<Expr::Multiply>(*prod)) return std::nullopt;

  std::vector<const Expr*> factors;
  // Opens products nested inside products, so that each linear factor is seen on its own.
  std::function<void(const Expr&)> flatten = [&](const Expr& e) {
    if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
      for (const Expr& f : m->factors) flatten(f);
    } else {
      factors.push_back(&e);
    }
  };
  flatten(*prod);

  std::vector<Family> out;
  for (const Expr* f : factors) {
    if (auto c = lin(*f, unknown, std::nullopt); c && c->is_constant()) {
      // A zero factor makes the equation true for every value, which is no list of families. Other
      // constants never vanish and are skipped, like the 2 in 2·x·(x − π) = 0.
      if (c->constant == Rational::zero()) return std::nullopt;
      continue;
    }
    auto family = of_relation(*f, Expr::Rational{Rational::zero()}, unknown, std::nullopt, degrees);
    // One factor that cannot be read refuses the whole product, since its solutions would be
    // missing from the list. x·(x − π) = 0 reads as the single values 0 and 1.
    if (!family) return std::nullopt;
    out.push_back(std::move(*family));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<LineFamilies> families_of(const ScalarItem& item, std::string_view unknown, Budget& budget) {
  auto relations = relations_of(item);
  if (!relations) return std::nullopt;
  std::optional<std::string> letter = parameter_of(item);
  // The unit is decided once for the whole line: a π in any of its relations makes the others read
  // in radians as well.
  bool degrees = true;
  for (const Expr& e : item.expressions())
    if (holds_pi(e)) degrees = false;

  LineFamilies out;
  bool nonzero = false;
  out.periodic = letter.has_value();
  for (const scalar::Related& r : *relations) {
    if (r.operator_ != "eq") return std::nullopt;
    // The trigonometric reading comes first. It makes the line periodic even when no integer
    // letter is written, because its solutions repeat.
    if (auto solved_families = of_equation(r.left, r.right, unknown, budget)) {
      out.families.list.insert(out.families.list.end(), solved_families->begin(), solved_families->end());
      out.periodic = true;
      continue;
    }
    // Tried before the linear reading, which cannot take a product of two factors that both hold
    // the unknown.
    if (auto factors = of_product(r, unknown, degrees)) {
      for (const Family& f : *factors)
        if (f.offset != Rational::zero()) nonzero = true;
      out.families.list.insert(out.families.list.end(), factors->begin(), factors->end());
      continue;
    }
    std::optional<std::string_view> letter_id;
    // A view into `letter`, which lives until the function returns.
    if (letter) letter_id = *letter;
    auto family = of_relation(r.left, r.right, unknown, letter_id, degrees);
    if (!family) return std::nullopt;
    if (family->offset != Rational::zero() || family->period != Rational::zero()) nonzero = true;
    out.families.list.push_back(std::move(*family));
  }
  // Zero is written alike in both units, so degrees are claimed only if some family read from a
  // product or a linear relation is not zero. Solved equations do not count: sen(x) = 1/2 alone
  // leaves this false.
  out.families.degrees = degrees && nonzero;
  return out;
}

bool solvable(const scalar::Related& relation, std::string_view unknown, Budget& budget) {
  // The operator is tested first, so an inequality spends nothing from the budget.
  return relation.operator_ == "eq" && of_equation(relation.left, relation.right, unknown, budget).has_value();
}

std::vector<std::string> parameters(const ScalarItem& item) {
  std::optional<std::string> letter = parameter_of(item);
  if (!letter) return {};
  std::set<std::string> others = symbols_of(item);
  others.erase(*letter);
  // A second integer letter stays among the others, so a line in x, k and n has two symbols left
  // and gives an empty list.
  if (others.size() != 1) return {};
  Budget budget = Budget::default_();
  if (!families_of(item, *others.begin(), budget)) return {};
  return {*letter};
}

namespace {

// Whether a sine, cosine or tangent call stands anywhere in the tree: the only
// nodes functions_of collects, reached through the same children.
bool holds_trig_call(const Expr& expr) {
  if (const auto* r = std::get_if<Expr::Real>(&expr);
      r && (r->function == "sen" || r->function == "cos" || r->function == "tg"))
    return true;
  for (const Expr& child : children(expr))
    if (holds_trig_call(child)) return true;
  return false;
}

}  // namespace

bool may_be_periodic(const ScalarItem& item) {
  for (const Expr& e : item.expressions())
    if (holds_trig_call(e)) return true;
  return parameter_of(item).has_value();
}

std::optional<std::string> unknown_of(const ScalarItem& first, const ScalarItem& second) {
  std::optional<std::string> unknown;
  for (const std::string& id : letters(first, second)) {
    if (is_letter_name(id)) continue;
    // A second id that is not an integer letter makes the unknown ambiguous. When only integer
    // letters occur the answer is none as well.
    if (unknown) return std::nullopt;
    unknown = id;
  }
  return unknown;
}

namespace {

// Sends just the expressions through `replace`; operators, the joiner and the names of a function
// definition are carried over, so the kind of line stays the same.
ScalarItem rewritten(const ScalarItem& item, const std::function<std::optional<Expr>(const Expr&)>& replace) {
  return std::visit(
      [&](const auto& node) -> ScalarItem {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, ScalarItem::Expression>) {
          return ScalarItem::Expression{swapped(node.value, replace)};
        } else if constexpr (std::is_same_v<T, ScalarItem::Relation>) {
          return ScalarItem::Relation{node.operator_, swapped(node.left, replace), swapped(node.right, replace)};
        } else if constexpr (std::is_same_v<T, ScalarItem::FunctionDefinition>) {
          return ScalarItem::FunctionDefinition{node.function, node.argument, swapped(node.body, replace)};
        } else {
          std::vector<scalar::Related> relations;
          for (const scalar::Related& r : node.relations)
            relations.push_back(scalar::Related{r.operator_, swapped(r.left, replace), swapped(r.right, replace)});
          return ScalarItem::Joined{node.joiner, std::move(relations)};
        }
      },
      static_cast<const ScalarItem::Base&>(item));
}

}  // namespace

std::optional<std::pair<ScalarItem, ScalarItem>> as_letters(const ScalarItem& first, const ScalarItem& second,
                                                            Budget& budget) {
  const std::vector<std::string> ids = letters(first, second);
  // Integer letters are not set aside here as in unknown_of, so a pair that mentions both x and k
  // is refused.
  if (ids.size() != 1) return std::nullopt;
  const std::string unknown = ids.front();

  std::vector<TrigCall> calls;
  for (const Expr& e : first.expressions())
    if (!functions_of(e, unknown, calls)) return std::nullopt;
  // Marks where the calls of the second line begin in the shared list. The test below uses it to
  // require at least one call from each line.
  std::size_t from_first = calls.size();
  for (const Expr& e : second.expressions())
    if (!functions_of(e, unknown, calls)) return std::nullopt;
  if (from_first == 0 || calls.size() == from_first) return std::nullopt;

  const auto& [function, argument] = calls.front();
  for (std::size_t i = 1; i < calls.size(); ++i)
    if (calls[i].first != function || !same_argument(argument, calls[i].second, budget)) return std::nullopt;

  // The id is taken once from the first call, so both lines get the same symbol even if one writes
  // the argument as x + x and the other as 2·x.
  const std::string id = "trig:" + function + " " + argument.render(0);
  auto replace = [&](const Expr& node) -> std::optional<Expr> {
    const auto* r = std::get_if<Expr::Real>(&node);
    if (r && r->function == function && holds(*r->argument, unknown)) return Expr{Expr::Symbol{id}};
    return std::nullopt;
  };
  // Both lines are now ordinary lines in the new symbol: 2·sen(x) = 1 becomes 2·v = 1, with v
  // standing for the call.
  return std::pair{rewritten(first, replace), rewritten(second, replace)};
}

}  // namespace lumaro::algebra::lines::periodic
