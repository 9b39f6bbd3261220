// Generated finite models and their answers found by brute force.
//
// Each case is a probability model (JSON value and input values), a compact
// description of the same experiment for the SymPy peer of the benchmark,
// and the rows of its outcome space enumerated here independently of the
// engine: every outcome's exact mass (GMP), whether each of the model's
// events holds on it and the value of each of its variables. Six families:
// dice and other weighted atom spaces, coin sequences (fair or biased), urns
// with and without replacement (ordered or not), pairs of dice as a product,
// filtered draws, and tagged unions of a coin and a die.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::probability::families {

// One outcome of a case. Both vectors are matched by position to the model: `events[i]` belongs to
// the i-th call of `event` and `values[i]` to the i-th call of `variable`, so adding or moving
// such a call means changing the row literals in the same way. `mass` first holds a plain weight
// and becomes a probability once `normalise` has run.
struct Row {
  mpq_class mass;
  std::vector<bool> events;
  std::vector<mpq_class> values;
};

// A builder assigns `model` first, then lets `event` and `variable` append to it, fills `values`
// as inputs are named, and last pushes the rows and the description.
struct Case {
  std::string name;
  json::Value model;
  // Starts as an empty object and not as null, because `filtered` and `choice` add no inputs and
  // leave it as it is.
  json::Value values = json::Value::object();
  json::Value description;
  std::vector<Row> rows;
};

struct Rng {
  std::uint64_t s;
  // A linear congruential step that relies on unsigned wrap-around modulo 2^64. The low bits of
  // such a generator have short periods and `in` takes a remainder, so the low 33 bits are dropped
  // and the top 31 returned.
  std::uint64_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 33;
  }
  // Both ends are included: `in(-4, 12)` has 17 possible values, the remainder runs from 0 to 16
  // and the result from -4 to 12. `hi` must not be below `lo`; with `hi == lo - 1` the divisor
  // would be zero.
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
};

using Seq = std::vector<int>;

// Every sequence of k members of 0..n-1 that the draw allows.
inline std::vector<Seq> draws(int n, int k, bool ordered, bool repetition) {
  std::vector<Seq> out;
  Seq current;
  // Depth-first search over one shared `current`. It is a `std::function` so that the lambda can
  // call itself by name. Members are tried in ascending order, so the sequences come out in
  // lexicographic order.
  std::function<void()> extend = [&] {
    // With k = 0 this yields one empty sequence. Without repetition and with k > n no branch gets
    // this far and the result is empty.
    if (static_cast<int>(current.size()) == k) {
      out.push_back(current);
      return;
    }
    for (int m = 0; m < n; ++m) {
      if (!repetition && std::find(current.begin(), current.end(), m) != current.end()) continue;
      // An unordered draw is kept as its one ascending arrangement, so each selection appears
      // once. For n = 3, k = 2 that leaves 00 01 02 11 12 22 with repetition and 01 02 12 without.
      if (!ordered && !current.empty() && (repetition ? m < current.back() : m <= current.back())) continue;
      current.push_back(m);
      extend();
      // Undoes the push, so that the next `m` extends the same prefix.
      current.pop_back();
    }
  };
  extend();
  return out;
}

// GMP does not reduce a fraction built from two integers, and its arithmetic and comparisons
// expect lowest terms, hence the explicit `canonicalize`: 6 and 4 become 3/2. The denominator must
// not be zero.
inline mpq_class frac(long numerator, long denominator) {
  mpq_class v(numerator, denominator);
  v.canonicalize();
  return v;
}

inline int count_of(const Seq& s, int m) { return static_cast<int>(std::count(s.begin(), s.end(), m)); }

// Whole numbers are written without a denominator, so 4/2 in lowest terms gives "2" and -1/2 gives
// "-1/2". The test on the denominator counts on a reduced value.
inline std::string q(const mpq_class& v) {
  return v.get_den() == 1 ? v.get_num().get_str() : v.get_num().get_str() + "/" + v.get_den().get_str();
}

inline json::Value exact(const mpq_class& v) { return json::Value{{"status", "exact"}, {"value", q(v)}}; }

// The id is the pool's name followed by the index, as in "u1". `named_pool` builds its member ids
// by the same rule, and the two must change together or the references would point at nothing.
inline json::Value member(const std::string& pool, int m) {
  return json::Value{{"memberId", pool + std::to_string(m)}, {"poolId", pool}};
}
inline json::Value sequence(const std::string& pool, const Seq& s) {
  json::Value a = json::Value::array();
  for (const int m : s) a.push_back(member(pool, m));
  return a;
}

inline json::Value named_pool(const std::string& id, int n) {
  json::Value members = json::Value::array();
  for (int m = 0; m < n; ++m) members.push_back({{"id", id + std::to_string(m)}, {"label", id + std::to_string(m)}});
  return {{"kind", "named"}, {"id", id}, {"name", id}, {"members", members}};
}
inline json::Value draw(const std::string& id, const std::string& pool, int k, bool ordered, bool repetition) {
  return {{"kind", "draw"},
          {"id", id},
          {"poolId", pool},
          {"length", {{"kind", "literal"}, {"value", std::to_string(k)}}},
          {"order", ordered ? "ordered" : "unordered"},
          {"repetition", repetition ? "allowed" : "forbidden"}};
}
// The law starts out uniform and a weighted family replaces it afterwards. Events and variables
// start as empty arrays for `event` and `variable` to append to.
inline json::Value model(const std::string& name, json::Value space) {
  return {{"kind", "probabilityInvestigation"},
          {"name", name},
          {"experiment", ""},
          {"parameters", json::Value::array()},
          {"space", std::move(space)},
          {"law", {{"kind", "uniform"}}},
          {"events", json::Value::array()},
          {"variables", json::Value::array()}};
}
inline json::Value counting_space(json::Value pools, json::Value root) {
  return {{"kind", "counting"},
          {"specification",
           {{"kind", "countingInvestigation"},
            {"name", "Space"},
            {"parameters", json::Value::array()},
            {"pools", std::move(pools)},
            {"root", std::move(root)}}}};
}
// Call it after `c.model` has been assigned, since that assignment would discard earlier events.
// The order of calls fixes the index in `Row::events`.
inline void event(Case& c, const std::string& id, json::Value expression) {
  c.model["events"].push_back({{"id", id}, {"name", id}, {"expression", std::move(expression)}});
}
inline void variable(Case& c, const std::string& id, json::Value definition) {
  c.model["variables"].push_back({{"id", id}, {"name", id}, {"definition", std::move(definition)}});
}
inline json::Value ref(const std::string& id) { return {{"kind", "ref"}, {"eventId", id}}; }
inline json::Value negation(json::Value term) { return {{"kind", "not"}, {"term", std::move(term)}}; }
inline json::Value all(json::Value a, json::Value b) { return {{"kind", "all"}, {"terms", json::Value::array({a, b})}}; }
inline json::Value any(json::Value a, json::Value b) { return {{"kind", "any"}, {"terms", json::Value::array({a, b})}}; }
// The step kind also decides the name of the id field: {"productPart", "x"} becomes a step with
// `partId` "x", and other kinds get `alternativeId`. Draws at the root of the space use an empty
// array as their path instead.
inline json::Value path(const std::vector<std::pair<std::string, std::string>>& steps) {
  json::Value p = json::Value::array();
  for (const auto& [kind, id] : steps)
    p.push_back({{"kind", kind}, {kind == "productPart" ? "partId" : "alternativeId", id}});
  return p;
}
inline json::Value primitive(json::Value at, json::Value predicate) {
  return {{"kind", "primitive"}, {"path", std::move(at)}, {"predicate", std::move(predicate)}};
}
inline json::Value occurs(json::Value m, const std::string& comparison, int bound) {
  return {{"kind", "occurrences"},
          {"member", std::move(m)},
          {"comparison", comparison},
          {"bound", {{"kind", "literal"}, {"value", std::to_string(bound)}}}};
}
// Positions count from zero, so 0 is the first draw and k - 1 the last.
inline json::Value position(int at, json::Value m) { return {{"kind", "positionIs"}, {"position", at}, {"member", std::move(m)}}; }
inline json::Value compare(const std::string& variable, const std::string& comparison, const mpq_class& t) {
  return {{"kind", "valueCompare"}, {"variableId", variable}, {"comparison", comparison},
          {"value", {{"kind", "literal"}, {"value", q(t)}}}};
}
// `inputs[m]` names the input that holds the value of member m, so the list must follow the pool's
// order. For the coins {"vh", "vt"} ties c0 to `vh` and c1 to `vt`.
inline json::Value member_sum(json::Value at, const std::string& pool, const std::vector<std::string>& inputs) {
  json::Value values = json::Value::array();
  for (std::size_t m = 0; m < inputs.size(); ++m)
    values.push_back({{"member", member(pool, static_cast<int>(m))}, {"inputId", inputs[m]}});
  return {{"kind", "memberSum"}, {"path", std::move(at)}, {"values", values}};
}

// Masses in proportion to the weights.
inline void normalise(std::vector<Row>& rows) {
  // The sum is taken in a pass of its own, before any mass changes. It must be positive, as GMP
  // cannot divide by zero; the families see to that by keeping at least one weight above zero.
  // Weights 1 and 3 become 1/4 and 3/4, and a zero weight stays as a row of mass 0.
  mpq_class total = 0;
  for (const Row& r : rows) total += r.mass;
  for (Row& r : rows) r.mass /= total;
}

// ---- the six families --------------------------------------------------------

// A die or other atom space: uniform, weighted, or with exact probabilities.
inline Case atoms(int i, Rng& rng) {
  const int n = rng.in(2, 8);
  // `generate` passes multiples of 7 here, and these still go through all three laws: i = 0, 7, 14
  // gives 0, 1, 2.
  const int law = i % 3;  // 0 uniform, 1 weights, 2 probabilities
  std::vector<int> w(n);
  for (int& x : w) x = law == 0 ? 1 : rng.in(0, 4);
  // Weights may be zero, but not all of them: `total` divides below and `normalise` divides by the
  // sum of the masses.
  if (law != 0) w[0] = std::max(w[0], 1);
  int total = 0;
  for (const int x : w) total += x;
  std::vector<mpq_class> v(n);
  for (mpq_class& x : v) x = frac(rng.in(-4, 12), rng.in(1, 3));
  // Half steps from -1 to 5, so the threshold can fall on a face's value as well as between two of
  // them.
  const mpq_class t = frac(rng.in(-2, 10), 2);
  // May stay empty, in which case "listed" has no keys and holds on no outcome.
  std::vector<int> subset;
  for (int j = 0; j < n; ++j)
    if (rng.in(0, 1)) subset.push_back(j);

  Case c;
  c.name = "atoms " + std::to_string(i);
  json::Value outcomes = json::Value::array();
  for (int j = 0; j < n; ++j) outcomes.push_back({{"id", "f" + std::to_string(j)}, {"label", "face " + std::to_string(j + 1)}});
  c.model = model("Die " + std::to_string(i), {{"kind", "atoms"}, {"outcomes", outcomes}});
  const auto outcome = [](int j) { return json::Value{{"id", "f" + std::to_string(j)}, {"kind", "atom"}}; };
  // The uniform law keeps the default set by `model` and gets no weight inputs.
  if (law != 0) {
    json::Value entries = json::Value::array();
    for (int j = 0; j < n; ++j) {
      entries.push_back({{"outcome", outcome(j)}, {"inputId", "w" + std::to_string(j)}});
      // Relative weights go in as they are, probabilities already divided by the total. With
      // weights 1 and 3 the inputs are "1" and "3" under the first law and "1/4" and "3/4" under
      // the second. The fractions are exact and add up to 1 without rounding.
      c.values["w" + std::to_string(j)] = exact(law == 1 ? mpq_class(w[j]) : frac(w[j], total));
    }
    c.model["law"] = {{"kind", law == 1 ? "relativeWeights" : "probabilities"}, {"entries", entries}};
  }
  json::Value table = json::Value::array();
  for (int j = 0; j < n; ++j) {
    table.push_back({{"outcome", outcome(j)}, {"inputId", "v" + std::to_string(j)}});
    c.values["v" + std::to_string(j)] = exact(v[j]);
  }
  variable(c, "X", {{"kind", "valueTable"}, {"entries", table}});
  json::Value keys = json::Value::array();
  for (const int j : subset) keys.push_back(outcome(j));
  event(c, "high", compare("X", "ge", t));
  event(c, "listed", {{"kind", "outcomes"}, {"keys", keys}});
  event(c, "either", any(ref("high"), ref("listed")));
  event(c, "onlyHigh", all(ref("high"), negation(ref("listed"))));

  for (int j = 0; j < n; ++j) {
    // Compared as exact rationals, matching the "ge" given to the model, so a value equal to the
    // threshold counts as high.
    const bool high = v[j] >= t;
    const bool listed = std::find(subset.begin(), subset.end(), j) != subset.end();
    // The raw weight serves all three laws: after `normalise` the row holds w[j] / total, which is
    // 1/n in the uniform case, where each weight is 1.
    c.rows.push_back({mpq_class(w[j]), {high, listed, high || listed, high && !listed}, {v[j]}});
  }
  normalise(c.rows);
  json::Value vs = json::Value::array();
  for (const mpq_class& x : v) vs.push_back(q(x));
  c.description = {{"family", "atoms"}, {"weights", w}, {"values", vs}, {"threshold", q(t)}, {"subset", subset}};
  return c;
}

// k tosses of a coin, fair (uniform) or biased by weights a^heads b^tails.
inline Case coins(int i, Rng& rng) {
  const int k = rng.in(1, 6);
  const bool biased = i % 2 == 1;
  const int a = biased ? rng.in(1, 3) : 1;
  const int b = biased ? rng.in(1, 3) : 1;
  // Can be 0, and then "many" holds on every sequence.
  const int t = rng.in(0, k);
  Case c;
  c.name = "coins " + std::to_string(i);
  c.model = model("Coins " + std::to_string(i),
                  counting_space(json::Value::array({named_pool("c", 2)}), draw("tosses", "c", k, true, true)));
  // One list serves both the law's entries and the rows. Member 0 of the pool counts as heads and
  // member 1 as tails.
  const std::vector<Seq> all_tosses = draws(2, k, true, true);
  if (biased) {
    json::Value entries = json::Value::array();
    for (std::size_t r = 0; r < all_tosses.size(); ++r) {
      entries.push_back({{"outcome", sequence("c", all_tosses[r])}, {"inputId", "w" + std::to_string(r)}});
      // The product over the tosses depends on the numbers of heads and tails alone: with a = 2
      // and b = 3 the sequence 0 1 0 weighs 2 * 3 * 2 = 12. After normalising, the tosses are
      // independent with heads at a / (a + b).
      mpz_class weight = 1;
      for (const int m : all_tosses[r]) weight *= m == 0 ? a : b;
      c.values["w" + std::to_string(r)] = exact(mpq_class(weight));
    }
    c.model["law"] = {{"kind", "relativeWeights"}, {"entries", entries}};
  }
  // A head adds 1 to S and a tail takes off 1/2. Three tosses with two heads give 2 - 1/2 = 3/2,
  // the same sum the rows work out from `heads` and `k - heads`.
  c.values["vh"] = exact(1);
  c.values["vt"] = exact(frac(-1, 2));
  variable(c, "H", {{"kind", "occurrences"}, {"path", json::Value::array()}, {"member", member("c", 0)}});
  variable(c, "S", member_sum(json::Value::array(), "c", {"vh", "vt"}));
  event(c, "many", primitive(json::Value::array(), occurs(member("c", 0), "ge", t)));
  event(c, "first", primitive(json::Value::array(), position(0, member("c", 0))));
  event(c, "manyLate", all(ref("many"), negation(ref("first"))));
  for (const Seq& s : all_tosses) {
    mpz_class weight = 1;
    for (const int m : s) weight *= m == 0 ? a : b;
    const int heads = count_of(s, 0);
    const bool many = heads >= t;
    // Reading `s[0]` needs k to be at least 1, which the range of k ensures.
    const bool first = s[0] == 0;
    c.rows.push_back({mpq_class(weight), {many, first, many && !first},
                      {mpq_class(heads), mpq_class(heads) - frac(k - heads, 2)}});
  }
  normalise(c.rows);
  c.description = {{"family", "coins"}, {"k", k}, {"a", a}, {"b", b}, {"threshold", t}};
  return c;
}

// An urn of n distinct balls with values; k drawn, with or without
// replacement, in order or not; every outcome of the draw equally likely.
inline Case urn(int i, Rng& rng, bool repetition) {
  const int n = rng.in(3, 6);
  // Without replacement k must not exceed n, or `draws` would return nothing and `normalise` would
  // divide by zero.
  const int k = rng.in(1, repetition ? 3 : std::min(n, 3));
  const bool ordered = rng.in(0, 1) == 1;
  std::vector<int> vals(n);
  for (int& x : vals) x = rng.in(0, 5);
  // The upper end is half of the largest possible sum 5k, rounded down: 7 for k = 3 and 2 for k =
  // 1.
  const int t = rng.in(0, 5 * k / 2);
  Case c;
  c.name = std::string(repetition ? "urn with replacement " : "urn without replacement ") + std::to_string(i);
  c.model = model("Urn " + std::to_string(i),
                  counting_space(json::Value::array({named_pool("u", n)}), draw("balls", "u", k, ordered, repetition)));
  std::vector<std::string> inputs;
  for (int m = 0; m < n; ++m) {
    inputs.push_back("val" + std::to_string(m));
    c.values[inputs.back()] = exact(vals[m]);
  }
  variable(c, "S", member_sum(json::Value::array(), "u", inputs));
  variable(c, "N", {{"kind", "occurrences"}, {"path", json::Value::array()}, {"member", member("u", 1)}});
  // Holds when u0 is drawn exactly once, at whatever position; two copies under replacement do not
  // count.
  event(c, "oneFirst", primitive(json::Value::array(), occurs(member("u", 0), "eq", 1)));
  event(c, "rich", compare("S", "gt", t));
  // A position has a meaning in an ordered draw alone. The unordered case fills the same slot with
  // the complement of "oneFirst", so both kinds have three events and the rows keep one layout.
  if (ordered)
    event(c, "third", primitive(json::Value::array(), position(0, member("u", 1))));
  else
    event(c, "third", negation(ref("oneFirst")));
  for (const Seq& s : draws(n, k, ordered, repetition)) {
    int sum = 0;
    for (const int m : s) sum += vals[m];
    const bool one = count_of(s, 0) == 1;
    const bool third = ordered ? s[0] == 1 : !one;
    // Each outcome weighs the same, also when an unordered draw allows repetition. For n = 3, k =
    // 2 there are six multisets at 1/6 each, so {0, 1} is as likely as {0, 0}, whereas an ordered
    // draw would reach the first pair in two of nine ways.
    c.rows.push_back({mpq_class(1), {one, sum > t, third}, {mpq_class(sum), mpq_class(count_of(s, 1))}});
  }
  normalise(c.rows);
  c.description = {{"family", "urn"}, {"n", n}, {"k", k}, {"ordered", ordered}, {"repetition", repetition},
                   {"values", vals}, {"threshold", t}};
  return c;
}

// Two dice as a product of two one-member draws, fair or weighted face by face.
inline Case dice(int i, Rng& rng) {
  const int m = rng.in(2, 6);
  const bool weighted = i % 2 == 1;
  std::vector<int> wx(m, 1), wy(m, 1);
  if (weighted)
    for (int f = 0; f < m; ++f) {
      wx[f] = rng.in(1, 4);
      wy[f] = rng.in(0, 3);
    }
  // The total mass is the sum of `wx` times the sum of `wy`. The first is positive by its range,
  // the second needs this one face to be above zero.
  if (weighted) wy[0] = std::max(wy[0], 1);
  const int t = rng.in(1, m);
  Case c;
  c.name = "dice " + std::to_string(i);
  // Both parts draw from the one pool "d", so a path through part "x" or "y" is what tells the
  // dice apart.
  const json::Value root = {{"kind", "product"},
                            {"id", "pair"},
                            {"parts", json::Value::array({{{"id", "x"}, {"label", "first"}, {"choice", draw("dx", "d", 1, true, true)}},
                                                          {{"id", "y"}, {"label", "second"}, {"choice", draw("dy", "d", 1, true, true)}}})}};
  c.model = model("Dice " + std::to_string(i), counting_space(json::Value::array({named_pool("d", m)}), root));
  // An outcome of the product is an object keyed by part id, and each part holds a one-member
  // sequence, not a bare member.
  const auto outcome = [](int x, int y) {
    return json::Value{{"x", sequence("d", {x})}, {"y", sequence("d", {y})}};
  };
  if (weighted) {
    json::Value entries = json::Value::array();
    for (int x = 0; x < m; ++x)
      for (int y = 0; y < m; ++y) {
        const std::string id = "w" + std::to_string(x) + "_" + std::to_string(y);
        entries.push_back({{"outcome", outcome(x, y)}, {"inputId", id}});
        // The weight of a pair is the product of its faces' weights, which makes the two dice
        // independent. `wx` = 2 and `wy` = 3 give 6, and the rows use the same product.
        c.values[id] = exact(wx[x] * wy[y]);
      }
    c.model["law"] = {{"kind", "relativeWeights"}, {"entries", entries}};
  }
  std::vector<std::string> faces;
  for (int f = 0; f < m; ++f) {
    faces.push_back("face" + std::to_string(f));
    // Member index f stands for the face f + 1. X and Y share these inputs and differ in their
    // path.
    c.values[faces.back()] = exact(f + 1);
  }
  variable(c, "X", member_sum(path({{"productPart", "x"}}), "d", faces));
  variable(c, "Y", member_sum(path({{"productPart", "y"}}), "d", faces));
  event(c, "oneFirst", primitive(path({{"productPart", "x"}}), position(0, member("d", 0))));
  // On a one-member draw "occurs at least once" says the same as "stands at position 0", so the
  // two dice reach the same kind of fact through different predicates.
  event(c, "topSecond", primitive(path({{"productPart", "y"}}), occurs(member("d", m - 1), "ge", 1)));
  event(c, "highTop", all(compare("X", "ge", t), ref("topSecond")));
  event(c, "notHighTop", negation(ref("highTop")));
  for (int x = 0; x < m; ++x)
    for (int y = 0; y < m; ++y) {
      const bool top = y == m - 1;
      // `x` is an index, hence the + 1 before comparing with the threshold. For fair dice with m =
      // 6 and t = 4, x may be 3, 4 or 5 while y is 5, which is 3 of 36 pairs, or 1/12.
      const bool high_top = x + 1 >= t && top;
      c.rows.push_back({mpq_class(wx[x] * wy[y]), {x == 0, top, high_top, !high_top},
                        {mpq_class(x + 1), mpq_class(y + 1)}});
    }
  normalise(c.rows);
  c.description = {{"family", "dice"}, {"m", m}, {"wx", wx}, {"wy", wy}, {"threshold", t}};
  return c;
}

// Ordered draws with repetition that hold member p0 at most once.
inline Case filtered(int i, Rng& rng) {
  const int n = rng.in(3, 5);
  const int k = rng.in(2, 3);
  Case c;
  c.name = "filtered " + std::to_string(i);
  // The predicate belongs to the space and not to the law: sequences it rejects are no outcomes at
  // all, so they get no row, not a row of mass 0.
  const json::Value root = {{"kind", "constrained"},
                            {"id", "rare"},
                            {"base", draw("seq", "p", k, true, true)},
                            {"predicate", occurs(member("p", 0), "le", 1)}};
  c.model = model("Filtered " + std::to_string(i), counting_space(json::Value::array({named_pool("p", n)}), root));
  variable(c, "N", {{"kind", "occurrences"}, {"path", json::Value::array()}, {"member", member("p", 1)}});
  // p2 exists because n is at least 3.
  event(c, "lastTwo", primitive(json::Value::array(), position(k - 1, member("p", 2))));
  event(c, "oneOne", compare("N", "eq", 1));
  event(c, "either", any(ref("lastTwo"), ref("oneOne")));
  for (const Seq& s : draws(n, k, true, true)) {
    // The same condition as the predicate of the space. For n = 3, k = 2 it drops p0 p0 from the
    // nine sequences and leaves eight at 1/8 each.
    if (count_of(s, 0) > 1) continue;
    const bool last = s[k - 1] == 2;
    const bool one = count_of(s, 1) == 1;
    c.rows.push_back({mpq_class(1), {last, one, last || one}, {mpq_class(count_of(s, 1))}});
  }
  normalise(c.rows);
  c.description = {{"family", "filtered"}, {"n", n}, {"k", k}};
  return c;
}

// A coin or a die, the alternative and the face equally likely together.
inline Case choice(int i, Rng& rng) {
  const int m = rng.in(2, 6);
  Case c;
  c.name = "union " + std::to_string(i);
  const json::Value root = {
      {"kind", "taggedUnion"},
      {"id", "which"},
      {"alternatives", json::Value::array({{{"id", "coin"}, {"label", "coin"}, {"choice", draw("toss", "c", 1, true, true)}},
                                           {{"id", "die"}, {"label", "die"}, {"choice", draw("roll", "d", 1, true, true)}}})}};
  c.model = model("Coin or die " + std::to_string(i),
                  counting_space(json::Value::array({named_pool("c", 2), named_pool("d", m)}), root));
  event(c, "isCoin", {{"kind", "tagIs"}, {"path", json::Value::array()}, {"alternativeId", "coin"}});
  // The path enters the "die" alternative, and the rows count the event as false when the coin was
  // chosen.
  event(c, "dieOne", primitive(path({{"alternative", "die"}}), position(0, member("d", 0))));
  event(c, "either", any(ref("isCoin"), ref("dieOne")));
  variable(c, "I", {{"kind", "indicator"}, {"eventId", "isCoin"}});
  // Coin sides and die faces weigh the same, so the coin's chance depends on the size of the die.
  // With m = 6 there are eight outcomes and "isCoin" has 2/8 = 1/4, not 1/2.
  for (int f = 0; f < 2; ++f) c.rows.push_back({mpq_class(1), {true, false, true}, {mpq_class(1)}});
  for (int f = 0; f < m; ++f) c.rows.push_back({mpq_class(1), {false, f == 0, f == 0}, {mpq_class(0)}});
  normalise(c.rows);
  c.description = {{"family", "union"}, {"m", m}};
  return c;
}

// `count` cases, the families in turn.
inline std::vector<Case> generate(int count) {
  // One generator runs through all cases. A new or removed call to `rng` in any family therefore
  // shifts every later case, while a larger `count` just adds cases after the same beginning.
  Rng rng{20'261'227};
  std::vector<Case> out;
  for (int i = 0; i < count; ++i) {
    // Seven slots for six families, as the urn takes two: one without and one with replacement.
    switch (i % 7) {
      case 0: out.push_back(atoms(i, rng)); break;
      case 1: out.push_back(coins(i, rng)); break;
      case 2: out.push_back(urn(i, rng, false)); break;
      case 3: out.push_back(urn(i, rng, true)); break;
      case 4: out.push_back(dice(i, rng)); break;
      case 5: out.push_back(filtered(i, rng)); break;
      default: out.push_back(choice(i, rng)); break;
    }
  }
  return out;
}

}  // namespace lumaro::probability::families
