/*
 * Collects the identifiers an expression depends on and writes the texts used for trigonometric
 * unknowns and polynomials. Expr::symbols hands a Collector to the node's variant, and the
 * Collector calls symbols again on the children, so one set gathers the whole tree and repeated
 * identifiers merge.
 */
#include "core/scalar/symbols.hpp"

#include "core/scalar/item.hpp"
#include "core/scalar/values.hpp"

namespace lumaro::scalar {
namespace {

struct Collector {
  std::set<std::string>& into;

  void operator()(const Expr::Rational&) const {}
  void operator()(const Expr::Constant&) const {}
  void operator()(const Expr::Symbol& s) const { into.insert(s.id); }
  void operator()(const Expr::Negate& n) const { n.value->symbols(into); }
  void operator()(const Expr::Root& r) const { r.radicand->symbols(into); }
  void operator()(const Expr::Absolute& a) const { a.value->symbols(into); }
  void operator()(const Expr::Factorial& f) const { f.value->symbols(into); }
  void operator()(const Expr::IntegerPower& p) const { p.base->symbols(into); }
  void operator()(const Expr::NthRoot& r) const { r.radicand->symbols(into); }
  void operator()(const Expr::Add& a) const {
    for (const Expr& t : a.terms) t.symbols(into);
  }
  void operator()(const Expr::Multiply& m) const {
    for (const Expr& f : m.factors) f.symbols(into);
  }
  void operator()(const Expr::Common& c) const {
    for (const Expr& e : c.of) e.symbols(into);
  }
  void operator()(const Expr::Divide& d) const {
    d.numerator->symbols(into);
    d.denominator->symbols(into);
  }
  void operator()(const Expr::Power& p) const {
    p.base->symbols(into);
    p.exponent->symbols(into);
  }
  // The function's own identifier is listed beside the symbols of its argument; the Real branch
  // lists those of the argument alone.
  void operator()(const Expr::Call& c) const {
    into.insert(c.function);
    c.argument->symbols(into);
  }
  void operator()(const Expr::Real& r) const { r.argument->symbols(into); }
  void operator()(const Expr::Count& c) const {
    c.n->symbols(into);
    c.k->symbols(into);
  }
  void operator()(const Expr::Derivative& d) const {
    d.of->symbols(into);
    if (!d.by.empty()) into.insert(d.by);
    if (d.at) (*d.at)->symbols(into);
  }
  void operator()(const Expr::Trig& t) const {
    const auto degrees = trig_degrees(*t.angle);
    // A numeric angle with an exact value adds nothing, and neither does one where the function is
    // undefined, such as tg 90°. Otherwise the whole call becomes one unknown.
    if (degrees && trig_value(t.function, *degrees).outcome != TrigValue::Outcome::not_notable) return;
    into.insert(trig_symbol(t.function, *t.angle));
  }
};

}  // namespace

void Expr::symbols(std::set<std::string>& into) const { std::visit(Collector{into}, static_cast<const Base&>(*this)); }

// An angle that adds up to a number is written by its value, so sen(5 + 5) and sen 10 share
// "trig:sen 10°". Other angles are identified by their rendered text.
std::string trig_symbol(std::string_view function, const Expr& angle) {
  std::string out = "trig:";
  out += function;
  out += ' ';
  if (auto d = trig_degrees(angle)) {
    out += d->latex();
    out += "°";
  } else {
    angle.render(out, 0);
  }
  return out;
}

// The map's order gives ascending powers, and power 0 is written out too: 1 at power 0 and 3 at
// power 2 give "(1)*x^0+(3)*x^2".
std::string poly_text(const std::map<std::uint32_t, Rational>& polynomial) {
  if (polynomial.empty()) return "0";
  std::string out;
  bool first = true;
  for (const auto& [power, coefficient] : polynomial) {
    if (!first) out += '+';
    first = false;
    out += '(';
    out += coefficient.display();
    out += ")*x^";
    out += std::to_string(power);
  }
  return out;
}

}  // namespace lumaro::scalar
