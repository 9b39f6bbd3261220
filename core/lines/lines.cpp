/*
 * Weighs expressions in double arithmetic where no exact form is at hand. Letters are given exact
 * rationals, which are substituted into the expression; only the reading of the result through
 * real_of is floating, and a missing reading drops that sample. reals runs two expressions through
 * the trial assignments and stops at the first gap beyond tolerance, whose values become the
 * witness. real_root samples one expression, fits a linear fraction with solve3, then tests the
 * fit's root on the expression itself. The caller's budget is the only state passed along.
 */
#include "core/lines/lines.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/algebra/form.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"
#include "core/scalar/values.hpp"

namespace lumaro::algebra::lines {

using scalar::Expr;

bool numeric_trig(const Expr& expr) {
  if (const auto* t = std::get_if<Expr::Trig>(&expr))
    if (scalar::trig_degrees(*t->angle)) return true;
  // An angle without a number of degrees does not end the search, since the node's children are
  // still walked.
  for (const Expr& child : children(expr))
    if (numeric_trig(child)) return true;
  return false;
}

std::string approximately(const notation::Notation& row, double value) {
  char buffer[400];  // room for the fixed text of every finite double
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  std::string text = buffer;
  // Zeros go before the point, and the point stops them: 2.5000 becomes 2.5, while 10.0000 becomes
  // 10 and keeps its own zero.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    while (!text.empty() && text.back() == '.') text.pop_back();
  }
  // In LaTeX math a bare comma is punctuation and adds a space after it; the braces remove that.
  const std::string mark = row.decimal == "," ? "{,}" : row.decimal;
  std::string out = "\\approx ";
  for (char c : text) {
    if (c == '.') {
      out += mark;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<Values> assignments(const std::vector<std::string>& letters) {
  constexpr std::size_t kTrials = std::size(kTrialValues);
  std::vector<Values> out;
  for (std::size_t j = 0; j < kTrials; ++j) {
    Values values;
    // Trial j starts at value j and wraps round, so with x and y trial 1 is x = 1, y = -1 and
    // trial 15 is x = 10, y = 0.
    for (std::size_t i = 0; i < letters.size(); ++i) values[letters[i]] = rational(kTrialValues[(j + i) % kTrials]);
    out.push_back(std::move(values));
  }
  // The shifted trials never give two or three letters equal values; these combinations do,
  // bringing the total to 25 or 43.
  if (letters.size() == 2 || letters.size() == 3) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < letters.size(); ++i) combinations *= 3;
    for (std::size_t l = 0; l < combinations; ++l) {
      Values values;
      std::size_t rest = l;
      for (const std::string& letter : letters) {
        // The base-3 digits of l pick among entries 1 to 3, first letter fastest: for two letters,
        // l = 5 gives 2, then -1.
        values[letter] = rational(kTrialValues[rest % 3 + 1]);
        rest /= 3;
      }
      out.push_back(std::move(values));
    }
  }
  return out;
}

namespace {

bool opaque_trig(std::string_view letter) { return letter.size() >= 5 && letter.starts_with("trig:"); }

// A value side known only approximately.
Sides approximate_side(const notation::Notation& row, double value) {
  Sides side;
  side.notation = approximately(row, value);
  side.defined = true;
  return side;
}

// The exact rational of a double written in its shortest fixed decimal text.
std::optional<Rational> decimal_of(double x) {
  char buffer[512];
  // The shortest text that reads back as x keeps 0.1 as 1/10 instead of its long binary fraction.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  if (ec != std::errc()) return std::nullopt;
  auto r = Rational::parse_decimal(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::optional<double> real_at(const Expr& expr, std::string_view letter, double x, Budget& budget) {
  const std::optional<Rational> exact = decimal_of(x);
  if (!exact) return std::nullopt;
  return real_of(substitute(expr, Values{{std::string(letter), *exact}}), budget);
}

// Solves the 3×3 system rows·(a, b, c) = rhs by Gaussian elimination with
// partial pivoting (the later row wins a tie); none for a pivot below 1e-12.
std::optional<std::array<double, 3>> solve3(std::array<std::array<double, 4>, 3> m) {
  for (std::size_t k = 0; k < 3; ++k) {
    std::size_t pivot = k;
    for (std::size_t i = k + 1; i < 3; ++i)
      if (std::fabs(m[i][k]) >= std::fabs(m[pivot][k])) pivot = i;
    if (std::fabs(m[pivot][k]) < 1e-12) return std::nullopt;
    std::swap(m[k], m[pivot]);
    for (std::size_t i = k + 1; i < 3; ++i) {
      const double factor = m[i][k] / m[k][k];
      for (std::size_t j = k; j < 4; ++j) m[i][j] -= factor * m[k][j];
    }
  }
  std::array<double, 3> out{};
  // The test reads k before the decrement, so the body sees 2, 1, 0 and the unsigned index never
  // wraps inside it.
  for (std::size_t k = 3; k-- > 0;) {
    double sum = m[k][3];
    for (std::size_t j = k + 1; j < 3; ++j) sum -= m[k][j] * out[j];
    out[k] = sum / m[k][k];
  }
  return out;
}

}  // namespace

core::Result<Compared> reals(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                             const Expr& first_expr, const Expr& second_expr, const notation::Notation& row,
                             Budget& budget) {
  std::vector<std::string> names;
  for (std::string& letter : letters(first, second))
    if (!opaque_trig(letter)) names.push_back(std::move(letter));
  // Without letters one empty assignment is enough; assignments would return sixteen identical
  // ones.
  const std::vector<Values> trials = names.empty() ? std::vector<Values>{Values{}} : assignments(names);
  bool evaluated = false;
  for (const Values& values : trials) {
    LUMARO_CHECK(budget.charge(1));
    const std::optional<double> a = real_of(substitute(first_expr, values), budget);
    const std::optional<double> b = real_of(substitute(second_expr, values), budget);
    if (!a || !b) continue;
    evaluated = true;
    // The tolerance is absolute up to magnitude 1 and relative above it: values near 2000 may
    // differ by about 2e-6.
    const double scale = std::max({1.0, std::fabs(*a), std::fabs(*b)});
    if (std::fabs(*a - *b) > 1e-9 * scale) {
      shown::At at;
      for (const auto& [k, v] : values) at.values.emplace_back(k, v);
      at.first_sides = approximate_side(row, *a);
      at.second_sides = approximate_side(row, *b);
      return Compared::differs(std::move(at));
    }
  }
  // Sameness here means no gap at the trials where both sides had a value, not a proof.
  if (evaluated) return Compared::same();
  return Compared::unavailable("check_unavailable");
}

std::optional<double> real_root(const Expr& expr, std::string_view letter, Budget& budget) {
  constexpr double kSamples[] = {0, 1, 2, 3, 5, 7, -1, -3, 0.5, 11};
  std::vector<std::pair<double, double>> points;
  for (double x : kSamples) {
    if (const std::optional<double> f = real_at(expr, letter, x, budget)) points.emplace_back(x, *f);
    // Three points fix the coefficients and the fourth tests them.
    if (points.size() == 4) break;
  }
  if (points.size() < 4) return std::nullopt;
  double largest = 1;
  for (const auto& [x, f] : points) largest = std::max(largest, std::fabs(f));
  const double tolerance = 1e-9 * largest;
  const auto& [x4, f4] = points[3];

  for (int model = 0; model < 2; ++model) {
    std::array<std::array<double, 4>, 3> rows{};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& [x, f] = points[i];
      // Each row is f times the denominator, rearranged to be linear in a, b and c. Both models
      // are needed: 2x - 3 fits only the first, (x - 2)/x only the second, with a = 1, b = -2, c =
      // 0 and root 2.
      rows[i] = model == 0 ? std::array<double, 4>{x, 1, -x * f, f} : std::array<double, 4>{x, 1, -f, x * f};
    }
    const std::optional<std::array<double, 3>> abc = solve3(rows);
    if (!abc) continue;
    const auto [a, b, c] = *abc;
    if (std::fabs(a) < 1e-12) continue;
    const double predicted = model == 0 ? (a * x4 + b) / (1 + c * x4) : (a * x4 + b) / (x4 + c);
    // Written as a negation so that a NaN prediction is rejected too.
    if (!(std::fabs(predicted - f4) <= tolerance)) continue;
    const double root = -b / a;
    const std::optional<double> there = real_at(expr, letter, root, budget);
    if (there && std::fabs(*there) <= tolerance) return root;
  }
  return std::nullopt;
}

}  // namespace lumaro::algebra::lines
