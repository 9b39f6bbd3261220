/*
 * Decides whether a line checks a calculation by undoing it, as 12 − 5 checks 7 + 5 = 12. A line
 * is parsed by read, and operated accepts a tree only if it is one operation on two plain numbers.
 * expected_of then matches that operation against the given calculation and names the value it
 * should restore, and undoes compares this with what the line really gives. Lines that do not fit
 * end as none at whichever step refuses them.
 */
#include "core/working/undoing.hpp"

#include "core/interpret/interpret.hpp"
#include "core/scalar/polynomial.hpp"

namespace lumaro::working::undoing {

namespace {

std::optional<Rational> constant(const Expr& e) {
  auto value = scalar::constant_value(e);
  if (!value) return std::nullopt;
  return *value;
}

// The pointer leads into item, so callers keep the parsed item in a local variable while they use
// it. A relation gives null.
const Expr* expression_of(const std::optional<scalar::ScalarItem>& item) {
  if (!item) return nullptr;
  const auto* e = std::get_if<scalar::ScalarItem::Expression>(&*item);
  return e != nullptr ? &e->value : nullptr;
}

}  // namespace

std::string_view operation_text(Operation operation) {
  switch (operation) {
    case Operation::Addition: return "addition";
    case Operation::Subtraction: return "subtraction";
    case Operation::Multiplication: return "multiplication";
    case Operation::Division: return "division";
  }
  return "addition";
}

json::Value to_json(Operation operation) { return std::string(operation_text(operation)); }

std::optional<scalar::ScalarItem> read(std::string_view line) {
  auto reading = scalar::interpret(line, "s");
  if (!reading) return std::nullopt;
  return std::move(reading->item);
}

// Accepts only a number node or one negation of it and computes nothing, unlike constant. This
// keeps operated to numbers as written: a sum or a quotient as operand is refused.
std::optional<Rational> number(const Expr& e) {
  if (const auto* r = std::get_if<Expr::Rational>(&e)) return r->value;
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    if (const auto* r = std::get_if<Expr::Rational>(n->value.operator->())) return r->value.neg();
  }
  return std::nullopt;
}

std::optional<Operated> operated(const Expr& e) {
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    if (a->terms.size() != 2) return std::nullopt;
    auto first = number(a->terms[0]);
    if (!first) return std::nullopt;
    const Expr& second = a->terms[1];
    // A subtraction is stored as a sum whose second term is negated: 12 − 5 is read as first 12,
    // second 5. In 12 − (−5) the second operand is −5. A number node that is itself negative falls
    // to the addition below.
    if (const auto* n = std::get_if<Expr::Negate>(&second)) {
      auto value = number(*n->value);
      if (!value) return std::nullopt;
      return Operated{*first, *value, Operation::Subtraction};
    }
    if (const auto* r = std::get_if<Expr::Rational>(&second)) return Operated{*first, r->value, Operation::Addition};
    return std::nullopt;
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    if (m->factors.size() != 2) return std::nullopt;
    auto first = number(m->factors[0]);
    auto second = number(m->factors[1]);
    if (!first || !second) return std::nullopt;
    return Operated{*first, *second, Operation::Multiplication};
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    auto first = number(*d->numerator);
    auto second = number(*d->denominator);
    if (!first || !second) return std::nullopt;
    return Operated{*first, *second, Operation::Division};
  }
  return std::nullopt;
}

std::optional<Operated> operation_of(std::string_view line) {
  auto item = read(line);
  const Expr* e = expression_of(item);
  if (e == nullptr) return std::nullopt;
  return operated(*e);
}

std::optional<Rational> number_of(std::string_view line) {
  auto item = read(line);
  const Expr* e = expression_of(item);
  if (e == nullptr) return std::nullopt;
  return number(*e);
}

// Both "7 + 5 = 12" and "12 = 7 + 5" match, the left side being tried first. The stated number is
// returned unchecked, so "7 + 5 = 13" gives 13.
std::optional<std::pair<Operated, Rational>> operation_equal_to(std::string_view line) {
  auto item = read(line);
  if (!item) return std::nullopt;
  const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&*item);
  if (relation == nullptr || relation->operator_ != "eq") return std::nullopt;
  auto op = operated(relation->left);
  auto stated = number(relation->right);
  if (op && stated) return std::pair{*op, *stated};
  op = operated(relation->right);
  stated = number(relation->left);
  if (op && stated) return std::pair{*op, *stated};
  return std::nullopt;
}

// None means that a side has no constant value, which is different from false.
std::optional<bool> same_value(const Expr& a, const Expr& b) {
  auto x = constant(a);
  auto y = constant(b);
  if (!x || !y) return std::nullopt;
  return *x == *y;
}

// Returns the operation as written, the remainder it adds, and the operand of the given
// calculation it should restore. For 7 + 5 with result 12, 12 − 5 should restore 7 and 12 − 7
// should restore 5. The result is the one in gave, right or wrong, so a check that starts from a
// wrong result is still recognised.
std::optional<std::tuple<Operated, std::optional<Rational>, Rational>> expected_of(const Operated& given,
                                                                                   const Gave& gave,
                                                                                   const Expr& written) {
  const Rational& a = given.first;
  const Rational& b = given.second;
  const auto* with_remainder = std::get_if<GaveRemainder>(&gave);
  const Rational& r = with_remainder != nullptr ? with_remainder->quotient : std::get<GaveNumber>(gave).value;
  if (given.operation == Operation::Division && with_remainder != nullptr) {
    if (const auto* sum = std::get_if<Expr::Add>(&written); sum != nullptr && sum->terms.size() == 2) {
      // Either term may be the product: for 17 : 5 = 3 with remainder 2, both 5 × 3 + 2 and 2 + 3
      // × 5 match and should restore 17.
      for (std::size_t i = 0; i < 2; ++i) {
        auto product = operated(sum->terms[i]);
        auto added = number(sum->terms[1 - i]);
        if (!product || product->operation != Operation::Multiplication || !added ||
            *added != with_remainder->remainder) {
          continue;
        }
        bool factors = (product->first == r && product->second == b) || (product->first == b && product->second == r);
        if (factors) return std::tuple{*product, std::optional<Rational>(*added), a};
      }
    }
    // A remainder other than 0 must appear in the check, so 5 × 3 alone does not undo 17 : 5. With
    // remainder 0 the plain product is accepted below.
    if (with_remainder->remainder != Rational::zero()) return std::nullopt;
  }
  auto w = operated(written);
  if (!w) return std::nullopt;
  using Result = std::tuple<Operated, std::optional<Rational>, Rational>;
  switch (given.operation) {
    case Operation::Addition:
      // Subtraction and division do not commute, so the result must stand first: 5 − 12 is
      // refused. The additions and products further down accept either order.
      if (w->operation != Operation::Subtraction || w->first != r) return std::nullopt;
      if (w->second == b) return Result{*w, std::nullopt, a};
      if (w->second == a) return Result{*w, std::nullopt, b};
      return std::nullopt;
    case Operation::Multiplication:
      if (w->operation != Operation::Division || w->first != r) return std::nullopt;
      if (w->second == b) return Result{*w, std::nullopt, a};
      if (w->second == a) return Result{*w, std::nullopt, b};
      return std::nullopt;
    case Operation::Subtraction:
    case Operation::Division: {
      Operation inverse = given.operation == Operation::Subtraction ? Operation::Addition : Operation::Multiplication;
      if (w->operation != inverse) return std::nullopt;
      bool operands = (w->first == r && w->second == b) || (w->first == b && w->second == r);
      if (!operands) return std::nullopt;
      return Result{*w, std::nullopt, a};
    }
  }
  return std::nullopt;
}

// For 7 + 5 with the result 13, the line "13 − 5 = 8" is a true equation, yet it gives 8 where 7
// is wanted. The two facts are therefore kept apart: holds is the truth of the line, and the
// comparison with wanted tells whether the check succeeds.
std::optional<Undoing> undoes(const Operated& given, const Gave& gave, std::string_view line) {
  auto item = read(line);
  if (!item) return std::nullopt;
  const Expr* check = nullptr;
  std::optional<bool> holds;
  if (const auto* e = std::get_if<scalar::ScalarItem::Expression>(&*item)) {
    check = &e->value;
  } else if (const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&*item);
             relation != nullptr && relation->operator_ == "eq") {
    if (expected_of(given, gave, relation->left)) {
      check = &relation->left;
      holds = same_value(relation->left, relation->right);
    } else {
      check = &relation->right;
      holds = same_value(relation->right, relation->left);
    }
    // A relation whose sides cannot both be evaluated is refused, so an empty holds in the result
    // means that the line had no equals sign.
    if (!holds) return std::nullopt;
  } else {
    return std::nullopt;
  }
  auto expected = expected_of(given, gave, *check);
  if (!expected) return std::nullopt;
  auto gives = constant(*check);
  if (!gives) return std::nullopt;
  const auto& [w, added, wanted] = *expected;
  return Undoing{w.first, w.second, *gives, wanted, added, *gives == wanted, holds, w.operation};
}

std::string as_written_in(const Rational& value, const notation::Notation& row) {
  std::string sign = value.is_negative() ? "-" : "";
  if (value.is_integer()) return value.numerator();
  mpz_class d = value.gmp_denominator();
  while (mpz_divisible_ui_p(d.get_mpz_t(), 2) != 0) d /= 2;
  while (mpz_divisible_ui_p(d.get_mpz_t(), 5) != 0) d /= 5;
  // In lowest terms, only a denominator built from 2 and 5 has a finite decimal. 3/8 goes on to
  // 0.375, while 1/6 leaves a 3 and is written as a fraction.
  if (d != 1) return value.numerator() + "/" + value.denominator();
  // The magnitude is used so that the padding zeros cannot end up in front of a minus; the sign is
  // put back at the end.
  mpq_class scaled = abs(value.gmp());
  std::size_t places = 0;
  while (scaled.get_den() != 1) {
    scaled *= 10;
    scaled.canonicalize();
    ++places;
  }
  std::string digits = scaled.get_num().get_str();
  // 3/40 needs three steps to reach 75, so two zeros are added to give "0075", which splits into
  // "0" and "075". One digit is thus always left before the decimal mark.
  if (digits.size() < places + 1) digits.insert(0, places + 1 - digits.size(), '0');
  return sign + digits.substr(0, digits.size() - places) + row.decimal + digits.substr(digits.size() - places);
}

}  // namespace lumaro::working::undoing
