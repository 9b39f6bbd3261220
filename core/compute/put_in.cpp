/*
 * Reads short mathematical texts as scalar items, finds the keys in them (a bare symbol, or sen,
 * cos or tg of a bare symbol), puts values in place of keys, and solves for the values of a key at
 * which two expressions are equal. Texts are parsed through read, and key_of decides what counts
 * as a key, so collecting, replacing and solving agree on it. Functions that read a text drop the
 * reason of a refusal and return an empty optional or, in value_that_equates, a default-made
 * Equating.
 */
#include "core/compute/put_in.hpp"

#include <gmpxx.h>

#include "core/algebra/form.hpp"
#include "core/support/result.hpp"
#include "core/compute/coefficients.hpp"
#include "core/interpret/interpret.hpp"
#include "core/scalar/polynomial.hpp"

namespace lumaro::put_in {
namespace {

// Key::latex_in writes a function that is neither sen nor cos as the tangent, so a name added here
// needs a branch there too.
bool is_applied_name(std::string_view f) { return f == "sen" || f == "cos" || f == "tg"; }

// A text that reads as a relation or another kind of item gives none, the same as one that cannot
// be read.
std::optional<Expr> expression_of(std::string_view text) {
  auto item = read(text);
  if (!item) return std::nullopt;
  auto* e = std::get_if<ScalarItem::Expression>(&*item);
  if (e == nullptr) return std::nullopt;
  return std::move(e->value);
}

// True for a key at any depth keys_in reaches, so 2·sen(x) counts as well as x. Callers use it to
// accept plain values only.
bool has_key(const Expr& e) {
  Keys found;
  keys_in(e, found);
  return !found.empty();
}

// The unknown a key stands for while solving.
std::string unknown_id(const Key& key) {
  // Applied keys share the one ϑ id whatever their function and symbol. That is enough because
  // value_that_equates solves for a single key at a time, so two of them cannot meet in one
  // polynomial.
  if (const auto* s = std::get_if<Key::Symbol>(&key.which)) return std::string(kPrefix) + ":" + s->name;
  return std::string(kPrefix) + ":ϑ";
}

std::string latex_of(const Rational& r) { return r.latex(); }

}  // namespace

// The function is written with the row's own name for it while the symbol stays as it is: with
// "sin" as the row's sine, sen of x becomes \operatorname{sin} x.
std::string Key::latex_in(const notation::Notation& row) const {
  if (const auto* s = std::get_if<Symbol>(&which)) return s->name;
  const auto& a = std::get<Applied>(which);
  const std::string& name = a.function == "sen"   ? row.functions.sine
                            : a.function == "cos" ? row.functions.cosine
                                                  : row.functions.tangent;
  return "\\operatorname{" + name + "} " + a.symbol;
}

// The item is read under kPrefix, the prefix unknown_id also puts before its ids.
std::optional<ScalarItem> read(std::string_view text) {
  auto interpretation = scalar::interpret(text, kPrefix);
  if (!interpretation) return std::nullopt;
  return std::move(interpretation->item);
}

// Symbols are told apart by name, not by id. The argument of a function must be a bare symbol:
// sen(x) is a key, but sen(2x) is not, and keys_in then goes inside and finds x.
std::optional<Key> key_of(const Expr& expr) {
  if (const auto* s = std::get_if<Expr::Symbol>(&expr)) return Key::symbol(scalar::name(s->id));
  const std::string* function = nullptr;
  const Expr* argument = nullptr;
  // A function can arrive as a Trig or as a Real node, and both lead to the same key.
  if (const auto* t = std::get_if<Expr::Trig>(&expr)) {
    function = &t->function;
    argument = &*t->angle;
  } else if (const auto* r = std::get_if<Expr::Real>(&expr)) {
    function = &r->function;
    argument = &*r->argument;
  }
  // Both pointers are still null for any other node, so the null test has to come before the name
  // is read.
  if (function == nullptr || !is_applied_name(*function)) return std::nullopt;
  const auto* s = std::get_if<Expr::Symbol>(argument);
  if (s == nullptr) return std::nullopt;
  return Key::applied(*function, scalar::name(s->id));
}

void keys_in(const Expr& expr, Keys& into) {
  // A key is taken whole and not entered, so sen(x) adds sen of x without also adding x.
  if (auto key = key_of(expr)) {
    into.insert(std::move(*key));
    return;
  }
  // Node kinds without a branch add nothing. A new kind that holds expressions needs a branch here
  // and in replaced, or keys inside it are neither found nor replaced.
  std::visit(
      [&into](const auto& node) {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Negate> || std::is_same_v<T, Expr::Absolute> ||
                      std::is_same_v<T, Expr::Factorial>) {
          keys_in(*node.value, into);
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          keys_in(*node.base, into);
        } else if constexpr (std::is_same_v<T, Expr::Root> || std::is_same_v<T, Expr::NthRoot>) {
          keys_in(*node.radicand, into);
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          for (const Expr& t : node.terms) keys_in(t, into);
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          for (const Expr& f : node.factors) keys_in(f, into);
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          for (const Expr& f : node.of) keys_in(f, into);
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          keys_in(*node.numerator, into);
          keys_in(*node.denominator, into);
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          keys_in(*node.base, into);
          keys_in(*node.exponent, into);
        } else if constexpr (std::is_same_v<T, Expr::Call> || std::is_same_v<T, Expr::Real>) {
          keys_in(*node.argument, into);
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          keys_in(*node.angle, into);
        } else if constexpr (std::is_same_v<T, Expr::Derivative>) {
          keys_in(*node.of, into);
          // The point of a derivative is optional and boxed, hence the double dereference. The
          // variable in node.by is not collected.
          if (node.at) keys_in(**node.at, into);
        } else if constexpr (std::is_same_v<T, Expr::Count>) {
          keys_in(*node.n, into);
          keys_in(*node.k, into);
        }
      },
      static_cast<const Expr::Base&>(expr));
}

// A readable text without keys gives an empty set, while an unreadable one or a function
// definition gives none. Both sides of a relation are searched.
std::optional<Keys> keys(std::string_view text) {
  auto item = read(text);
  if (!item || std::holds_alternative<ScalarItem::FunctionDefinition>(*item)) return std::nullopt;
  Keys out;
  for (const Expr& e : item->expressions()) keys_in(e, out);
  return out;
}

// 1 + 1 is written as 2. Where no exact rational value exists, as for the root of 2, the
// expression is written as it stands.
std::string number(const Expr& expr) {
  if (auto value = scalar::constant_value(expr)) return value->latex();
  return expr.render();
}

// The key test comes first because number would otherwise write an expression such as x + 1 back
// unchanged.
std::optional<std::string> number_alone(std::string_view text) {
  auto e = expression_of(text);
  if (!e || has_key(*e)) return std::nullopt;
  return number(*e);
}

// An applied key such as sen(x) is accepted as well as a bare symbol.
std::optional<Key> symbol_alone(std::string_view text) {
  auto e = expression_of(text);
  if (!e) return std::nullopt;
  return key_of(*e);
}

// The key may stand on either side, so "x = 2" and "2 = x" say the same.
std::optional<std::pair<Key, std::string>> value_said(std::string_view text) {
  auto item = read(text);
  if (!item) return std::nullopt;
  const auto* r = std::get_if<ScalarItem::Relation>(&*item);
  if (r == nullptr || r->operator_ != "eq") return std::nullopt;
  auto left = key_of(r->left);
  auto right = key_of(r->right);
  // Exactly one side must be a key: "x = y" has two and "2 = 3" has none.
  if (left.has_value() == right.has_value()) return std::nullopt;
  const Expr& other = left ? r->right : r->left;
  // Refuses a relation such as x = x + 1, whose other side is no key itself but contains one.
  if (has_key(other)) return std::nullopt;
  return std::make_pair(left ? std::move(*left) : std::move(*right), number(other));
}

namespace {

// "x = 2, 3": the key once, then values separated by commas outside brackets.
std::optional<std::pair<Key, std::vector<std::string>>> values_listed(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || text.find('=', equals + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view key_side = text.substr(0, equals);
  const std::string_view values = text.substr(equals + 1);
  std::vector<std::string_view> pieces;
  int depth = 0;
  std::size_t from = 0;
  for (std::size_t at = 0; at < values.size(); ++at) {
    const char c = values[at];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    // A comma inside brackets belongs to the value: "2, (3, 4)" splits into "2" and "(3, 4)".
    if (c == ',' && depth == 0) {
      pieces.push_back(values.substr(from, at - from));
      from = at + 1;
    }
  }
  pieces.push_back(values.substr(from));
  // A single piece means there was no list, a case values_said has already tried through
  // value_said.
  if (pieces.size() < 2) return std::nullopt;
  std::optional<Key> key;
  std::vector<std::string> said;
  for (const std::string_view piece : pieces) {
    // Each piece is joined to the key side again, so "x = 2, 3" is read as "x = 2" and "x = 3"
    // under the rules of value_said.
    auto one = value_said(std::string(key_side) + "=" + std::string(piece));
    // The keys can differ when the list stands on the key's side: "2 = x, y" yields x and then y,
    // and is refused. One bad piece refuses the whole list.
    if (!one || (key && !(*key == one->first))) return std::nullopt;
    key = std::move(one->first);
    said.push_back(std::move(one->second));
  }
  return std::make_pair(std::move(*key), std::move(said));
}

}  // namespace

// The readings are tried in order: one value, then a comma list, and the ± sign only when both
// have refused.
std::optional<std::pair<Key, std::vector<std::string>>> values_said(std::string_view text) {
  if (auto one = value_said(text)) return std::make_pair(std::move(one->first), std::vector{std::move(one->second)});
  if (auto listed = values_listed(text)) return listed;
  constexpr std::string_view kPlusMinus = "±";
  const std::size_t at = text.find(kPlusMinus);
  if (at == std::string_view::npos) return std::nullopt;
  std::string plus(text);
  plus.erase(at, kPlusMinus.size());
  std::string minus(text);
  minus.replace(at, kPlusMinus.size(), "-");
  auto first = value_said(plus);
  auto second = value_said(minus);
  if (!first || !second || !(first->first == second->first)) return std::nullopt;
  return std::make_pair(std::move(first->first), std::vector{std::move(first->second), std::move(second->second)});
}

// Builds a new tree and leaves the source as it is. The replacement is asked before the children
// are visited, so sen(x) can be replaced whole, and what it returns is not searched again.
Expr replaced(const Expr& expr, const Replacement& replace) {
  if (auto r = replace(expr)) return std::move(*r);
  auto go = [&replace](const Expr& e) { return replaced(e, replace); };
  auto list = [&go](const std::vector<Expr>& items) {
    std::vector<Expr> out;
    out.reserve(items.size());
    for (const Expr& e : items) out.push_back(go(e));
    return out;
  };
  return std::visit(
      [&](const auto& node) -> Expr {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Negate>) {
          return Expr::Negate{go(*node.value)};
        } else if constexpr (std::is_same_v<T, Expr::Absolute>) {
          return Expr::Absolute{go(*node.value)};
        } else if constexpr (std::is_same_v<T, Expr::Factorial>) {
          return Expr::Factorial{go(*node.value)};
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          return Expr::IntegerPower{go(*node.base), node.exponent};
        } else if constexpr (std::is_same_v<T, Expr::Root>) {
          return Expr::Root{go(*node.radicand)};
        } else if constexpr (std::is_same_v<T, Expr::NthRoot>) {
          return Expr::NthRoot{node.index, go(*node.radicand)};
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          return Expr::Add{list(node.terms)};
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          return Expr::Multiply{list(node.factors)};
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          return Expr::Common{node.greatest, list(node.of)};
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          Expr numerator = go(*node.numerator);
          return Expr::Divide{std::move(numerator), go(*node.denominator)};
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          Expr base = go(*node.base);
          return Expr::Power{std::move(base), go(*node.exponent)};
        } else if constexpr (std::is_same_v<T, Expr::Call>) {
          return Expr::Call{node.function, go(*node.argument)};
        } else if constexpr (std::is_same_v<T, Expr::Real>) {
          return Expr::Real{node.function, go(*node.argument)};
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          return Expr::Trig{node.function, go(*node.angle)};
        } else if constexpr (std::is_same_v<T, Expr::Derivative>) {
          Expr of = go(*node.of);
          std::optional<json::Box<Expr>> at;
          if (node.at) at.emplace(go(**node.at));
          return Expr::Derivative{std::move(of), node.by, node.order, std::move(at)};
        } else if constexpr (std::is_same_v<T, Expr::Count>) {
          Expr n = go(*node.n);
          return Expr::Count{node.which, std::move(n), go(*node.k)};
        } else {
          // Nodes without a branch are copied as they are.
          return node;
        }
      },
      static_cast<const Expr::Base&>(expr));
}

std::optional<std::string> put_in(std::string_view text, const Values& values) {
  auto item = read(text);
  if (!item) return std::nullopt;
  std::map<Key, Expr> put;
  // All values are read before anything is replaced, so one that is unreadable or contains a key
  // refuses the whole call.
  for (const auto& [key, value_text] : values) {
    auto value = expression_of(value_text);
    if (!value || has_key(*value)) return std::nullopt;
    // A literal -3 goes in as the negation of 3, so rendering meets the minus sign as a node of
    // its own.
    if (const auto* r = std::get_if<Expr::Rational>(&*value); r != nullptr && r->value.is_negative())
      value = Expr(Expr::Negate{Expr(Expr::Rational{r->value.abs()})});
    put.emplace(key, std::move(*value));
  }
  bool happened = false;
  const Replacement replace = [&](const Expr& e) -> std::optional<Expr> {
    auto key = key_of(e);
    if (!key) return std::nullopt;
    auto it = put.find(*key);
    if (it == put.end()) return std::nullopt;
    happened = true;
    // Returns a copy, because the same key may occur again: in x·x the entry is used twice.
    return it->second;
  };
  ScalarItem result;
  if (auto* e = std::get_if<ScalarItem::Expression>(&*item)) {
    result = ScalarItem::Expression{replaced(e->value, replace)};
  } else if (auto* r = std::get_if<ScalarItem::Relation>(&*item)) {
    Expr left = replaced(r->left, replace);
    result = ScalarItem::Relation{r->operator_, std::move(left), replaced(r->right, replace)};
  } else {
    return std::nullopt;
  }
  // A text in which no key was replaced gives none, not the text itself: a value for x put in y +
  // 1 has no result. Values left unused do no harm once another one was used.
  if (!happened) return std::nullopt;
  return result.latex();
}

// Numerator and denominator must each have an exact integer root: 9/4 gives 3/2, while 1/2 gives
// none because of the 2.
std::optional<Rational> exact_root(const Rational& value) {
  if (value.is_negative()) return std::nullopt;
  // The same exact integer root the polynomial forms take, for every size.
  auto numerator = algebra::polynomial::exact_root::root_of(value.gmp_numerator(), 2);
  auto denominator = algebra::polynomial::exact_root::root_of(value.gmp_denominator(), 2);
  if (!numerator || !denominator) return std::nullopt;
  auto root = Rational::make(numerator->get_str(), denominator->get_str());
  if (!root) return std::nullopt;
  return std::move(*root);
}

Equating value_that_equates(std::string_view a_text, std::string_view b_text, const Key& key) {
  const Equating absent;
  auto a = expression_of(a_text);
  auto b = expression_of(b_text);
  if (!a || !b) return absent;
  Keys in_a, in_b;
  keys_in(*a, in_a);
  keys_in(*b, in_b);
  // The first text must hold the given key and no other, the second none at all. A text with both
  // x and sen(x) has two keys and is refused.
  if (!in_b.empty() || in_a.size() != 1 || !(*in_a.begin() == key)) return absent;

  const std::string unknown = unknown_id(key);
  // Putting a plain symbol in place of the key lets sen(x) be solved as a polynomial unknown. The
  // values found are those of the key: 2·sen(x) against 1 gives 1/2 for sen(x), not an angle.
  const Expr with_unknown = replaced(*a, [&](const Expr& e) -> std::optional<Expr> {
    auto k = key_of(e);
    if (k && *k == key) return Expr(Expr::Symbol{unknown});
    return std::nullopt;
  });
  const Expr difference = Expr::Add{{with_unknown, Expr(Expr::Negate{*b})}};
  // The equation is a − b = 0. No given values are passed, and a degree above two is refused here
  // and ends as absent.
  auto coefficients = scalar::coefficients(difference, unknown, {});
  if (!coefficients) return absent;
  const Rational& qa = coefficients->a;
  const Rational& qb = coefficients->b;
  const Rational& qc = coefficients->constant;

  // Any failure of exact arithmetic (a zero divisor, the 256-bit bound) gives absent.
  auto solve = [&]() -> core::Result<Equating> {
    const Rational zero = Rational::zero();
    if (qa == zero) {
      if (qb == zero) return Equating{Equating::Kind::none, {}};
      // Linear case: 2x against 6 has the coefficients 2 and −6, so x = 6/2 = 3.
      const Rational x = LUMARO_TRY(qc.neg().div(qb));
      return Equating{Equating::Kind::values, {latex_of(x)}};
    }
    const Rational four = Rational::make("4", "1").value();
    const Rational two = Rational::make("2", "1").value();
    const Rational ac = LUMARO_TRY(qa.mul(qc));
    const Rational discriminant = LUMARO_TRY(LUMARO_TRY(qb.mul(qb)).sub(LUMARO_TRY(ac.mul(four))));
    // No real solution is an answer of its own, Kind::none, distinct from absent.
    if (discriminant.is_negative()) return Equating{Equating::Kind::none, {}};
    const Rational twice_a = LUMARO_TRY(qa.mul(two));
    const Rational vertex = LUMARO_TRY(qb.neg().div(twice_a));
    // Both roots fall together at the vertex, which is listed once.
    if (discriminant == zero) return Equating{Equating::Kind::values, {latex_of(vertex)}};
    // Rational roots: x² − 5x against −6 has discriminant 1, vertex 5/2 and d = 1/2, giving 3 and
    // 2.
    if (auto r = exact_root(discriminant)) {
      const Rational d = LUMARO_TRY(r->div(twice_a));
      Rational plus = LUMARO_TRY(vertex.add(d));
      Rational minus = LUMARO_TRY(vertex.sub(d));
      // A negative leading coefficient makes d negative and reverses the pair. For −x² against −1,
      // plus is −1 and minus is 1, and the swap puts the greater first.
      if (minus.approximate() > plus.approximate()) std::swap(plus, minus);
      return Equating{Equating::Kind::values, {latex_of(plus), latex_of(minus)}};
    }
    // The divisor 2a goes under the root as its square, which loses its sign, so adding the root
    // gives the greater value whatever the sign of a. For x² − 2x against 1 the radicand is 8/4 =
    // 2 and the values are 1 plus and 1 minus the root of 2.
    const Rational radicand = LUMARO_TRY(discriminant.div(LUMARO_TRY(twice_a.mul(twice_a))));
    const Expr root = Expr::Root{Expr(Expr::Rational{radicand})};
    const Expr negated = Expr::Negate{root};
    // Without this case x² against 2 would be written with a needless 0 before each root.
    if (vertex == zero) return Equating{Equating::Kind::values, {root.render(), negated.render()}};
    const Expr v = Expr::Rational{vertex};
    return Equating{Equating::Kind::values,
                    {Expr(Expr::Add{{v, root}}).render(), Expr(Expr::Add{{v, negated}}).render()}};
  };
  auto outcome = solve();
  if (!outcome) return absent;
  return std::move(*outcome);
}

}  // namespace lumaro::put_in
