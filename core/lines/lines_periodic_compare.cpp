// Comparing periodic answers by their residues, and within an interval.
//
// Two lines of families are brought to one common period T (the least common
// multiple of their periods); each family then stands for T / period residues
// in [0, T), and two lines describe the same angles exactly when their residue
// sets agree. Within an interval only the finitely many members inside count.
// Values are kept in maps keyed by their LaTeX, so that membership is a
// lookup and equal values meet under equal keys.
//
// Work is bounded: at most 720 residues per family or members per interval,
// beyond which the comparison answers Unavailable "computation_limit".
#include <algorithm>
#include <optional>

#include "core/lines/lines_periodic.hpp"
#include "core/interpret/interpret.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::algebra::lines::periodic {

namespace {

constexpr std::size_t kMaxMembers = 720;

// The outcome before it is written as a comparison: the same set, a value
// that lies in one line only, or no verdict.
struct NamedValue {
  // In half-turns, as everywhere in this code: 1 stands for π or 180°, so 1/6 is π/6 or 30°.
  Rational value;
  // True when the value belongs to the first line and is absent from the second; false the other
  // way round.
  bool first = false;
};
struct Limit {};
using Verdict = std::variant<std::monostate, NamedValue, Limit>;

// Takes the least unmatched value of each line and keeps the smaller, so that the named difference
// does not depend on which line came first. With x = 1/3 and y = 1/6 the outcome names 1/6 as a
// value of the second line. Two absent values mean that neither set has anything the other lacks,
// which is equality.
Verdict choose(const std::optional<Rational>& x, const std::optional<Rational>& y) {
  if (!x && !y) return std::monostate{};
  if (x && (!y || *x < *y)) return NamedValue{*x, true};
  return NamedValue{*y, false};
}

Compared written(const Verdict& verdict, const std::string& unknown, bool degrees,
                 const std::optional<std::string>& interval) {
  if (std::holds_alternative<std::monostate>(verdict)) return Compared::same();
  if (std::holds_alternative<Limit>(verdict)) return Compared::unavailable("computation_limit");
  const NamedValue& named = std::get<NamedValue>(verdict);
  return Compared::differs(Shown::Periodic{unknown, angle_latex(named.value, degrees), interval, named.first});
}

struct Read {
  std::string unknown;
  LineFamilies first;
  LineFamilies second;
};

// Gives nothing when no unknown is found for the pair, when either line does not read as families,
// or when neither is periodic. Callers pass that on as an empty optional, which is distinct from
// the Unavailable answer for exceeded bounds.
std::optional<Read> read_both(const ScalarItem& first, const ScalarItem& second, Budget& budget) {
  std::optional<std::string> unknown = unknown_of(first, second);
  if (!unknown) return std::nullopt;
  auto a = families_of(first, *unknown, budget);
  if (!a) return std::nullopt;
  auto b = families_of(second, *unknown, budget);
  if (!b) return std::nullopt;
  if (!a->periodic && !b->periodic) return std::nullopt;
  return Read{*unknown, std::move(*a), std::move(*b)};
}

bool has_period(const std::vector<Family>& families) {
  return std::any_of(families.begin(), families.end(),
                     [](const Family& f) { return f.period != Rational::zero(); });
}

// The least common multiple of the nonzero periods, 1 when there are none;
// none beyond the 256-bit bound.
std::optional<Rational> common_period(const std::vector<Family>& a, const std::vector<Family>& b) {
  mpz_class numerators = 0;
  mpz_class denominators = 0;
  bool any = false;
  for (const auto* list : {&a, &b}) {
    for (const Family& f : *list) {
      if (f.period == Rational::zero()) continue;
      const mpz_class& n = f.period.gmp_numerator();
      const mpz_class& d = f.period.gmp_denominator();
      // The first period seeds both numbers, because a least common multiple started from 0 would
      // stay 0.
      if (!any) {
        numerators = n;
        denominators = d;
        any = true;
        continue;
      }
      // For reduced fractions the least common multiple is lcm of numerators over gcd of
      // denominators. Periods 1/2 and 2/3 give lcm(1, 2) / gcd(2, 3) = 2, which holds 4 and 3 of
      // them. Dividing before multiplying keeps the intermediate number small.
      numerators = numerators / gcd(numerators, n) * n;
      denominators = gcd(denominators, d);
    }
  }
  if (!any) return rational(1);
  mpq_class t(numerators, denominators);
  t.canonicalize();
  auto bounded = Rational::bounded(std::move(t));
  if (!bounded) return std::nullopt;
  return *bounded;
}

// An end counts as inside exactly when its closed flag is set.
bool inside(const Rational& m, const Within& w) {
  bool above = m > w.low || (m == w.low && w.low_closed);
  bool below = m < w.high || (m == w.high && w.high_closed);
  return above && below;
}

// The mixed case: one line periodic, the other a list of single values. The
// first member of the first three turns that the list lacks is named.
std::optional<Verdict> mixed(const Residues& periodic, const Residues& singles, const Rational& period,
                             bool periodic_first) {
  // A finite list may agree with the start of a periodic line, so later turns are tried too. With
  // residue 1/6, period 2 and the list 1/6, 13/6, turns 0 and 1 are matched and turn 2 names 25/6.
  for (int k = 0; k <= 2; ++k) {
    auto shift = period.mul(rational(k));
    if (!shift) return std::nullopt;
    for (const auto& [key, value] : periodic) {
      auto member = value.add(*shift);
      if (!member) return std::nullopt;
      if (!singles.contains(member->latex())) return Verdict{NamedValue{*member, periodic_first}};
    }
  }
  // The list covers all three turns. That is no proof of equality, since a finite list cannot hold
  // every member of a periodic line, so there is no verdict rather than "same".
  return std::nullopt;
}

std::string trimmed(std::string_view text) { return std::string(core::trim_white_space(text)); }

// Whether the text is one alphabetic character: an ASCII letter, or one
// letter of the Latin supplements, Greek or Cyrillic.
bool one_letter(std::string_view text) {
  if (text.size() == 1) return (text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z');
  const std::optional<core::CodePoint> read = text.empty() ? std::nullopt : core::utf8_strict(text, 0);
  // The decoded character must fill the whole text; a second character after it makes this false.
  if (!read || read->size != text.size()) return false;
  const char32_t c = read->code;
  if (c == 0xD7 || c == 0xF7) return false;  // × and ÷
  // These three letters (ª, µ, º) lie below the range tested next.
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x24F) return true;
  // The excluded code points are punctuation, a numeral sign and free-standing accents inside the
  // Greek block.
  if (c >= 0x370 && c <= 0x3FF) return c != 0x37E && c != 0x387 && c != 0x375 && c != 0x384 && c != 0x385;
  // Stops at U+0481 because a thousands sign and combining marks follow it.
  return c >= 0x400 && c <= 0x481;
}

// One end of an interval, in half-turns.
std::optional<Rational> end_of(std::string text, bool degrees) {
  core::replace_all(text, "^{\\circ}", "");
  core::replace_all(text, "^\\circ", "");
  core::replace_all(text, "°", "");
  // A decimal comma ("22,5°": the ends were split at ";") is read as a point.
  core::replace_all(text, "{,}", ".");
  // Has to come after the braced comma is replaced, or "{,}" would turn into "{.}".
  core::replace_all(text, ",", ".");
  text = trimmed(text);
  auto reading = scalar::interpret(text, "w");
  if (!reading) return std::nullopt;
  const auto* e = std::get_if<ScalarItem::Expression>(&reading->item);
  if (e == nullptr) return std::nullopt;
  auto f = lin(e->value, "", std::nullopt);
  // An end must be a fixed number, so a part in an unknown or a parameter is refused, with π or
  // without.
  if (!f || f->unknown != Rational::zero() || f->letter != Rational::zero() || f->pi_letter != Rational::zero())
    return std::nullopt;
  if (degrees) {
    // Degrees and π are not mixed in one end. A plain number of degrees is divided by 180, so 90
    // becomes 1/2.
    if (f->pi != Rational::zero()) return std::nullopt;
    auto v = f->constant.div(rational(180));
    if (!v) return std::nullopt;
    return *v;
  }
  // Without degrees the end must be a pure multiple of π: 2π gives 2 and 0 gives 0, while a bare 2
  // is refused because it is no rational number of half-turns.
  if (f->constant != Rational::zero()) return std::nullopt;
  return f->pi;
}

}  // namespace

// Euclid's algorithm on absolute values, so the result is never negative and gcd(0, b) is |b|. For
// 12 and 18 the pair runs (18, 12), (12, 6), (6, 0) and gives 6.
mpz_class gcd(const mpz_class& a, const mpz_class& b) {
  mpz_class x = abs(a);
  mpz_class y = abs(b);
  while (y != 0) {
    mpz_class r = x % y;
    x = std::move(y);
    y = std::move(r);
  }
  return x;
}

// The smallest value whose key `other` lacks, or none when every key is present. One call tests
// inclusion in one direction, so equality of two sets needs a call each way. Values are compared
// explicitly because the order of LaTeX keys says nothing about size.
std::optional<Rational> least(const Residues& map, const Residues& other) {
  std::optional<Rational> best;
  for (const auto& [key, value] : map) {
    if (other.contains(key)) continue;
    if (!best || value < *best) best = value;
  }
  return best;
}

// Lists each periodic family as its residues in one common period and keeps single values apart,
// unreduced. Offset 1/6 with period 1 and a common period of 2 gives 1/6 and 7/6. Residues shared
// by overlapping families are stored once, since emplace leaves an existing key alone.
std::optional<std::pair<Residues, Residues>> residues(const std::vector<Family>& families, const Rational& period) {
  Residues periodic;
  Residues singles;
  for (const Family& f : families) {
    if (f.period == Rational::zero()) {
      singles.emplace(f.offset.latex(), f.offset);
      continue;
    }
    auto n = period.div(f.period);
    // `period` must be a whole multiple of each nonzero family period, or the steps below would
    // not close up after one turn.
    if (!n || !n->is_integer()) return std::nullopt;
    // Tested before the conversion to long, so that the count is known to fit and the loop stays
    // short.
    if (n->gmp() > kMaxMembers || periodic.size() > kMaxMembers) return std::nullopt;
    const long count = n->gmp_numerator().get_si();
    for (long j = 0; j < count; ++j) {
      auto r = detail::then(detail::then(f.period.mul(rational(j)), [&](const Rational& step) { return f.offset.add(step); }),
                            [&](const Rational& value) { return reduced(value, period); });
      if (!r) return std::nullopt;
      periodic.emplace(r->latex(), *r);
    }
  }
  return std::pair{std::move(periodic), std::move(singles)};
}

std::optional<Residues> restricted(const std::vector<Family>& families, const Within& within) {
  Residues map;
  for (const Family& f : families) {
    // Single values enter even when they lie outside the interval, unlike periodic members;
    // compare_within depends on this to report such a value together with the interval.
    if (f.period == Rational::zero()) {
      map.emplace(f.offset.latex(), f.offset);
      continue;
    }
    // Solves low ≤ offset + k·period ≤ high for k, which needs a positive period to keep the
    // bounds in order. Offset 1/6, period 1 and the interval from 0 to 2 give −1/6 and 11/6, so k
    // runs from 0 to 1 and the members are 1/6 and 7/6.
    auto low = detail::then(within.low.sub(f.offset), [&](const Rational& v) { return v.div(f.period); });
    auto high = detail::then(within.high.sub(f.offset), [&](const Rational& v) { return v.div(f.period); });
    if (!low || !high) return std::nullopt;
    mpz_class k;
    mpz_class last;
    // The lower bound is rounded up and the upper one down, also for negative numbers, where plain
    // integer division would round toward zero.
    mpz_cdiv_q(k.get_mpz_t(), low->gmp_numerator().get_mpz_t(), low->gmp_denominator().get_mpz_t());
    mpz_fdiv_q(last.get_mpz_t(), high->gmp_numerator().get_mpz_t(), high->gmp_denominator().get_mpz_t());
    for (; k <= last; ++k) {
      if (map.size() > kMaxMembers) return std::nullopt;
      mpq_class m = f.offset.gmp() + mpq_class(k) * f.period.gmp();
      m.canonicalize();
      auto member = Rational::bounded(std::move(m));
      if (!member) return std::nullopt;
      // The range of k treats both ends as closed; this test drops a member sitting on an open
      // end, such as 2 in [0, 2).
      if (inside(*member, within)) map.emplace(member->latex(), *member);
    }
  }
  return map;
}

// Offset 1/6 with period 1 against offsets 1/6 and 7/6 with period 2: the common period is 2, both
// sides give the residues 1/6 and 7/6, and the answer is "same".
std::optional<Compared> compare(const ScalarItem& first, const ScalarItem& second, Budget& budget) {
  auto read = read_both(first, second, budget);
  if (!read) return std::nullopt;
  const auto& a = read->first.families;
  const auto& b = read->second.families;
  const bool degrees = a.degrees || b.degrees;

  auto period = common_period(a.list, b.list);
  if (!period) return written(Limit{}, read->unknown, degrees, std::nullopt);
  auto ra = residues(a.list, *period);
  if (!ra) return written(Limit{}, read->unknown, degrees, std::nullopt);
  auto rb = residues(b.list, *period);
  if (!rb) return written(Limit{}, read->unknown, degrees, std::nullopt);

  const bool a_periodic = has_period(a.list);
  const bool b_periodic = has_period(b.list);
  Verdict verdict;
  if (a_periodic && b_periodic) {
    verdict = choose(least(ra->first, rb->first), least(rb->first, ra->first));
  } else if (!a_periodic && !b_periodic) {
    verdict = choose(least(ra->second, rb->second), least(rb->second, ra->second));
  } else {
    // The periodic line is passed first whichever side it came from, and the flag keeps track of
    // which line owns the named value.
    auto found = a_periodic ? mixed(ra->first, rb->second, *period, true) : mixed(rb->first, ra->second, *period, false);
    if (!found) return std::nullopt;
    verdict = std::move(*found);
  }
  return written(std::move(verdict), read->unknown, degrees, std::nullopt);
}

// Needs no common period, because inside an interval both lines become finite sets that can be
// compared directly.
std::optional<Compared> compare_within(const ScalarItem& first, const ScalarItem& second, const Within& within,
                                       const notation::Notation& row, Budget& budget) {
  auto read = read_both(first, second, budget);
  if (!read) return std::nullopt;
  const bool degrees = read->first.families.degrees || within.degrees || read->second.families.degrees;
  auto a = restricted(read->first.families.list, within);
  if (!a) return written(Limit{}, read->unknown, degrees, std::nullopt);
  auto b = restricted(read->second.families.list, within);
  if (!b) return written(Limit{}, read->unknown, degrees, std::nullopt);

  Verdict verdict = choose(least(*a, *b), least(*b, *a));
  std::optional<std::string> interval;
  // Periodic members were already filtered, so a named value outside must be a single one. The
  // interval is then shown, as it is what the value violates.
  if (const auto* named = std::get_if<NamedValue>(&verdict); named && !inside(named->value, within))
    interval = within.latex(row);
  return written(std::move(verdict), read->unknown, degrees, interval);
}

std::string angle_latex(const Rational& value, bool degrees) {
  if (degrees) {
    // Angles of this module stay far inside the bound; the half-turns
    // themselves stand in should a product ever leave it.
    return value.mul(rational(180)).value_or(value).latex() + "^\\circ";
  }
  // Handled apart so that zero radians read "0" and not a multiple of π. In the rest of the
  // function the sign stands before the fraction and a factor 1 is dropped: −3/2 gives
  // -\frac{3\pi}{2} and 1/6 gives \frac{\pi}{6}.
  if (value == Rational::zero()) return "0";
  std::string sign = value.is_negative() ? "-" : "";
  mpz_class n = abs(value.gmp_numerator());
  const mpz_class& d = value.gmp_denominator();
  std::string part = n == 1 ? "\\pi" : n.get_str() + "\\pi";
  if (d == 1) return sign + part;
  return sign + "\\frac{" + part + "}{" + d.get_str() + "}";
}

// Closed ends are written as square brackets in every notation; the open brackets and the
// separator come from `row`.
std::string Within::latex(const notation::Notation& row) const {
  std::string out = low_closed ? "[" : row.interval.open;
  out += angle_latex(low, degrees);
  out += row.interval.separator;
  out += angle_latex(high, degrees);
  out += high_closed ? "]" : row.interval.close;
  return out;
}

std::optional<Within> within_of(std::string_view input) {
  std::string text = trimmed(input);
  // The order matters: a longer command goes before its own prefix, or "\infty" would be cut into
  // "∈fty". Braced degree signs likewise go before the bare "\circ", which would otherwise leave
  // "^{°}" behind.
  for (auto [from, to] : {std::pair<std::string_view, std::string_view>{"\\left.", ""},
                          {"\\right.", ""},
                          {"\\left", ""},
                          {"\\right", ""},
                          {"\\lbrack", "["},
                          {"\\rbrack", "]"},
                          {"\\infty", "∞"},
                          {"\\in", "∈"},
                          {"\\pi", "π"},
                          {"^{\\circ}", "°"},
                          {"^(\\circ)", "°"},
                          {"^\\circ", "°"},
                          {"\\circ", "°"},
                          {"^(°)", "°"},
                          {"^°", "°"}})
    core::replace_all(text, from, to);

  std::string interval = text;
  if (auto at = text.find("∈"); at != std::string::npos) {
    // Before the membership sign a single letter is accepted, as in "x ∈ [0, 2π)"; longer text
    // there refuses the whole input.
    if (!one_letter(trimmed(std::string_view(text).substr(0, at)))) return std::nullopt;
    interval = text.substr(at + std::string_view("∈").size());
  }
  interval = trimmed(interval);
  // Two brackets are the minimum; with fewer characters the length size − 2 below would wrap
  // around.
  if (interval.size() < 2) return std::nullopt;

  Within w;
  const char open = interval.front();
  const char close = interval.back();
  // Both styles of open end are read, "(0, 2π)" as well as "]0, 2π[".
  if (open == '(' || open == ']') {
    w.low_closed = false;
  } else if (open == '[') {
    w.low_closed = true;
  } else {
    return std::nullopt;
  }
  if (close == ')' || close == '[') {
    w.high_closed = false;
  } else if (close == ']') {
    w.high_closed = true;
  } else {
    return std::nullopt;
  }

  std::string_view inner = std::string_view(interval).substr(1, interval.size() - 2);
  // The semicolon is looked for first, since a comma may be a decimal one: "[22,5°; 90°]" has to
  // split into 22,5° and 90°.
  std::size_t separator = inner.find(';');
  if (separator == std::string_view::npos) separator = inner.find(',');
  if (separator == std::string_view::npos) return std::nullopt;
  // One degree sign anywhere sets the unit of both ends, so "[0, 360°]" reads as 0 to 2
  // half-turns.
  w.degrees = interval.find("°") != std::string::npos;

  auto low = end_of(std::string(inner.substr(0, separator)), w.degrees);
  if (!low) return std::nullopt;
  auto high = end_of(std::string(inner.substr(separator + 1)), w.degrees);
  if (!high) return std::nullopt;
  // Reversed ends are refused, equal ends pass.
  if (*low > *high) return std::nullopt;
  w.low = std::move(*low);
  w.high = std::move(*high);
  return w;
}

}  // namespace lumaro::algebra::lines::periodic
