/*
 * Keeps score of a peer's answers against the engine's and supplies the random inputs at which a
 * peer's expressions are tried. Each compared answer passes through check(), which counts it and
 * prints a difference at once, while known() and declined() record the cases left out. verdict()
 * turns these tallies into one pass or fail, so it belongs after the last comparison. The points
 * and places come from a single seeded generator, so repeating a run takes the same seed and also
 * the same order of draws.
 */
#include "bench/support/compare.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/peer.hpp"

namespace lumaro::bench {

Comparison::Comparison(std::string peer) : peer_(std::move(peer)) {}

bool Comparison::check(std::string_view item, bool agree, std::string_view ours, std::string_view theirs) {
  ++compared_;
  if (agree) return true;
  // Only the first differing case is kept for the verdict; the others appear just in the lines
  // printed here.
  if (differing_++ == 0) first_ = std::string(item);
  // A string_view need not end in a null character, so each one is printed with an explicit
  // length.
  std::printf("  differs from %s: %.*s: engine %.*s, %s %.*s\n", peer_.c_str(), static_cast<int>(item.size()),
              item.data(), static_cast<int>(ours.size()), ours.data(), peer_.c_str(), static_cast<int>(theirs.size()),
              theirs.data());
  return false;
}

bool Comparison::same(std::string_view item, std::string_view ours, std::string_view theirs) {
  return check(item, ours == theirs, ours, theirs);
}

bool Comparison::same_value(std::string_view item, const json::Value& ours, const json::Value& theirs) {
  return check(item, json::equal(ours, theirs), json::write(ours), json::write(theirs));
}

void Comparison::known(std::string_view item, std::string_view why) { known_.emplace_back(item, why); }

void Comparison::declined(std::string_view item, std::string_view said, std::optional<std::string_view> why) {
  // A refusal with a known reason joins the known list and leaves refused_ alone, so it cannot
  // fail the verdict.
  if (why) return known(item, std::string(*why) + " (" + peer_ + " said: " + std::string(said) + ")");
  std::printf("  refused by %s: %.*s: %.*s\n", peer_.c_str(), static_cast<int>(item.size()), item.data(),
              static_cast<int>(said.size()), said.data());
  if (refused_++ == 0) first_refused_ = std::string(item) + ": " + std::string(said);
}

bool Comparison::verdict() const {
  std::printf("answers compared with %s: %zu, equal: %zu\n", peer_.c_str(), compared_, agreed());
  if (!known_.empty()) {
    std::printf("not compared with %s (%zu):\n", peer_.c_str(), known_.size());
    for (const auto& [item, why] : known_) std::printf("  %s: %s\n", item.c_str(), why.c_str());
  }
  std::fflush(stdout);
  // Both counts when it both refused and answered wrong: neither hides the other.
  const std::string differing = std::to_string(differing_) + " of its " + std::to_string(compared_) +
                                " answers differ from the engine's (the first: " + first_ + ")";
  // Refusals are tested first, because a peer that refused every case also has compared_ == 0, and
  // the refusal says more than "none could be compared".
  if (refused_ > 0)
    return peer_failed(peer_, "it refused " + std::to_string(refused_) + " case" + (refused_ == 1 ? "" : "s") +
                                  " it is not known to refuse (the first: " + first_refused_ + ")" +
                                  (differing_ > 0 ? "; " + differing : std::string()));
  if (compared_ == 0) return peer_failed(peer_, "none of its answers could be compared with the engine's");
  if (differing_ == 0) return true;
  return peer_failed(peer_, differing);
}

// "-3/4" splits into "-3" and "4", and "7" gets the denominator "1". "3/", "+3" and "1/2/3" give
// nothing: a part is empty or holds something other than digits after its optional minus.
std::optional<Rational> fraction_of(std::string_view text) {
  const std::size_t slash = text.find('/');
  const std::string_view above = text.substr(0, slash);
  const std::string_view below = slash == std::string_view::npos ? std::string_view("1") : text.substr(slash + 1);
  const auto digits = [](std::string_view part) {
    if (part.starts_with('-')) part.remove_prefix(1);
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(above) || !digits(below)) return std::nullopt;
  auto value = Rational::make(above, below);
  if (!value) return std::nullopt;
  return std::move(*value);
}

bool close_enough(double a, double b) {
  // The 1.0 in the maximum keeps the tolerance from shrinking below 1e-9 near zero. At 1,000,000
  // the allowed gap is 0.001. A NaN is close to nothing, itself included, since the comparison is
  // then false.
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

namespace {

std::mt19937_64& point_generator() {
  static std::mt19937_64 generator = [] {
    std::uint64_t seed = 0;
    const char* given = std::getenv("LUMARO_BENCH_POINTS_SEED");
    // A variable that is set but empty counts as unset and gets a random seed.
    if (given != nullptr && *given != '\0') {
      seed = std::strtoull(given, nullptr, 10);
    } else {
      std::random_device entropy;
      seed = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    }
    std::printf("points at which the peer's expressions are weighed: drawn after each answer, seed %llu "
                "(LUMARO_BENCH_POINTS_SEED=%llu draws them again)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    return std::mt19937_64(seed);
  }();
  return generator;
}

}  // namespace

// There are 9,438 different points (3q - 3 for each of the 21 primes), and the loop runs until it
// has count distinct ones, so count must not exceed that.
std::vector<Point> fresh_points(std::size_t count) {
  static constexpr long kPrimes[] = {101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157,
                                     163, 167, 173, 179, 181, 191, 193, 197, 199};
  std::mt19937_64& generator = point_generator();
  std::vector<Point> points;
  while (points.size() < count) {
    const long q = kPrimes[std::uniform_int_distribution<std::size_t>(0, std::size(kPrimes) - 1)(generator)];
    // p not a multiple of q: the point is never a whole number.
    long p = std::uniform_int_distribution<long>(1, 3 * q)(generator);
    // With q = 101 this drops 101, 202 and 303, while 250/101 stays. As q is prime, what remains
    // is in lowest terms, so two points are equal exactly when their texts are, and comparing
    // texts below is enough.
    if (p % q == 0) continue;
    const std::string text = std::to_string(p) + "/" + std::to_string(q);
    bool again = false;
    for (const Point& point : points) again = again || point.text == text;
    if (again) continue;
    points.push_back({text, *fraction_of(text), static_cast<double>(p) / static_cast<double>(q)});
  }
  return points;
}

std::vector<std::int64_t> fresh_places(std::size_t count, std::int64_t low, std::int64_t high) {
  std::mt19937_64& generator = point_generator();
  std::vector<std::int64_t> places;
  // The second condition ends the loop once the range is used up: five places asked from 1 to 3
  // give just three.
  while (places.size() < count && places.size() < static_cast<std::size_t>(high - low + 1)) {
    const std::int64_t place = std::uniform_int_distribution<std::int64_t>(low, high)(generator);
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  }
  std::sort(places.begin(), places.end());
  return places;
}

json::Value point_texts(const std::vector<Point>& points) {
  json::Value texts = json::Value::array();
  for (const Point& point : points) texts.push_back(point.text);
  return texts;
}

}  // namespace lumaro::bench
