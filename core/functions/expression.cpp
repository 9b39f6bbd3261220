// Builders and structural operations of function expressions.
//
// Every operation here recurses through the tree without a depth limit: trees
// from outside pass `validate` first, which bounds them to 65 levels.
#include "core/functions/expression.hpp"

#include <stdexcept>
#include <type_traits>
#include <utility>

namespace lumaro::functions::expression {

// The comparisons are defaulted here, where Expr is complete; the header declares these types
// while Expr is only forward-declared.
bool Piece::operator==(const Piece&) const = default;
bool node::Rational::operator==(const Rational&) const = default;
bool node::Approximate::operator==(const Approximate&) const = default;
bool node::Pi::operator==(const Pi&) const = default;
bool node::E::operator==(const E&) const = default;
bool node::Symbol::operator==(const Symbol&) const = default;
bool node::Negate::operator==(const Negate&) const = default;
bool node::Add::operator==(const Add&) const = default;
bool node::Multiply::operator==(const Multiply&) const = default;
bool node::Divide::operator==(const Divide&) const = default;
bool node::IntegerPower::operator==(const IntegerPower&) const = default;
bool node::PositiveRealPower::operator==(const PositiveRealPower&) const = default;
bool node::ElementaryCall::operator==(const ElementaryCall&) const = default;
bool node::FunctionCall::operator==(const FunctionCall&) const = default;
bool node::Piecewise::operator==(const Piecewise&) const = default;
bool node::Applied::operator==(const Applied&) const = default;
bool node::Restricted::operator==(const Restricted&) const = default;

static_assert(std::is_nothrow_move_constructible_v<Expr> && std::is_nothrow_move_assignable_v<Expr>);
// A new kind needs more than this number: its record at the same position in json_variant, since
// kind() looks the tag up by index, a lambda in children(), which does not compile without one,
// and one in substitute if it has operands, because the catch-all there would copy it unchanged.
// In evaluate.cpp, step takes whatever it did not match for Restricted.
static_assert(std::variant_size_v<ExprBase> == 16);

bool operator==(const Expr& a, const Expr& b) {
  // The casts select the variant's own comparison, which checks the kind first and then the active
  // node. Comparing a and b directly would call this operator again without end.
  return static_cast<const Expr::Base&>(a) == static_cast<const Expr::Base&>(b);
}

namespace {

// A measured zero does not count: dropping it from a sum would also drop its precision.
bool is_zero(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.is_zero();
}

// Joins several lambdas into one visitor, so std::visit picks the one for the active node type.
// Without the using-declaration the call operators of the different bases would be ambiguous.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

// ---- builders ----

Expr Expr::rational(std::int64_t numerator, std::int64_t denominator) {
  // Decimal text carries the full 64-bit range, the most negative value included, without a
  // negation that could overflow. The arguments 6 and 4 give 3/2.
  auto made = lumaro::Rational::make(std::to_string(numerator), std::to_string(denominator));
  if (!made) throw std::invalid_argument("Expr::rational: " + made.error().message);
  return Rational{std::move(*made)};
}

Expr Expr::one() { return Rational{lumaro::Rational::one()}; }
Expr Expr::zero() { return Rational{lumaro::Rational::zero()}; }

Expr Expr::plus(Expr left, Expr right) {
  if (is_zero(left)) return right;
  if (is_zero(right)) return left;
  return Add{std::move(left), std::move(right)};
}

// A zero factor is kept: 0 * (1/x) stays a product, so evaluation still meets the division and its
// condition on x.
Expr Expr::times(Expr left, Expr right) {
  if (left.is_one()) return right;
  if (right.is_one()) return left;
  return Multiply{std::move(left), std::move(right)};
}

// Only the denominator is looked at. 0/x and x/x stay quotients, because folding them would lose
// the condition that x is not zero.
Expr Expr::over(Expr numerator, Expr denominator) {
  if (denominator.is_one()) return numerator;
  return Divide{std::move(numerator), std::move(denominator)};
}

Expr Expr::negative(Expr value) {
  if (is_zero(value)) return value;
  // One layer is removed per call: the negation of -x gives x, while a rational 3 is wrapped and
  // does not become the rational -3.
  if (auto* inner = std::get_if<Negate>(&value)) {
    // Moved out before `value`, which owns it, is overwritten.
    Expr taken = std::move(*inner->value);
    return taken;
  }
  return Negate{std::move(value)};
}

// Exponents 0 and 1 are kept as written; x^0 still carries a condition on its base, which
// evaluation decides.
Expr Expr::pow(Expr base, std::int32_t exponent) { return IntegerPower{std::move(base), exponent}; }

Expr Expr::call(std::string_view name, Expr argument) {
  return ElementaryCall{std::string(name), std::move(argument)};
}

Expr Expr::restricted(Expr value, Expr input, RealDomain domain) {
  return Restricted{std::move(value), std::move(input), std::move(domain)};
}

Expr Expr::symbol(std::string_view id) { return Symbol{std::string(id)}; }

// ---- structural operations ----

std::string_view Expr::kind() const { return json_variant().alternatives[index()].tag; }

// The pointers lead into this tree and own nothing, so they end with it or with a change to the
// node. Applied lists its input before its body, Restricted its value before its input, and a
// Piecewise without cases gives an empty list.
std::vector<const Expr*> Expr::children() const {
  std::vector<const Expr*> out;
  std::visit(Overloaded{
                 [](const Rational&) {},
                 [](const Approximate&) {},
                 [](const Pi&) {},
                 [](const E&) {},
                 [](const Symbol&) {},
                 [&](const Negate& n) { out = {&*n.value}; },
                 [&](const Add& n) { out = {&*n.left, &*n.right}; },
                 [&](const Multiply& n) { out = {&*n.left, &*n.right}; },
                 [&](const Divide& n) { out = {&*n.left, &*n.right}; },
                 [&](const IntegerPower& n) { out = {&*n.base}; },
                 [&](const PositiveRealPower& n) { out = {&*n.base, &*n.exponent}; },
                 [&](const ElementaryCall& n) { out = {&*n.argument}; },
                 [&](const FunctionCall& n) { out = {&*n.argument}; },
                 [&](const Piecewise& n) {
                   out.reserve(n.cases.size());
                   for (const Piece& piece : n.cases) out.push_back(&*piece.value);
                 },
                 [&](const Applied& n) { out = {&*n.input, &*n.body}; },
                 [&](const Restricted& n) { out = {&*n.value, &*n.input}; },
             },
             static_cast<const Base&>(*this));
  return out;
}

namespace {

void collect_symbols(const Expr& e, std::set<std::string>& into) {
  if (const auto* s = std::get_if<Expr::Symbol>(&e)) {
    into.insert(s->id);
    return;
  }
  if (const auto* a = std::get_if<Expr::Applied>(&e)) {
    // The body gets a set of its own, so that erasing the binding cannot remove the same name
    // found elsewhere. For x + (x * z with x bound to y) the result is x, y and z.
    std::set<std::string> body;
    collect_symbols(*a->body, body);
    body.erase(a->binding);
    into.merge(body);
    // The input lies outside the binding's scope, so it is collected after the erase: an input x +
    // 1 under binding x still reports x.
    collect_symbols(*a->input, into);
    return;
  }
  // Only case values are reached for a Piecewise, so an input named just as a case argument is not
  // reported, though evaluation looks it up.
  for (const Expr* child : e.children()) collect_symbols(*child, into);
}

}  // namespace

std::set<std::string> Expr::symbols() const {
  std::set<std::string> out;
  collect_symbols(*this, out);
  return out;
}

bool Expr::has_approximation() const {
  if (std::holds_alternative<Approximate>(*this)) return true;
  for (const Expr* child : children())
    if (child->has_approximation()) return true;
  return false;
}

bool Expr::is_one() const {
  const auto* r = std::get_if<Rational>(this);
  return r != nullptr && r->value.is_one();
}

Expr Expr::substitute(const Bindings& replacements) const {
  const auto sub = [&](const Box<Expr>& child) { return child->substitute(replacements); };
  return std::visit(
      Overloaded{
          [&](const Symbol& n) -> Expr {
            // The replacement is returned without another walk, so all replacements act at once: x
            // to y together with y to x turns x - y into y - x, here written with Add and Negate.
            if (const auto it = replacements.find(n.id); it != replacements.end()) return it->second;
            return n;
          },
          [&](const Negate& n) -> Expr { return negative(sub(n.value)); },
          [&](const Add& n) -> Expr { return plus(sub(n.left), sub(n.right)); },
          [&](const Multiply& n) -> Expr { return times(sub(n.left), sub(n.right)); },
          [&](const Divide& n) -> Expr { return over(sub(n.left), sub(n.right)); },
          [&](const IntegerPower& n) -> Expr { return IntegerPower{sub(n.base), n.exponent}; },
          [&](const PositiveRealPower& n) -> Expr { return PositiveRealPower{sub(n.base), sub(n.exponent)}; },
          [&](const ElementaryCall& n) -> Expr { return call(n.function, sub(n.argument)); },
          [&](const FunctionCall& n) -> Expr { return FunctionCall{n.function, sub(n.argument)}; },
          [&](const Piecewise& n) -> Expr {
            Piecewise out;
            out.cases.reserve(n.cases.size());
            for (const Piece& piece : n.cases) {
              // A case argument is a name and cannot hold a value. Replacing x by the symbol t
              // renames it to t; replacing x by the rational 2 leaves it x, and chosen_case still
              // looks for x among the bindings.
              std::string argument = piece.argument;
              if (const auto it = replacements.find(piece.argument); it != replacements.end())
                if (const auto* renamed = std::get_if<Symbol>(&it->second)) argument = renamed->id;
              out.cases.push_back(Piece{std::move(argument), piece.domain, sub(piece.value)});
            }
            return out;
          },
          [&](const Applied& n) -> Expr {
            Expr body;
            // With binding x, input x, body x^2 and x replaced by 3, the input becomes 3 and the
            // body stays x^2. The map is copied only when it holds the binding; otherwise the body
            // shares the full set.
            if (replacements.contains(n.binding)) {
              Bindings outside = replacements;
              outside.erase(n.binding);
              body = n.body->substitute(outside);
            } else {
              body = sub(n.body);
            }
            return Applied{n.binding, sub(n.input), std::move(body), n.domain};
          },
          [&](const Restricted& n) -> Expr { return restricted(sub(n.value), sub(n.input), n.domain); },
          [&](const auto& leaf) -> Expr { return leaf; },
      },
      static_cast<const Base&>(*this));
}

namespace {

// Replaces every measured quantity of a JSON form by a rational of its value.
// Going through the JSON form reaches the expressions inside domains, which the
// tree walks above never enter.
void nominal_walk(json::Value& v) {
  if (v.is_array()) {
    for (json::Value& element : v) nominal_walk(element);
    return;
  }
  if (!v.is_object()) return;
  // The tag alone decides, so a symbol whose id is the text approximate is left as it is.
  if (const auto kind = v.find("kind"); kind != v.end() && kind->is_string() && *kind == "approximate") {
    const auto value = v.find("value");
    // Built aside first, because value points into v and would dangle once v is overwritten. The
    // precision is dropped here.
    json::Value replaced = {{"kind", "rational"}, {"value", value != v.end() ? *value : json::Value(nullptr)}};
    v = std::move(replaced);
    return;
  }
  for (auto& [key, member] : v.items())
    if (member.is_array() || member.is_object()) nominal_walk(member);
}

}  // namespace

Expr Expr::nominal() const {
  // A lone measurement needs no trip through JSON.
  if (const auto* a = std::get_if<Approximate>(this)) return Rational{a->value};
  // The walk edits a separate JSON copy, so this tree stays unchanged.
  json::Value form = json::to_value(*this);
  nominal_walk(form);
  auto back = json::from_value<Expr>(form);
  // A tree's own JSON form, with measurements made rationals, always reads back.
  if (!back) throw std::logic_error("Expr::nominal: " + back.error().message);
  return std::move(*back);
}

}  // namespace lumaro::functions::expression
