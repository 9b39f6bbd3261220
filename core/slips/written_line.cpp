/*
 * Relates a candidate slip to the line a learner wrote. One part puts the line right by turning
 * its sign or by swapping the candidate's wrong terms for the right ones, and another checks that
 * the function names on the line agree with the candidate. Both read the candidate's named texts,
 * such as a sign or a function, by key. The swap is a recursive search that changes the first
 * match and nothing else. The caller's line is not altered, because the changes are made on a
 * flattened copy.
 */
#include "core/slips/written_line.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/algebra/rewrite.hpp"
#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/common.hpp"
#include "core/slips/plane.hpp"
#include "core/slips/prealgebra.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::slips {

namespace {

// The pointer leads into the given values and is good only as long as they are. The first of
// several equal names wins, and an absent name gives null, which callers have to test.
const std::string* first_value(const Named& values, std::string_view name) {
  for (const auto& [key, text] : values)
    if (key == name) return &text;
  return nullptr;
}

// An operator outside these four, eq among them, cannot be turned and gives none.
std::optional<std::string> turned(std::string_view op) {
  if (op == "lt") return "gt";
  if (op == "le") return "ge";
  if (op == "gt") return "lt";
  if (op == "ge") return "le";
  return std::nullopt;
}

// Walks the whole tree, so a ratio deep inside a quotient or a sum is found too, and the set folds
// repeated names into one.
void trig_names(const Expr& e, std::set<std::string>& out) {
  if (const auto* t = as<Expr::Trig>(e)) out.insert(t->function);
  for (const Expr& child : algebra::children(e)) trig_names(child, out);
}

// The first word of a text, split at white space.
std::string_view first_word(std::string_view text) {
  // Gives the byte length of the white space character at i, which the caller uses as its step, or
  // 0 for any other character and for bytes that do not decode.
  auto space_at = [&](std::size_t i) -> std::size_t {
    const std::optional<core::CodePoint> c = core::utf8_strict(text, i);
    return c && core::is_white_space(c->code) ? c->size : 0;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t n = space_at(start);
    if (n == 0) break;
    start += n;
  }
  // Moving one byte at a time is enough here, since a position inside a longer character does not
  // decode and so counts as no space. The text "sen 30°" gives "sen"; a blank text gives an empty
  // word.
  std::size_t end = start;
  while (end < text.size() && space_at(end) == 0) ++end;
  return text.substr(start, end - start);
}

}  // namespace

bool of_the_second_degree(const ScalarItem& item, std::string_view letter) {
  ScalarItem f = flat_item(item);
  const auto* r = std::get_if<ScalarItem::Relation>(&f);
  if (r == nullptr || r->operator_ != "eq" || letter.empty()) return false;
  std::optional<Quadratic> left = quadratic(r->left, letter);
  std::optional<Quadratic> right = quadratic(r->right, letter);
  if (!left || !right) return false;
  // The square terms of both sides are set against each other: 3x² = x² + 4 leaves 2 and
  // qualifies, while x² + x = x² + 3 leaves 0 and does not.
  core::Result<Rational> square = (*left)[2].sub((*right)[2]);
  return square && *square != Rational::zero();
}

// Replaces the first run of neighbouring terms equal to the pattern, or gives none when there is
// no such run. In x + 2 + 3 + y, the pattern 2, 3 with the replacement 5 gives x + 5 + y. A sum's
// own terms are tried before the search goes into any of them.
std::optional<Expr> swap_in(const Expr& e, const std::vector<Expr>& pattern, const std::vector<Expr>& replacement) {
  const auto* a = as<Expr::Add>(e);
  if (a != nullptr && pattern.size() <= a->terms.size()) {
    const std::size_t m = a->terms.size();
    const std::size_t n = pattern.size();
    for (std::size_t p = 0; p + n <= m; ++p) {
      bool match = true;
      // Terms are compared as they stand and in order, so the same terms in another order do not
      // match.
      for (std::size_t i = 0; i < n && match; ++i) match = a->terms[p + i] == pattern[i];
      if (!match) continue;
      std::vector<Expr> list(a->terms.begin(), a->terms.begin() + static_cast<std::ptrdiff_t>(p));
      list.insert(list.end(), replacement.begin(), replacement.end());
      list.insert(list.end(), a->terms.begin() + static_cast<std::ptrdiff_t>(p + n), a->terms.end());
      return sum(std::move(list));
    }
  } else if (a == nullptr && pattern.size() == 1 && canon(e) == pattern.front()) {
    return sum(replacement);
  }
  if (const auto* n = as<Expr::Negate>(e)) {
    if (std::optional<Expr> r = swap_in(*n->value, pattern, replacement)) return Expr::Negate{std::move(*r)};
    return std::nullopt;
  }
  // Reached when no run of this sum fits. Returning at the first term that changes keeps the swap
  // to one occurrence.
  if (a != nullptr) {
    for (std::size_t i = 0; i < a->terms.size(); ++i) {
      if (std::optional<Expr> r = swap_in(a->terms[i], pattern, replacement)) {
        std::vector<Expr> list = a->terms;
        list[i] = std::move(*r);
        return sum(std::move(list));
      }
    }
    return std::nullopt;
  }
  if (const auto* p = as<Expr::Multiply>(e)) {
    for (std::size_t i = 0; i < p->factors.size(); ++i) {
      if (std::optional<Expr> r = swap_in(p->factors[i], pattern, replacement)) {
        std::vector<Expr> list = p->factors;
        list[i] = std::move(*r);
        return Expr::Multiply{std::move(list)};
      }
    }
    return std::nullopt;
  }
  if (const auto* d = as<Expr::Divide>(e)) {
    // The search goes into the numerator only; the denominator is carried over as it is.
    if (std::optional<Expr> r = swap_in(*d->numerator, pattern, replacement))
      return Expr::Divide{std::move(*r), *d->denominator};
    return std::nullopt;
  }
  if (const auto* p = as<Expr::IntegerPower>(e)) {
    if (std::optional<Expr> r = swap_in(*p->base, pattern, replacement))
      return Expr::IntegerPower{std::move(*r), p->exponent};
    return std::nullopt;
  }
  // Numbers, symbols and trigonometric nodes end up here: they can be matched whole above, but the
  // search does not go inside them.
  return std::nullopt;
}

std::optional<ScalarItem> put_right(const ScalarItem& written, const Candidate& candidate) {
  ScalarItem f = flat_item(written);
  auto* relation = std::get_if<ScalarItem::Relation>(&f);
  // This slip and the next concern the sign between the sides, so they are settled before any
  // parts are looked at, and a sign that cannot be found ends the attempt.
  if (relation != nullptr && candidate.slip == Slip::sign_became_equals) {
    const std::string* sign = first_value(candidate.values, "sign");
    if (sign == nullptr || relation->operator_ != "eq") return std::nullopt;
    std::optional<std::string> op = prealgebra::operator_of(*sign);
    if (!op) return std::nullopt;
    relation->operator_ = std::move(*op);
    return f;
  }
  if (relation != nullptr && candidate.slip == Slip::sign_not_turned) {
    // A written x < 3 is put right as x > 3, with both sides left alone.
    std::optional<std::string> op = turned(relation->operator_);
    if (!op) return std::nullopt;
    relation->operator_ = std::move(*op);
    return f;
  }
  if (!candidate.parts) return std::nullopt;
  const auto& [pattern, replacement] = *candidate.parts;
  if (const auto* e = std::get_if<ScalarItem::Expression>(&f)) {
    if (std::optional<Expr> r = swap_in(e->value, pattern, replacement)) return ScalarItem::Expression{std::move(*r)};
    return std::nullopt;
  }
  if (relation != nullptr) {
    // The left side goes first, and the right side is searched only if nothing fitted there, so
    // one side at most is changed.
    if (std::optional<Expr> r = swap_in(relation->left, pattern, replacement)) {
      relation->left = std::move(*r);
      return f;
    }
    if (std::optional<Expr> r = swap_in(relation->right, pattern, replacement)) {
      relation->right = std::move(*r);
      return f;
    }
  }
  return std::nullopt;
}

bool written_as(const Candidate& candidate, const ScalarItem& written) {
  // The names on the line matter for these two slips alone; any other candidate is accepted as it
  // is.
  if (candidate.slip != Slip::trig_value_swapped && candidate.slip != Slip::trig_swapped) return true;
  std::set<std::string> names;
  for (const Expr& e : written.expressions()) trig_names(e, names);
  if (candidate.slip == Slip::trig_value_swapped) {
    const std::string* function = first_value(candidate.values, "function");
    std::string_view word = function == nullptr ? std::string_view() : first_word(*function);
    // A swapped value stands in place of the ratio, so the function's name must be gone from the
    // line: for sen 30° written as a number, a remaining sen speaks against the candidate.
    return word.empty() || names.find(std::string(word)) == names.end();
  }
  const std::string* other = first_value(candidate.values, "other");
  // A swapped name must be visible: when sen was written as cos, the line has to contain cos.
  return names.find(other == nullptr ? std::string() : *other) != names.end();
}

std::optional<std::pair<Slip, Named>> curve_slip(const drawing::Quadratic& asked,
                                                 const std::vector<drawing::GridPoint>& points) {
  return plane::curve(asked, points);
}

}  // namespace lumaro::slips
