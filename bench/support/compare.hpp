// Every answer a side-by-side part times, set beside its peer's: a ratio is
// only worth printing against a peer that answered the same. Each
// disagreement is printed with its case at once; a difference that is known
// and right (a case the peer cannot decide, a form it does not write) is
// listed with its reason; the verdict fails the program when any answer
// differs, when the peer declined a case it was not known to decline, or
// when nothing was compared at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::bench {

class Comparison {
 public:
  // `peer` as the "could not measure" line names it ("SymPy", "PARI (real
  // roots)").
  explicit Comparison(std::string peer);

  // One answer of `item` (the case, and what of it) set beside the peer's:
  // `agree` says whether they are the same; `ours` and `theirs` are printed
  // when they are not. Answers `agree`.
  bool check(std::string_view item, bool agree, std::string_view ours, std::string_view theirs);
  // check() of two texts, the same when equal.
  bool same(std::string_view item, std::string_view ours, std::string_view theirs);
  // check() of two JSON values, the same when json::equal.
  bool same_value(std::string_view item, const json::Value& ours, const json::Value& theirs);

  // A case whose answers are not compared, and why (listed by the verdict).
  void known(std::string_view item, std::string_view why);

  // A case the peer declined to answer, saying `said`: known() with `why`
  // when it is one of the cases the peer is known to decline (`why` its
  // reason), else a refusal, which fails the verdict. A peer that refuses
  // what it answers elsewhere gives a ratio over the cases it chose to keep.
  void declined(std::string_view item, std::string_view said, std::optional<std::string_view> why);

  std::size_t compared() const { return compared_; }
  std::size_t agreed() const { return compared_ - differing_; }
  std::size_t differing() const { return differing_; }
  std::size_t refused() const { return refused_; }

  // Prints "answers compared with PEER: N, equal: A" and the known
  // differences by case; answers true when every compared answer agrees,
  // else (and when none was compared) peer_failed() naming the count and the
  // first case that differs, or the first it refused.
  bool verdict() const;

 private:
  std::string peer_;
  std::size_t compared_ = 0;
  std::size_t differing_ = 0;
  std::string first_;
  std::size_t refused_ = 0;
  std::string first_refused_;
  std::vector<std::pair<std::string, std::string>> known_;
};

// Whether two floating answers are the same value, up to a relative error of
// 1e-9 (an absolute one below 1).
bool close_enough(double a, double b);

// An exact number as a peer writes it, "p/q" or "p" in decimal digits (a
// minus before either): the rational, so that its value is compared with
// the engine's exactly; nothing when it is written otherwise.
std::optional<Rational> fraction_of(std::string_view text);

// Points at which a peer's expression is weighed, drawn after the peer has
// made it, so that it cannot have been made right there alone: exact numbers
// p/q in (0, 3] with q a prime from 101 to 199 (no root or pole of a school
// line has such a denominator). Each draw comes from one generator per run,
// seeded once from the system's entropy, or from LUMARO_BENCH_POINTS_SEED=N,
// and the seed is printed on standard output at the first draw, so that a
// run can be repeated with the same points.
struct Point {
  std::string text;  // "p/q", as a peer reads it
  Rational exact;
  double value;
};
std::vector<Point> fresh_points(std::size_t count);
// `count` distinct whole numbers from `low` to `high`, in increasing order,
// drawn from the same generator (places of a sequence, after its peer made
// its closed forms).
std::vector<std::int64_t> fresh_places(std::size_t count, std::int64_t low, std::int64_t high);
// The texts of `points`, for a peer's question.
json::Value point_texts(const std::vector<Point>& points);

}  // namespace lumaro::bench
