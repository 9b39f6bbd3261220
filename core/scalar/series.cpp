/*
 * Expands sums and products written with an ellipsis into a plain list of terms. series walks the
 * written terms in order, moves them into its result, and at an ellipsis compares the last terms
 * collected with the first ones written after it. block_rule reduces terms to a shape and a list
 * of numbers, steps those numbers and rebuilds new terms from the last block; value_rule steps
 * plain values when no block fits. A rule answers with terms, with nothing, so that the next rule
 * is tried, or with an error that ends the reading. Two limits and the caller's budget bound the
 * work.
 */
#include "core/scalar/series.hpp"

#include "core/budget/budget.hpp"
#include "core/support/result.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/item.hpp"
#include "core/scalar/polynomial.hpp"

namespace lumaro::scalar {
namespace {

constexpr std::size_t kMaxTerms = 10'000;
// The nodes one expansion may hold in all. Ten thousand terms of a school
// pattern stay far below it; without it, a short line whose terms are
// themselves long expanded sums ((1 + … + 9999) · (2 + … + 10000) · … ) would
// copy those sums thousands of times and exhaust memory.
constexpr std::size_t kMaxNodes = 200'000;

// Counts the node itself and then its children, so x + 2 is 3: the Add and two leaves. A kind
// without a branch here counts 1; a new kind with children needs a branch, or its subtree goes
// uncounted against kMaxNodes.
std::size_t nodes_of(const Expr& e) {
  std::size_t n = 1;
  std::visit(
      [&n](const auto& node) {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Add>) {
          for (const Expr& t : node.terms) n += nodes_of(t);
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          for (const Expr& f : node.factors) n += nodes_of(f);
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          for (const Expr& f : node.of) n += nodes_of(f);
        } else if constexpr (std::is_same_v<T, Expr::Negate> || std::is_same_v<T, Expr::Absolute> ||
                             std::is_same_v<T, Expr::Factorial>) {
          n += nodes_of(*node.value);
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          n += nodes_of(*node.numerator) + nodes_of(*node.denominator);
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          n += nodes_of(*node.base);
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          n += nodes_of(*node.base) + nodes_of(*node.exponent);
        } else if constexpr (std::is_same_v<T, Expr::Root> || std::is_same_v<T, Expr::NthRoot>) {
          n += nodes_of(*node.radicand);
        } else if constexpr (std::is_same_v<T, Expr::Call> || std::is_same_v<T, Expr::Real>) {
          n += nodes_of(*node.argument);
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          n += nodes_of(*node.angle);
        } else if constexpr (std::is_same_v<T, Expr::Count>) {
          n += nodes_of(*node.n) + nodes_of(*node.k);
        } else if constexpr (std::is_same_v<T, Expr::Derivative>) {
          n += nodes_of(*node.of) + (node.at ? nodes_of(**node.at) : 0);
        }
      },
      static_cast<const Expr::Base&>(e));
  return n;
}

// Every 64 terms made, the caller's budget is asked whether the reading was
// cancelled (or ran out of time).
constexpr std::size_t kCheckEvery = 64;

core::Result<void> checkpoint(algebra::Budget* budget, std::size_t made) {
  if (budget == nullptr || made % kCheckEvery != 0) return {};
  return budget->charge(0);
}

MathError step_failure() {
  return err("ellipsis_step", "The terms before the ellipsis do not show how they go on to the one after it.");
}
MathError count_failure() {
  return err("ellipsis_count", "The terms before the ellipsis do not change, so it does not say how many there are.");
}
MathError limit_failure() { return err("ellipsis_limit", "An ellipsis is read for at most 10 000 terms."); }
// The terms may be few but long: the bound on their size, which is not the
// bound on their number.
MathError size_failure() {
  return err("ellipsis_limit", "An ellipsis is read for at most 200 000 numbers, letters and signs in all.");
}

// Only rationals may vary within a pattern. Names, integer exponents, root indices and derivative
// orders go into the text, so the integer powers 1^2 and 2^2 agree as "(#)^2", while 2^2 and 2^3
// differ. A negative rational is still "#", but a Negate node adds its own "-(...)".
struct ShapeVisitor {
  std::string& out;
  std::vector<Rational>& numbers;

  void list(const std::vector<Expr>& items) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i != 0) out += ',';
      go(items[i]);
    }
  }
  void go(const Expr& e) const { std::visit(*this, static_cast<const Expr::Base&>(e)); }
  void bracketed(const Expr& e) const {
    out += '(';
    go(e);
    out += ')';
  }

  void operator()(const Expr::Rational& r) const {
    out += '#';
    numbers.push_back(r.value);
  }
  void operator()(const Expr::Symbol& s) const { out += s.id; }
  void operator()(const Expr::Constant& c) const { out += c.name; }
  void operator()(const Expr::Negate& n) const {
    out += '-';
    bracketed(*n.value);
  }
  void operator()(const Expr::Add& a) const {
    out += "+[";
    list(a.terms);
    out += ']';
  }
  void operator()(const Expr::Multiply& m) const {
    out += "*[";
    list(m.factors);
    out += ']';
  }
  void operator()(const Expr::Divide& d) const {
    bracketed(*d.numerator);
    out += '/';
    bracketed(*d.denominator);
  }
  void operator()(const Expr::IntegerPower& p) const {
    bracketed(*p.base);
    out += '^';
    out += std::to_string(p.exponent);
  }
  void operator()(const Expr::Power& p) const {
    bracketed(*p.base);
    out += '^';
    bracketed(*p.exponent);
  }
  void operator()(const Expr::Root& r) const {
    out += "√";
    bracketed(*r.radicand);
  }
  void operator()(const Expr::NthRoot& r) const {
    out += "√";
    out += std::to_string(r.index);
    bracketed(*r.radicand);
  }
  void operator()(const Expr::Call& c) const {
    out += name(c.function);
    bracketed(*c.argument);
  }
  void operator()(const Expr::Trig& t) const {
    out += t.function;
    // The degree sign here and the 'r' in the Real branch keep the two kinds apart when the
    // function name is the same: "sen°(#)" against "senr(#)".
    out += "°";
    bracketed(*t.angle);
  }
  void operator()(const Expr::Real& r) const {
    out += r.function;
    out += 'r';
    bracketed(*r.argument);
  }
  void operator()(const Expr::Absolute& a) const {
    out += '|';
    go(*a.value);
    out += '|';
  }
  void operator()(const Expr::Factorial& f) const {
    bracketed(*f.value);
    out += '!';
  }
  void operator()(const Expr::Common& c) const {
    out += c.greatest ? "mdc[" : "mmc[";
    list(c.of);
    out += ']';
  }
  void operator()(const Expr::Count& c) const {
    out += c.which;
    out += '(';
    go(*c.n);
    out += ',';
    go(*c.k);
    out += ')';
  }
  void operator()(const Expr::Derivative& d) const {
    out += 'd';
    out += std::to_string(d.order);
    out += name(d.by);
    bracketed(*d.of);
    out += '@';
    out += '(';
    if (d.at) go(**d.at);
    out += ')';
  }
};

// Rebuilds in place: the copy's rationals take the new numbers in visiting order.
void renumber(Expr& e, const std::vector<Rational>& numbers, std::size_t& position) {
  // Must visit children in the same order as ShapeVisitor, because a number finds its leaf by
  // position alone. If a Divide took its denominator first here, the stepped numerator and
  // denominator would be swapped.
  std::visit(
      [&](auto& node) {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Rational>) {
          // A list that is too short leaves the remaining rationals at the model's values.
          if (position < numbers.size()) node.value = numbers[position];
          ++position;
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          for (Expr& t : node.terms) renumber(t, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          for (Expr& f : node.factors) renumber(f, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          for (Expr& f : node.of) renumber(f, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Negate> || std::is_same_v<T, Expr::Absolute> ||
                             std::is_same_v<T, Expr::Factorial>) {
          renumber(*node.value, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          renumber(*node.numerator, numbers, position);
          renumber(*node.denominator, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          renumber(*node.base, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          renumber(*node.base, numbers, position);
          renumber(*node.exponent, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Root> || std::is_same_v<T, Expr::NthRoot>) {
          renumber(*node.radicand, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Call> || std::is_same_v<T, Expr::Real>) {
          renumber(*node.argument, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          renumber(*node.angle, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Count>) {
          renumber(*node.n, numbers, position);
          renumber(*node.k, numbers, position);
        } else if constexpr (std::is_same_v<T, Expr::Derivative>) {
          renumber(*node.of, numbers, position);
          if (node.at) renumber(**node.at, numbers, position);
        }
      },
      static_cast<Expr::Base&>(e));
}

// One term prepared for comparison. In two entries that agree, numbers at the same index belong to
// the same leaf of the tree.
struct Entry {
  bool flag;
  std::string shape;
  std::vector<Rational> numbers;
};

Entry entry_of(const Term& t) {
  Entry e{t.first, {}, {}};
  e.shape = shape(t.second, e.numbers);
  return e;
}

// An added and a subtracted term do not agree even when their trees do. Equal list lengths keep
// the indexed reads in block_rule in range.
bool agree(const Entry& a, const Entry& b) {
  return a.flag == b.flag && a.shape == b.shape && a.numbers.size() == b.numbers.size();
}

// The block rule for blocks of v terms; none when it does not apply.
core::Result<std::optional<std::vector<Term>>> block_rule(const std::vector<Term>& done,
                                                          const std::vector<Term>& after, std::size_t v,
                                                          std::size_t nodes, algebra::Budget* budget) {
  // Two blocks before the ellipsis give the step and one after it gives the target. Returning
  // nothing lets series try a longer block or the value rule, whereas an error stops it.
  if (done.size() < 2 * v || after.size() < v) return std::nullopt;
  std::vector<Entry> a, b, c;
  for (std::size_t i = 0; i < v; ++i) {
    // The blocks come from the end of done, which may hold terms made for an earlier ellipsis. In
    // 1 + 2 + … + 5 + … + 10 the second ellipsis steps from 4 and 5.
    a.push_back(entry_of(done[done.size() - 2 * v + i]));
    b.push_back(entry_of(done[done.size() - v + i]));
    c.push_back(entry_of(after[i]));
    if (!agree(a[i], b[i]) || !agree(b[i], c[i])) return std::nullopt;
  }
  std::vector<std::vector<Rational>> steps(v);
  bool moves = false;
  for (std::size_t i = 0; i < v; ++i) {
    for (std::size_t j = 0; j < b[i].numbers.size(); ++j) {
      Rational step = LUMARO_TRY(b[i].numbers[j].sub(a[i].numbers[j]));
      moves = moves || step.sign() != 0;
      steps[i].push_back(std::move(step));
    }
  }
  // Blocks that agree but never change, as in x + x + … + x, would fit any number of repetitions,
  // so this is an error and no further rule is tried.
  if (!moves) return std::unexpected(count_failure());
  std::size_t block_nodes = 0;
  // New blocks differ from the last one only in the values of their rationals, so one count serves
  // for each of them.
  for (std::size_t i = 0; i < v; ++i) block_nodes += nodes_of(done[done.size() - v + i].second);
  std::vector<std::vector<Rational>> current;
  for (const Entry& e : b) current.push_back(e.numbers);
  std::vector<Term> made;
  for (;;) {
    // A block lands only when all its numbers meet the target in the same step. With products 1·2
    // + 2·3 + … + 9·10 the pairs go (3, 4), (4, 5) up to (8, 9), which are made, and then (9, 10),
    // which lands.
    bool landed = true;
    for (std::size_t i = 0; i < v; ++i) {
      for (std::size_t j = 0; j < current[i].size(); ++j) {
        // The addition stands apart from the test so that every number advances, even after
        // another one has already missed its target.
        current[i][j] = LUMARO_TRY(current[i][j].add(steps[i][j]));
        landed = landed && current[i][j] == c[i].numbers[j];
      }
    }
    // Tested before the block is built, so the landing block is not made: series takes it from the
    // written terms. In 1 + 2 + … + 3 the result is an empty list, which still counts as success.
    if (landed) return made;
    for (std::size_t i = 0; i < v; ++i) {
      const Term& model = done[done.size() - v + i];
      std::size_t position = 0;
      made.emplace_back(model.first, with_numbers(model.second, current[i], position));
    }
    // Numbers in a block may move in different directions, so passing the target is not detected;
    // the term limit ends such a run. 1 + 3 + … + 6 goes 5, 7, 9 and on until the limit, then
    // leaves the case to the other rules.
    if (made.size() > kMaxTerms) return std::nullopt;
    LUMARO_CHECK(checkpoint(budget, made.size() / v));
    // nodes is this function's own copy and starts at the size of what is already collected, so
    // the bound covers the whole expansion. It is tested while terms are made, before long ones
    // can fill memory.
    nodes += block_nodes;
    if (nodes > kMaxNodes) return std::unexpected(size_failure());
  }
}

// The value rule: plain numbers stepping evenly from the last two values.
core::Result<std::optional<std::vector<Term>>> value_rule(const std::vector<Term>& done,
                                                          const std::vector<Term>& after,
                                                          algebra::Budget* budget) {
  // The last term before the ellipsis and the first after it must be added, not subtracted. The
  // one before the last may be subtracted and is then negated below: a subtracted 1, an added 0
  // and a target of 3 give the step 1 and make 1 and 2.
  if (done.size() < 2 || after.empty() || done.back().first || after.front().first) return std::nullopt;
  const Term& second_last = done[done.size() - 2];
  auto before = constant_value(second_last.second);
  auto last = constant_value(done.back().second);
  auto target = constant_value(after.front().second);
  if (!before || !last || !target) return std::nullopt;
  if (second_last.first) *before = before->neg();
  const Rational step = LUMARO_TRY(last->sub(*before));
  if (step.sign() == 0) return std::nullopt;
  const bool rising = step.sign() > 0;
  Rational value = *last;
  std::vector<Term> made;
  for (;;) {
    value = LUMARO_TRY(value.add(step));
    if (value == *target) return made;
    // With a single value the direction is known, so the search ends as soon as the target is
    // passed, or at once when the step leads away from it.
    if (rising ? value > *target : value < *target) return std::nullopt;
    // Made terms are plain numbers whatever form the written ones had: 2 + 4 + … + 2·5 gains 6 and
    // 8, and 2·5 stays as written.
    made.emplace_back(false, Expr(Expr::Rational{value}));
    if (made.size() > kMaxTerms) return std::nullopt;
    LUMARO_CHECK(checkpoint(budget, made.size()));
  }
}

}  // namespace

std::string shape(const Expr& expr, std::vector<Rational>& numbers) {
  std::string out;
  ShapeVisitor{out, numbers}.go(expr);
  return out;
}

// The model is left untouched, so one term can serve for many copies. position moves past the
// numbers used; a caller with a fresh list for each term must start it at 0 again.
Expr with_numbers(const Expr& model, const std::vector<Rational>& numbers, std::size_t& position) {
  Expr copy = model;
  renumber(copy, numbers, position);
  return copy;
}

core::Result<std::vector<Term>> series(std::vector<WrittenTerm> terms, algebra::Budget* budget) {
  std::vector<Term> done;
  std::size_t nodes = 0;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (terms[i].second) {
      nodes += nodes_of(*terms[i].second);
      done.emplace_back(terms[i].first, std::move(*terms[i].second));
      if (done.size() > kMaxTerms) return std::unexpected(limit_failure());
      continue;
    }
    if (budget != nullptr) LUMARO_CHECK(budget->charge(0));
    // These terms are copied, not moved, because the outer loop still has to reach them and move
    // them into done. Later ellipses are skipped here and expanded on their own turn.
    std::vector<Term> after;
    for (std::size_t j = i + 1; j < terms.size(); ++j)
      if (terms[j].second) after.emplace_back(terms[j].first, *terms[j].second);
    std::optional<std::vector<Term>> made;
    // Shorter blocks go first. In 1 - 2 + 3 - 4 + … + 9 - 10 single terms fail on the sign, then
    // blocks of two step by 2 each and make 5, -6, 7 and -8.
    for (std::size_t v = 1; v <= 3 && !made; ++v) made = LUMARO_TRY(block_rule(done, after, v, nodes, budget));
    if (!made) made = LUMARO_TRY(value_rule(done, after, budget));
    // Also the answer for an ellipsis with nothing written after it, or with fewer than two terms
    // before it.
    if (!made) return std::unexpected(step_failure());
    for (Term& t : *made) {
      nodes += nodes_of(t.second);
      done.push_back(std::move(t));
    }
    // The size bound is applied after an ellipsis only; a line without one is limited by its
    // number of terms.
    if (nodes > kMaxNodes) return std::unexpected(size_failure());
    if (done.size() > kMaxTerms) return std::unexpected(limit_failure());
  }
  return done;
}

}  // namespace lumaro::scalar
