// The derivative rules, the definitions an exercise learns and the
// derivative nodes of a line.
//
// Trees are copied on every rewrite and nothing is shared or cached between
// calls. One unit of work is charged per node the rules visit; the normal form
// charges through the polynomial forms.
#include "core/calculus/calculus.hpp"

#include <set>

#include "core/algebra/form.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"

namespace lumaro::calculus {
namespace {

using algebra::Budget;

constexpr std::string_view kUnavailable =
    "Lumaro takes this derivative in a later version: |x|, an angle in degrees, or more than the third.";
constexpr std::string_view kWriteLetter = "Write what the letter is above it: y = … or f(x) = …";
constexpr std::string_view kNameLetter = "Name the letter the derivative is taken by: d/dx.";
constexpr std::string_view kWriteFunction = "Write the function's definition above it: f(x) = …";

std::unexpected<MathError> fail(std::string_view code, std::string_view message) {
  return std::unexpected(algebra::error(code, message));
}

// Sees only a literal rational 0. An expression such as x − x, which merely equals zero, does not
// count, so the shortcuts built on this test depend on form, not on value.
bool is_zero(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.sign() == 0;
}
bool is_one(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value == Rational::one();
}

std::set<std::string> symbols_of(const Expr& e) {
  std::set<std::string> out;
  e.symbols(out);
  return out;
}
// Builds the whole symbol set on each call, so the rules walk a subtree again at every level they
// go down.
bool mentions(const Expr& e, std::string_view letter) { return symbols_of(e).contains(std::string(letter)); }

// The derivative of a named real function at u, without the chain factor.
core::Result<Expr> outer(std::string_view f, const Expr& u) {
  if (f == "sen") return real("cos", u);
  if (f == "cos") return negate(real("sen", u));
  if (f == "tg") return divide(number(1), squared(real("cos", u)));
  if (f == "cotg") return negate(divide(number(1), squared(real("sen", u))));
  if (f == "sec") return product({real("sec", u), real("tg", u)});
  if (f == "cosec") return negate(product({real("cosec", u), real("cotg", u)}));
  if (f == "ln") return divide(number(1), u);
  // The logarithm is to base 10: log u = ln u / ln 10, which leaves ln 10 in the denominator.
  if (f == "log") return divide(number(1), product({u, real("ln", number(10))}));
  if (f == "exp") return real("exp", u);
  if (f == "arctg") return divide(number(1), sum({number(1), squared(u)}));
  if (f == "arcsen") return divide(number(1), Expr(Expr::Root{sum({number(1), negate(squared(u))})}));
  if (f == "arccos") return negate(divide(number(1), Expr(Expr::Root{sum({number(1), negate(squared(u))})})));
  // A function outside the list is refused with an error, so a new name needs its line above
  // before expressions using it can be derived.
  return std::unexpected(unavailable());
}

bool bare_symbol(const Expr& e) { return std::holds_alternative<Expr::Symbol>(e); }

// One step of the rules under a slip choice; see first_as.
struct Rules {
  // A view and a reference are held here, so a Rules value must not outlive the arguments it was
  // built from; first_as uses it as a temporary.
  std::string_view x;
  // Empty for the true rules. Otherwise it picks the one wrong rule to apply, numbered 0 to 6 in
  // the is() tests below; any other number changes nothing.
  SlipChoice slip;
  Budget& budget;

  bool is(std::uint8_t index) const { return slip && *slip == index; }

  core::Result<Expr> d(const Expr& e) {
    LUMARO_CHECK(budget.charge(1));
    // A subtree without the letter is constant and gives 0 without being walked. A node that is
    // itself one of the kinds tested here still fails, so the answer does not turn into a silent
    // 0.
    if (!mentions(e, x)) {
      if (std::holds_alternative<Expr::Absolute>(e) || std::holds_alternative<Expr::Trig>(e))
        return std::unexpected(unavailable());
      if (std::holds_alternative<Expr::Call>(e) || std::holds_alternative<Expr::Derivative>(e))
        return fail("needs_context", kWriteFunction);
      return number(0);
    }
    return std::visit([this](const auto& node) { return rule(node); }, static_cast<const Expr::Base&>(e));
  }

  core::Result<Expr> rule(const Expr::Rational&) { return number(0); }
  core::Result<Expr> rule(const Expr::Constant&) { return number(0); }
  core::Result<Expr> rule(const Expr::Symbol& s) { return number(s.id == x ? 1 : 0); }
  core::Result<Expr> rule(const Expr::Negate& n) { return negate(LUMARO_TRY(d(*n.value))); }

  core::Result<Expr> rule(const Expr::Add& a) {
    std::vector<Expr> terms;
    for (const Expr& t : a.terms) {
      // Slip 6 keeps a constant term instead of dropping it: x² + 5 gives 2x + 5.
      if (is(6) && !mentions(t, x)) {
        terms.push_back(t);
        continue;
      }
      terms.push_back(LUMARO_TRY(d(t)));
    }
    return sum(std::move(terms));
  }

  core::Result<Expr> rule(const Expr::Multiply& m) {
    if (is(2)) {
      std::size_t with_letter = 0;
      for (const Expr& f : m.factors) with_letter += mentions(f, x) ? 1 : 0;
      // Slip 2 multiplies the derivatives: x·sen(x) gives 1·cos(x). With a single factor holding
      // the letter that would be the right answer, so such a product falls through to the true
      // rule.
      if (with_letter >= 2) {
        std::vector<Expr> factors;
        for (const Expr& f : m.factors) factors.push_back(mentions(f, x) ? LUMARO_TRY(d(f)) : f);
        return product(std::move(factors));
      }
    }
    std::vector<Expr> terms;
    // One term per factor, with that factor replaced by its derivative and the rest copied:
    // x·sen(x) gives sen(x) + x·cos(x). Constant factors have derivative 0 and add no term.
    for (std::size_t i = 0; i < m.factors.size(); ++i) {
      Expr di = LUMARO_TRY(d(m.factors[i]));
      if (is_zero(di)) continue;
      std::vector<Expr> factors = m.factors;
      factors[i] = std::move(di);
      terms.push_back(product(std::move(factors)));
    }
    return sum(std::move(terms));
  }

  core::Result<Expr> rule(const Expr::Divide& q) {
    const Expr& u = *q.numerator;
    const Expr& v = *q.denominator;
    Expr du = LUMARO_TRY(d(u));
    Expr dv = LUMARO_TRY(d(v));
    // A constant denominator needs no quotient rule: x²/3 gives 2x/3, not a fraction over 3².
    // Slips 3 and 4 therefore show only when the letter is below the line.
    if (is_zero(dv)) return divide(std::move(du), v);
    // Slip 3 swaps the two products, which turns the sign round; slip 4 adds them instead of
    // subtracting. For x/(x + 1) the true numerator is (x + 1) − x.
    if (is(3)) return divide(sum({product({u, dv}), negate(product({du, v}))}), squared(v));
    if (is(4)) return divide(sum({product({du, v}), product({u, dv})}), squared(v));
    return divide(sum({product({du, v}), negate(product({u, dv}))}), squared(v));
  }

  core::Result<Expr> rule(const Expr::IntegerPower& p) {
    const std::int32_t n = p.exponent;
    Expr du = LUMARO_TRY(d(*p.base));
    // Exponents 1 and 2 are lowered to 1 and to the bare base, so no power of 0 or 1 is built. An
    // exponent of 0 needs no case here, as the factor n makes the true product 0.
    Expr lowered = n == 1   ? number(1)
                   : n == 2 ? *p.base
                            : Expr(Expr::IntegerPower{*p.base, static_cast<std::int32_t>(std::int64_t{n} - 1)});
    // For (2x + 1)³ the true result is 3·(2x + 1)²·2. Slip 0 leaves the exponent at 3, slip 1
    // loses the factor 3, and slip 5 loses the inner 2.
    if (is(0)) return product({number(n), Expr(p), std::move(du)});
    if (is(1)) return product({std::move(lowered), std::move(du)});
    // A base that is the letter alone has inner derivative 1, so there is no factor to forget and
    // the true rule applies.
    if (is(5) && !bare_symbol(*p.base)) return product({number(n), std::move(lowered)});
    return product({number(n), std::move(lowered), std::move(du)});
  }

  core::Result<Expr> rule(const Expr::Power& p) {
    const Expr& a = *p.base;
    const Expr& b = *p.exponent;
    Expr da = LUMARO_TRY(d(a));
    Expr db = LUMARO_TRY(d(b));
    // Constant exponent: b·a^(b − 1)·a'. This avoids the general form below, which would bring in
    // ln a where it is not needed.
    if (is_zero(db)) return product({b, Expr(Expr::Power{a, sum({b, number(-1)})}), std::move(da)});
    // Constant base: 2^x gives 2^x·ln(2).
    if (is_zero(da)) return product({Expr(p), real("ln", a), std::move(db)});
    // Both parts vary: a^b·(b'·ln a + b·a'/a), so x^x gives x^x·(ln(x) + x/x), with the fraction
    // left as it stands.
    return product({Expr(p), sum({product({std::move(db), real("ln", a)}), divide(product({b, std::move(da)}), a)})});
  }

  core::Result<Expr> rule(const Expr::Root& r) {
    Expr du = LUMARO_TRY(d(*r.radicand));
    // √u gives u'/(2·√u); the original root node is reused as the factor below.
    return divide(std::move(du), product({number(2), Expr(r)}));
  }

  core::Result<Expr> rule(const Expr::NthRoot& r) {
    Expr du = LUMARO_TRY(d(*r.radicand));
    const auto k = static_cast<std::int64_t>(r.index);
    // The k-th root of u gives u' over k times that root to the power k − 1; for the cube root of
    // x this is 1/(3·(∛x)²).
    return divide(std::move(du),
                  product({number(k), Expr(Expr::IntegerPower{Expr(r), static_cast<std::int32_t>(k - 1)})}));
  }

  core::Result<Expr> rule(const Expr::Real& f) {
    Expr du = LUMARO_TRY(d(*f.argument));
    Expr outside = LUMARO_TRY(outer(f.function, *f.argument));
    // Slip 5 leaves out the chain factor: sen(2x) gives cos(2x) instead of cos(2x)·2. The inner
    // derivative has been computed already, so an argument that cannot be derived fails under the
    // slip too.
    if (is(5) && !bare_symbol(*f.argument)) return outside;
    return product({std::move(outside), std::move(du)});
  }

  // derive_one expands calls to learned functions before the rules run, so a call that arrives
  // from there has no definition.
  core::Result<Expr> rule(const Expr::Call&) { return fail("needs_context", kWriteFunction); }
  core::Result<Expr> rule(const Expr::Derivative&) { return fail("needs_context", kWriteFunction); }
  core::Result<Expr> rule(const Expr::Common&) { return std::unexpected(unavailable()); }
  core::Result<Expr> rule(const Expr::Absolute&) { return std::unexpected(unavailable()); }
  core::Result<Expr> rule(const Expr::Trig&) { return std::unexpected(unavailable()); }
  core::Result<Expr> rule(const Expr::Factorial&) { return std::unexpected(unavailable()); }
  core::Result<Expr> rule(const Expr::Count&) { return std::unexpected(unavailable()); }
};

// The pointer leads into the definitions' own map and holds only while that entry is left in
// place; null means nothing was learned for the id.
const Expr* learned_value(const Definitions& definitions, const std::string& id) {
  auto it = definitions.values.find(id);
  return it == definitions.values.end() ? nullptr : &it->second;
}

}  // namespace

// --- Builders -------------------------------------------------------------------

Expr number(std::int64_t n) { return Expr::Rational{algebra::rational(n)}; }

// Flattens nested sums by one level and drops literal zeros, but adds no numbers and collects no
// like terms; that is left to tidy. An empty list gives 0, and a single term comes back without a
// wrapper.
Expr sum(std::vector<Expr> terms) {
  std::vector<Expr> out;
  for (Expr& t : terms) {
    if (auto* a = std::get_if<Expr::Add>(&t)) {
      for (Expr& inner : a->terms) out.push_back(std::move(inner));
    } else if (!is_zero(t)) {
      out.push_back(std::move(t));
    }
  }
  if (out.empty()) return number(0);
  if (out.size() == 1) return std::move(out.front());
  return Expr::Add{std::move(out)};
}

// A literal zero settles the whole product, ones are dropped and nested products are flattened by
// one level. Numbers are not multiplied out: 2 and 3 stay two factors. An empty list gives 1.
Expr product(std::vector<Expr> factors) {
  std::vector<Expr> out;
  for (Expr& f : factors) {
    if (is_zero(f)) return number(0);
    if (is_one(f)) continue;
    if (auto* m = std::get_if<Expr::Multiply>(&f)) {
      for (Expr& inner : m->factors) out.push_back(std::move(inner));
    } else {
      out.push_back(std::move(f));
    }
  }
  if (out.empty()) return number(1);
  if (out.size() == 1) return std::move(out.front());
  return Expr::Multiply{std::move(out)};
}

// Zero stays as it is and a double minus cancels; a number such as 5 becomes a Negate node around
// 5, not the rational −5.
Expr negate(Expr e) {
  if (is_zero(e)) return e;
  if (auto* n = std::get_if<Expr::Negate>(&e)) return std::move(*n->value);
  return Expr::Negate{std::move(e)};
}

Expr divide(Expr numerator, Expr denominator) {
  if (is_zero(numerator)) return numerator;
  if (is_one(denominator)) return numerator;
  return Expr::Divide{std::move(numerator), std::move(denominator)};
}

Expr squared(Expr e) { return Expr::IntegerPower{std::move(e), 2}; }

Expr real(std::string_view function, Expr argument) { return Expr::Real{std::string(function), std::move(argument)}; }

// Matches the whole id exactly; nodes for which the callback returns nothing are left to map_expr.
Expr put(const Expr& expr, std::string_view id, const Expr& value) {
  return algebra::map_expr(expr, [&](const Expr& e) -> std::optional<Expr> {
    if (const auto* s = std::get_if<Expr::Symbol>(&e); s != nullptr && s->id == id) return value;
    return std::nullopt;
  });
}

MathError unavailable() { return algebra::error("derivative_unavailable", kUnavailable); }

// --- Definitions and finding derivatives ------------------------------------------

void Definitions::learn(const ScalarItem& item) {
  if (const auto* f = std::get_if<ScalarItem::FunctionDefinition>(&item)) {
    // A later definition of the same function replaces the earlier one.
    functions.insert_or_assign(f->function, std::make_pair(f->argument, f->body));
    return;
  }
  const auto* r = std::get_if<ScalarItem::Relation>(&item);
  if (r == nullptr || r->operator_ != "eq") return;
  const auto* s = std::get_if<Expr::Symbol>(&r->left);
  if (s == nullptr) return;
  const std::set<std::string> named = symbols_of(r->right);
  // y = x² is learned under y, while y = 5 and y = y + 1 are passed over and leave an earlier
  // value in place. A right side with a derivative is refused too: derive_one puts values in after
  // resolving, so the rules would meet that node and fail.
  if (named.empty() || named.contains(s->id) || has_derivative(r->right)) return;
  values.insert_or_assign(s->id, r->right);
}

bool has_derivative(const Expr& expr) {
  if (std::holds_alternative<Expr::Derivative>(expr)) return true;
  for (const Expr& child : algebra::children(expr))
    if (has_derivative(child)) return true;
  return false;
}

// True when exactly two bytes follow the last colon and the first is d, as in ":dx". Without a
// colon the answer is no, so a plain "dx" is an ordinary letter.
bool is_differential(std::string_view id) {
  const std::size_t colon = id.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view rest = id.substr(colon + 1);
  return rest.size() == 2 && rest[0] == 'd';
}

// The d goes after the last colon and the prefix is kept: "a:x" becomes "a:dx". An id with no
// colon gains one, as is_differential looks for it: "x" becomes ":dx".
std::string differential_of(std::string_view id) {
  const std::size_t colon = id.rfind(':');
  if (colon == std::string_view::npos) return ":d" + std::string(id);
  return std::string(id.substr(0, colon)) + ":d" + std::string(id.substr(colon + 1));
}

// Removes the one byte after the last colon: "a:dx" becomes "a:x". The id should have passed
// is_differential; one ending in its colon would make the second substr throw.
std::string letter_of(std::string_view differential) {
  const std::size_t colon = differential.rfind(':');
  return std::string(differential.substr(0, colon + 1)) + std::string(differential.substr(colon + 2));
}

// Looks for differentials as well as derivative nodes, since a line such as dy = 2x·dx may hold
// only the former.
bool item_has_derivative(const ScalarItem& item) {
  for (const Expr& e : item.expressions()) {
    if (has_derivative(e)) return true;
    for (const std::string& id : symbols_of(e))
      if (is_differential(id)) return true;
  }
  return false;
}

// --- Rules ------------------------------------------------------------------------

core::Result<Expr> first_as(const Expr& expr, std::string_view letter, SlipChoice slip, Budget& budget) {
  // A single pass whose result is not tidied; an empty slip gives the true derivative.
  return Rules{letter, slip, budget}.d(expr);
}

core::Result<Expr> derivative(const Expr& expr, std::string_view letter, std::uint8_t order, Budget& budget) {
  if (order < 1 || order > 3) return std::unexpected(unavailable());
  Expr e = expr;
  // Each pass derives the tidied result of the one before, so x³ at order 2 goes through 3x² to
  // 6x. Tidying in between keeps the uncollected terms of one pass from multiplying in the next.
  for (std::uint8_t i = 0; i < order; ++i) e = tidy(LUMARO_TRY(first_as(e, letter, std::nullopt, budget)), budget);
  return e;
}

Expr tidy(const Expr& expr, Budget& budget) {
  using algebra::polynomial::Form;
  using algebra::polynomial::Poly;
  auto form = Form::from_expr(expr, budget);
  // Tidying never fails: when no normal form can be built, or it holds a root, the expression
  // comes back unchanged. A budget refusal is swallowed here as well and surfaces only at a later
  // charge.
  if (!form || Poly::has_root(form->numerator) || Poly::has_root(form->denominator)) return expr;
  Expr numerator = Poly::expr(form->numerator);
  const std::optional<Rational> below = Poly::scalar(form->denominator);
  if (below && below->is_one()) return numerator;
  return divide(std::move(numerator), Poly::expr(form->denominator));
}

// Both no letter and several letters fail: a·x does not say which of the two is the variable.
core::Result<std::string> only_letter(const Expr& expr) {
  const std::set<std::string> named = symbols_of(expr);
  if (named.size() != 1) return fail("needs_context", kNameLetter);
  return *named.begin();
}

core::Result<Expr> total_differential(const Expr& expr, const Definitions& definitions, Budget& budget) {
  // Learned letters give way to their values first, so with y = x² the differential of y comes out
  // in dx. Differentials already present are left alone.
  const Expr e = algebra::map_expr(expr, [&](const Expr& node) -> std::optional<Expr> {
    const auto* s = std::get_if<Expr::Symbol>(&node);
    if (s == nullptr || is_differential(s->id)) return std::nullopt;
    if (const Expr* value = learned_value(definitions, s->id)) return *value;
    return std::nullopt;
  });
  std::vector<Expr> terms;
  // One partial derivative per remaining letter, the others held constant, times that letter's
  // differential: x²·y gives 2xy·dx + x²·dy. With no letters left the sum is empty and the result
  // is 0.
  for (const std::string& id : symbols_of(e)) {
    if (is_differential(id)) continue;
    Expr t = tidy(LUMARO_TRY(first_as(e, id, std::nullopt, budget)), budget);
    terms.push_back(product({std::move(t), Expr(Expr::Symbol{differential_of(id)})}));
  }
  return tidy(sum(std::move(terms)), budget);
}

// --- Derivative nodes ---------------------------------------------------------------

core::Result<Expr> resolve(const Expr& expr, const Definitions& definitions, Budget& budget) {
  // The callback can return only a replacement or nothing, so the first error is carried out
  // through this variable.
  std::optional<MathError> failure;
  Expr out = algebra::map_expr(expr, [&](const Expr& node) -> std::optional<Expr> {
    const auto* d = std::get_if<Expr::Derivative>(&node);
    if (d == nullptr) return std::nullopt;
    // After a failure the remaining derivative nodes are returned untouched, which saves their
    // work; the rewritten tree is then thrown away.
    if (failure) return node;
    auto value = derive_one(*d->of, d->by, d->order, d->at ? &**d->at : nullptr, definitions, budget);
    if (!value) {
      failure = std::move(value).error();
      return node;
    }
    return std::move(*value);
  });
  if (failure) return std::unexpected(std::move(*failure));
  return out;
}

// Works together with resolve: nested derivative nodes inside the operand and the point are
// resolved first, each call on a smaller subtree. Order 0 stands for a differential, an empty by
// for a letter that was not named, and a null at for no point.
core::Result<Expr> derive_one(const Expr& of, std::string_view by, std::uint8_t order, const Expr* at,
                              const Definitions& definitions, Budget& budget) {
  if (order == 0) {
    Expr r = LUMARO_TRY(resolve(of, definitions, budget));
    return total_differential(r, definitions, budget);
  }
  Expr r = LUMARO_TRY(resolve(of, definitions, budget));
  std::optional<Expr> point;
  if (at != nullptr) point = LUMARO_TRY(resolve(*at, definitions, budget));

  if (!by.empty()) {
    // A lone letter other than by must have a learned value. Without this test dy/dx with y
    // unknown would treat y as a constant and answer 0.
    if (const auto* s = std::get_if<Expr::Symbol>(&r); s != nullptr && s->id != by) {
      const Expr* value = learned_value(definitions, s->id);
      if (value == nullptr) return fail("needs_context", kWriteLetter);
      r = *value;
    }
    // Runs on the value just put in as well, so y = u² with u = 3x becomes (3x)² and dy/dx is 18x.
    // Calls to unknown functions stay and fail later in the rules.
    r = algebra::map_expr(r, [&](const Expr& node) -> std::optional<Expr> {
      if (const auto* c = std::get_if<Expr::Call>(&node)) {
        auto it = definitions.functions.find(c->function);
        if (it != definitions.functions.end()) return put(it->second.second, it->second.first, *c->argument);
        return std::nullopt;
      }
      // The letter by is never replaced, even when it has a learned value, since it must remain
      // the variable. Other letters without a value stay as constants: a·x by x gives a.
      if (const auto* s = std::get_if<Expr::Symbol>(&node); s != nullptr && s->id != by) {
        if (const Expr* value = learned_value(definitions, s->id)) return *value;
      }
      return std::nullopt;
    });
    return derivative(r, by, order, budget);
  }

  if (const auto* s = std::get_if<Expr::Symbol>(&r)) {
    if (auto it = definitions.functions.find(s->id); it != definitions.functions.end()) {
      const auto& [argument, body] = it->second;
      Expr d = LUMARO_TRY(derivative(body, argument, order, budget));
      if (!point) return d;
      // The point goes in only after deriving: for f(x) = x² at 3, 2x becomes 6, whereas putting 3
      // in first would leave the constant 9 with derivative 0.
      return tidy(put(d, argument, *point), budget);
    }
    if (const Expr* value = learned_value(definitions, s->id)) {
      // With no letter named, the learned value must hold exactly one: y = x² is derived by x,
      // while y = a·x fails.
      const std::string letter = LUMARO_TRY(only_letter(*value));
      return derivative(*value, letter, order, budget);
    }
    return fail("needs_context", kWriteLetter);
  }
  const std::string letter = LUMARO_TRY(only_letter(r));
  return derivative(r, letter, order, budget);
}

}  // namespace lumaro::calculus
