/*
 * Gives the symbols of a scalar scope their exact rational values, as far as they have one.
 * scope_values finds the scope and its context in the snapshot, lets one resolver rewrite the
 * context's symbols in turn, and hands each rewritten expression to exact. That helper folds the
 * expression bottom-up and gives up as soon as a part is not built from rationals. One budget
 * serves the whole run, so the cost of all the symbols counts together.
 */
#include "app/foundation/geometry/values.hpp"

#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/resolver.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry {
namespace {

using scalar::Expr;

// The exact value of an expression built from rationals alone, or none.
std::optional<Rational> exact(const Expr& e) {
  if (const auto* r = std::get_if<Expr::Rational>(&e)) return r->value;
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    std::optional<Rational> inner = exact(*n->value);
    if (!inner) return std::nullopt;
    return inner->neg();
  }
  const auto fold = [](const std::vector<Expr>& items, bool add) -> std::optional<Rational> {
    // Starting from the neutral element makes an empty sum 0 and an empty product 1. Every item
    // must be exact: 0 times a free symbol still has no value.
    Rational total = add ? Rational::zero() : Rational::one();
    for (const Expr& item : items) {
      std::optional<Rational> v = exact(item);
      if (!v) return std::nullopt;
      core::Result<Rational> next = add ? total.add(*v) : total.mul(*v);
      if (!next) return std::nullopt;
      total = std::move(*next);
    }
    return total;
  };
  if (const auto* a = std::get_if<Expr::Add>(&e)) return fold(a->terms, true);
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) return fold(m->factors, false);
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    std::optional<Rational> top = exact(*d->numerator);
    std::optional<Rational> bottom = exact(*d->denominator);
    if (!top || !bottom || bottom->is_zero()) return std::nullopt;
    core::Result<Rational> q = top->div(*bottom);
    if (!q) return std::nullopt;
    return std::move(*q);
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    std::optional<Rational> base = exact(*p->base);
    // Zero to a power of 0 or below has no value; any other base to the power 0 gives 1, because
    // the loop below does not run. The cap bounds the number of multiplications and keeps the
    // negated exponent in range.
    if (!base || (p->exponent <= 0 && base->is_zero()) || p->exponent > 4096 || p->exponent < -4096)
      return std::nullopt;
    Rational out = Rational::one();
    for (std::int32_t i = 0; i < (p->exponent < 0 ? -p->exponent : p->exponent); ++i) {
      core::Result<Rational> next = out.mul(*base);
      if (!next) return std::nullopt;
      out = std::move(*next);
    }
    // A negative power goes through its positive one: 2 to the power -3 multiplies up to 8, then
    // gives 1/8.
    if (p->exponent < 0) {
      core::Result<Rational> inverse = Rational::one().div(out);
      if (!inverse) return std::nullopt;
      return std::move(*inverse);
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace

app::Result<std::map<std::string, std::optional<Rational>>> scope_values(const Snapshot& snapshot,
                                                                        const ScopeRef& group,
                                                                        algebra::Budget& budget) {
  const json::Value asked{{"scope", json::to_value(group)}};
  const connected::Scope* scope = LUMARO_TRY(connected::scope_for(snapshot, asked));
  const Context* context = LUMARO_TRY(connected::context_for_scope(snapshot, *scope));
  connected::operations::Resolver resolver(snapshot, *scope, *context, budget);
  std::map<std::string, std::optional<Rational>> values;
  for (const scalar::Symbol& symbol : context->symbols) {
    const Expr free = Expr::Symbol{symbol.id};
    app::Result<Expr> resolved = resolver.expr(free, ItemRef{}, {});
    if (!resolved) {
      // A budget stop ends the whole computation; any other failure leaves
      // this symbol without a single exact value.
      if (resolved.error().code == "canceled" || resolved.error().code == "computation_limit")
        return std::unexpected(std::move(resolved.error()));
      values.emplace(symbol.id, std::nullopt);
      continue;
    }
    // A symbol that resolves to itself is free and gets no entry, which keeps it apart from one
    // that resolves to something inexact. With x resolving to y + 1 and y free, x is present
    // without a value; with x resolving to 1/2 + 1/3, it holds 5/6.
    if (*resolved == free) continue;
    values.emplace(symbol.id, exact(*resolved));
  }
  return values;
}

}  // namespace lumaro::foundation::geometry
