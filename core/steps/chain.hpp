// Small-step chains: a right step between two lines of a learner's working
// explained as a short run of named moves (distribute, collect, subtract from
// both members, work out a product first, ...).
//
// This file holds what every chain is made of (Chain, Link, Part and the Frame
// that carries the unchanged rest of the line), their JSON form, and the small
// builders every strategy shares to make moves and write values as plain text.
//
// JSON text form: keys in declared order, not sorted, because the front end
// reads a chain as it is written: {"way","rule","links","failed"} with "failed"
// left out when unset; a link {"does","values","parts","tried","line"} with
// "values" keyed in byte order, "tried" left out when empty and "line" null
// when absent; a part {"from","to","kept","wrote"} with the last two left out
// when unset. The internal members `made` and `took` are never written.
//
// Everything here is pure and never fails with an error: a value that cannot be
// produced (a rational beyond 256 bits, an exhausted budget) is none, and the
// strategy that asked drops its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/algebra/polynomial.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::steps {

using scalar::Expr;
using scalar::ScalarItem;
using Poly = algebra::polynomial::Poly;

// What one move did to one piece of the line.
struct Part {
  std::string from;
  std::string to;
  // Set only when a wrong line is traced back to a move: whether the learner
  // kept what this piece produced, and what they wrote instead.
  std::optional<bool> kept;
  std::optional<std::string> wrote;
  // Internal: the expression the piece produced, and the source terms a
  // like-terms part gathered (in their order in the sum).
  std::optional<Expr> made;
  std::vector<Expr> took;

  static const json::Record& json_record();
};

// The named texts of a move, keyed in byte order.
struct Values {
  std::map<std::string, std::string> entries;

  bool operator==(const Values&) const = default;
  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Values& into);
};

// One number pair tried by the two-numbers search: [m, n, whether it worked].
struct Tried {
  std::string first;
  std::string second;
  bool works = false;

  bool operator==(const Tried&) const = default;
  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Tried& into);
};

struct Link {
  std::string does;
  Values values;
  std::vector<Part> parts;
  std::vector<Tried> tried;
  // The whole line after the move; none on moves that show no line.
  std::optional<std::string> line;

  static const json::Record& json_record();
};

struct Chain {
  std::string way;
  std::string rule;
  std::vector<Link> links;
  // The first move a learner's wrong line departs from.
  std::optional<std::uint32_t> failed;

  static const json::Record& json_record();
  // Declared order, as described above.
  std::string json_text() const;
  // The same members as a value (whose own writer sorts the keys).
  json::Value json_value() const;
};

// The line around the one member that changed.
struct Frame {
  std::optional<std::string> relation;  // "eq", "lt", ...; none for a bare expression
  std::optional<Expr> other;            // the unchanged member of a two-member line
  const notation::Notation* notation = nullptr;
  std::size_t member = 0;  // 0 the left (or only) member, 1 the right one

  // The whole line with the changed member written as `member_text`.
  std::string line(std::string_view member_text) const;
};

// Records and lines.
Link link(std::string does, const std::vector<std::pair<std::string, std::string>>& values, std::vector<Part> parts,
          std::optional<std::string> line);
// from the given text to the level-0 text of `to`, with `made` a copy of it.
Part part(std::string from, const Expr& to);
// The parts whose from and to texts differ, in order.
std::vector<Part> telling(std::vector<Part> parts);
// "=", "≠", "<", "≤", ">", and "≥" for "ge" and any other id.
std::string_view sign(std::string_view op);

// Texts of values.
// A letter-free expression as the learner writes it, decimals with the row's
// mark; none for letters, calls, negative powers and numbers no decimal writes.
std::optional<std::string> say(const Expr& e, std::uint8_t level, const notation::Notation& notation);
// A number as decimal digits, at most nine after the mark; none otherwise.
std::optional<std::string> decimal(const Rational& r, const notation::Notation& notation);
// One sum text: later texts not beginning with "-" get a "+" before them.
std::string join(const std::vector<std::string>& texts);
// Each expression spelled as an addend (level 1).
std::vector<std::string> spelled(const std::vector<Expr>& es);
// "a·b", a side in brackets when it is a negation, sum, quotient or negative number.
std::string dot(const Expr& a, const Expr& b);
// e spelled as a power's base, then "^2".
std::string squared(const Expr& e);

// Values.
std::optional<std::int64_t> int64(const Rational& r);
// The value of a number, or of the negation of a number.
std::optional<Rational> atom(const Expr& e);
// A number for zero or above, else the negation of the magnitude.
Expr literal(const Rational& r);
// |k|·e, negated for a negative k (a negation losing its minus instead).
Expr product_signed(std::int64_t k, const Expr& e);
// The polynomial e equals, read under a fresh default budget; none without a
// polynomial form, with a surd, a variable or zero denominator, or when the
// budget runs out.
std::optional<Poly> poly(const Expr& e);
// Whether both read as polynomials and are equal.
bool same(const Expr& a, const Expr& b);
// The expression of a polynomial of at most one monomial.
std::optional<Expr> mono(const Poly& p, std::string_view letter);

// The relation operator ("eq", "lt", "le", "gt", "ge") and both members, or no
// operator and the one expression; none for any other line.
struct Members {
  std::optional<std::string> op;
  std::vector<Expr> members;
};
std::optional<Members> two_members(const ScalarItem& item);

}  // namespace lumaro::steps
