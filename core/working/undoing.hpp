// Arithmetic undoing: reading an operation of two numbers from a written line
// and deciding whether a written check undoes it (56 ÷ 7 = 8 is checked by
// 8 × 7, which must give back 56), and writing numbers back the way a learner
// writes them.
//
// All arithmetic is exact; two numbers are the same only when they are equal
// as fractions. Nothing reports an error: a line of another shape gives none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::working::undoing {

using scalar::Expr;

enum class Operation : std::uint8_t { Addition, Subtraction, Multiplication, Division };
// "addition", "subtraction", "multiplication", "division".
std::string_view operation_text(Operation operation);
json::Value to_json(Operation operation);

// An operation of two numbers in written order; a subtraction keeps the
// subtracted number as `second`.
struct Operated {
  Rational first;
  Rational second;
  Operation operation = Operation::Addition;
  friend bool operator==(const Operated&, const Operated&) = default;
};

// What the learner's operation gave: one number, or a quotient and remainder.
struct GaveNumber {
  Rational value;
};
struct GaveRemainder {
  Rational quotient;
  Rational remainder;
};
using Gave = std::variant<GaveNumber, GaveRemainder>;

struct Undoing {
  Rational first;
  Rational second;
  Rational gives;
  Rational expected;
  std::optional<Rational> added;
  bool confirms = false;
  std::optional<bool> holds;
  Operation operation = Operation::Addition;
  friend bool operator==(const Undoing&, const Undoing&) = default;
};

std::optional<scalar::ScalarItem> read(std::string_view line);
// A rational literal, or the negation of one.
std::optional<Rational> number(const Expr& e);
std::optional<Operated> operated(const Expr& e);
std::optional<Operated> operation_of(std::string_view line);
std::optional<Rational> number_of(std::string_view line);
// "12 − 5 = 7" and "7 = 12 − 5": the operation and the number stated.
std::optional<std::pair<Operated, Rational>> operation_equal_to(std::string_view line);
std::optional<bool> same_value(const Expr& a, const Expr& b);
// The check's operation, the remainder it adds back, and what it must give.
std::optional<std::tuple<Operated, std::optional<Rational>, Rational>> expected_of(const Operated& given,
                                                                                   const Gave& gave,
                                                                                   const Expr& written);
std::optional<Undoing> undoes(const Operated& given, const Gave& gave, std::string_view line);
// 5/2 as "2,5" or "2.5" by the row's decimal mark; -1/3 as "-1/3".
std::string as_written_in(const Rational& value, const notation::Notation& row);

}  // namespace lumaro::working::undoing
