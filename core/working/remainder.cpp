/*
 * Takes the numbers of a division with remainder out of a line and judges them with exact
 * integers. remainder_written cuts the text around a remainder word and a comma, while
 * remainder_as_relation matches a parsed equation against a known dividend and divisor. Neither
 * checks the arithmetic: judge_remainder does that, and divided computes the true result. The
 * trimming helpers decode code points but return byte slices, so their views point into the
 * caller's string.
 */
#include "core/working/remainder.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/notation/notation.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"
#include "core/working/shapes.hpp"
#include "core/working/undoing.hpp"

namespace lumaro::working::undoing {

namespace {

// The text as code points with their byte offsets (a byte that begins no
// well-formed sequence stands alone as U+FFFD, which is no white space).
struct Point {
  char32_t c;
  std::size_t at;
  std::size_t length;
};

std::vector<Point> points(std::string_view s) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < s.size();) {
    const core::CodePoint read = core::utf8_per_byte(s, i);
    const Point point{read.code, i, read.size};
    out.push_back(point);
    // Stepping by the decoded size makes neighbouring points meet without gaps, so a slice of at
    // and length copies the original bytes, even malformed ones.
    i += point.length;
  }
  return out;
}

std::string without_spaces(std::string_view s) {
  std::string out;
  for (const Point& p : points(s)) {
    if (!core::is_white_space(p.c)) out += s.substr(p.at, p.length);
  }
  return out;
}

// Trims whole points, so a white space character of several bytes is never cut in half. The view
// points into s, which must outlive it.
std::string_view trimmed(std::string_view s) {
  auto list = points(s);
  std::size_t begin = 0, end = list.size();
  while (begin < end && core::is_white_space(list[begin].c)) ++begin;
  while (end > begin && core::is_white_space(list[end - 1].c)) --end;
  if (begin == end) return {};
  return s.substr(list[begin].at, list[end - 1].at + list[end - 1].length - list[begin].at);
}

std::string_view trimmed_end(std::string_view s) {
  auto list = points(s);
  std::size_t end = list.size();
  while (end > 0 && core::is_white_space(list[end - 1].c)) --end;
  if (end == 0) return {};
  return s.substr(0, list[end - 1].at + list[end - 1].length);
}

bool blank(std::string_view s) { return trimmed(s).empty(); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The leftmost occurrence of any remainder word, ignoring ASCII case; at one
// place the earlier word of the sorted list wins.
std::optional<std::pair<std::size_t, std::size_t>> remainder_word(std::string_view line) {
  std::optional<std::pair<std::size_t, std::size_t>> best;
  for (const std::string& word : notation::REMAINDER_WORDS()) {
    if (word.empty() || word.size() > line.size()) continue;
    for (std::size_t at = 0; at + word.size() <= line.size(); ++at) {
      // A later word replaces the best match only when it starts strictly further left; stopping
      // at an equal position is what lets the earlier word win a tie.
      if (best && at >= best->first) break;
      bool match = true;
      for (std::size_t k = 0; k < word.size() && match; ++k) match = lower(line[at + k]) == lower(word[k]);
      if (match) {
        best = std::pair{at, word.size()};
        break;
      }
    }
  }
  return best;
}

Rational of(const mpz_class& n) { return Rational::bounded(mpq_class(n)).value(); }

}  // namespace

std::optional<mpz_class> whole(const Rational& value) {
  if (!value.is_integer()) return std::nullopt;
  return mpz_class(value.gmp_numerator());
}

std::optional<Rational> whole_written(std::string_view text) {
  std::string digits = without_spaces(text);
  // A sign, a decimal mark or a letter fails here, so a value that comes out is never negative.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  auto value = Rational::make(digits, "1");
  if (!value) return std::nullopt;
  return *value;
}

std::string figures_joined(std::string_view text) {
  auto list = points(text);
  auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Only a single white space character with a digit directly on each side goes: "1 234 / 5"
    // becomes "1234 / 5", while two spaces in a row both stay.
    bool between = i > 0 && i + 1 < list.size() && core::is_white_space(list[i].c) && digit(list[i - 1].c) && digit(list[i + 1].c);
    if (!between) out += text.substr(list[i].at, list[i].length);
  }
  return out;
}

// In "17 : 5 = 3, resto 2" the comma before the word is required and dropped, the last equals sign
// splits off the quotient 3, and "17 : 5" gives the operands. "3, resto 2" has no equals sign and
// leaves the operands empty.
std::optional<WithRemainder> remainder_written(std::string_view line) {
  auto word = remainder_word(line);
  if (!word) return std::nullopt;
  std::string_view head = trimmed_end(line.substr(0, word->first));
  if (!head.ends_with(",")) return std::nullopt;
  std::string_view division = trimmed(head.substr(0, head.size() - 1));
  std::string_view tail = line.substr(word->first + word->second);
  auto tail_points = points(tail);
  std::size_t skip = 0;
  while (skip < tail_points.size() &&
         (core::is_white_space(tail_points[skip].c) || tail_points[skip].c == U':' || tail_points[skip].c == U'=')) {
    ++skip;
  }
  auto remainder = whole_written(skip < tail_points.size() ? tail.substr(tail_points[skip].at) : std::string_view{});
  if (!remainder) return std::nullopt;
  WithRemainder out{Rational::zero(), *remainder, std::nullopt};
  std::size_t equals = division.rfind('=');
  if (equals == std::string_view::npos) {
    auto quotient = whole_written(division);
    if (!quotient) return std::nullopt;
    out.quotient = *quotient;
    return out;
  }
  auto quotient = whole_written(division.substr(equals + 1));
  if (!quotient) return std::nullopt;
  out.quotient = *quotient;
  std::string_view before = division.substr(0, equals);
  if (blank(before)) return out;
  std::string written(before);
  // Both division signs become a slash and the figures are joined before parsing, so "1 234 : 5"
  // is read as 1234 / 5.
  core::replace_all(written, ":", "/");
  core::replace_all(written, "÷", "/");
  auto op = operation_of(figures_joined(written));
  if (!op || op->operation != Operation::Division) return std::nullopt;
  out.operands = std::pair{op->first, op->second};
  return out;
}

// With 17 and 5, "17 = 5 × 3 + 2" gives (3, 2), and the sides may be swapped. "17 = 5 × 3 + 4"
// gives (3, 4), since the equation's truth is not tested here. The pointers below lead into item,
// which must stay alive.
std::optional<std::pair<Rational, Rational>> remainder_as_relation(std::string_view line, const Rational& dividend,
                                                                   const Rational& divisor) {
  auto item = read(line);
  if (!item) return std::nullopt;
  const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&*item);
  if (relation == nullptr || relation->operator_ != "eq") return std::nullopt;
  const Expr* side = nullptr;
  if (auto left = number(relation->left); left && *left == dividend) {
    side = &relation->right;
  } else {
    auto right = number(relation->right);
    if (!right || *right != dividend) return std::nullopt;
    side = &relation->left;
  }
  auto quotient_of = [&](const Expr& product) -> std::optional<Rational> {
    const auto* m = std::get_if<Expr::Multiply>(&product);
    if (m == nullptr || m->factors.size() != 2) return std::nullopt;
    auto a = number(m->factors[0]);
    auto b = number(m->factors[1]);
    if (!a || !b) return std::nullopt;
    if (*a == divisor) return b;
    if (*b == divisor) return a;
    return std::nullopt;
  };
  if (const auto* sum = std::get_if<Expr::Add>(side); sum != nullptr && sum->terms.size() == 2) {
    // The product may stand second, as in 2 + 5 × 3; if neither term is a product, quotient_of
    // refuses the one picked.
    bool first_is_product = std::holds_alternative<Expr::Multiply>(sum->terms[0]);
    const Expr& product = first_is_product ? sum->terms[0] : sum->terms[1];
    const Expr& rest = first_is_product ? sum->terms[1] : sum->terms[0];
    auto quotient = quotient_of(product);
    if (!quotient) return std::nullopt;
    auto remainder = number(rest);
    if (!remainder) return std::nullopt;
    return std::pair{*quotient, *remainder};
  }
  // A product without a sum counts as remainder 0: "15 = 5 × 3" gives (3, 0).
  auto quotient = quotient_of(*side);
  if (!quotient) return std::nullopt;
  return std::pair{*quotient, Rational::zero()};
}

RemainderJudgement judge_remainder(const Rational& dividend, const Rational& divisor, const Rational& quotient,
                                   const Rational& remainder) {
  using Verdict = RemainderJudgement::Verdict;
  auto n = whole(dividend), d = whole(divisor), q = whole(quotient), r = whole(remainder);
  if (!n || !d || !q || !r || *d == 0) return {Verdict::Unjudged, std::nullopt};
  // 17 : 5 = 2 with remainder 7 satisfies 5 × 2 + 7 = 17, but 7 is not below 5, so the verdict is
  // RemainderNotSmaller.
  if (*d * *q + *r == *n) return {*r < *d ? Verdict::Right : Verdict::RemainderNotSmaller, std::nullopt};
  mpz_class true_q;
  mpz_tdiv_q(true_q.get_mpz_t(), n->get_mpz_t(), d->get_mpz_t());
  mpz_class true_r = *n - *d * true_q;
  // A dropped zero is sought only when the written remainder is the true one. For 1224 : 12 = 12
  // with remainder 0, the true quotient is 102 and the remainders agree, so 12 is looked up among
  // the forms of 102 without a zero.
  if (true_r != *r) return {Verdict::Unjudged, std::nullopt};
  for (const mpz_class& dropped : shapes::without_a_zero(true_q)) {
    if (dropped == *q) return {Verdict::ZeroDropped, of(true_q)};
  }
  return {Verdict::Unjudged, std::nullopt};
}

std::optional<std::pair<Rational, Rational>> divided(const Rational& dividend, const Rational& divisor) {
  auto n = whole(dividend), d = whole(divisor);
  // GMP faults on division by zero, so a zero divisor must be refused before mpz_tdiv_q. Dividing
  // −17 by 5 gives −3, and −17 + 15 leaves −2.
  if (!n || !d || *d == 0) return std::nullopt;
  mpz_class q;
  mpz_tdiv_q(q.get_mpz_t(), n->get_mpz_t(), d->get_mpz_t());
  mpz_class r = *n - *d * q;
  auto quotient = Rational::bounded(mpq_class(q));
  auto rest = Rational::bounded(mpq_class(r));
  if (!quotient || !rest) return std::nullopt;
  return std::pair{*quotient, *rest};
}

std::optional<ZeroStep> zero_step(const Rational& dividend, const Rational& divisor) {
  auto n = whole(dividend), d = whole(divisor);
  if (!n || !d) return std::nullopt;
  return zero_step_of(*n, *d);
}

}  // namespace lumaro::working::undoing
