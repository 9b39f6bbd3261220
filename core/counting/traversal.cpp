/*
 * Lists, finds and checks the outcomes of a resolved counting tree by rank, without building the
 * whole set. `unrank_primitive` turns a rank into member indices by counting completions, `scan`
 * walks a filtered primitive's base rank by rank, and `unrank` combines both over products and
 * unions. `window` pages through the results as JSON with a cursor for the next page, while
 * `member` goes the other way and tests a given JSON value. The operations share one budget that
 * is charged as they go, so the order and number of the charges decide where a long calculation
 * stops.
 */
#include "core/counting/traversal.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "core/counting/counts.hpp"
#include "core/support/result.hpp"

namespace lumaro::counting::traversal {
namespace {

constexpr std::uint64_t kMaxPositions = 128;
// Compared with a counter kept in the budget, so scans that share a budget also share this
// allowance. The check comes before the increment, so a counter starting at zero admits 100,000
// candidates.
constexpr std::uint64_t kCandidateLimit = 99'999;
// The accepted outcome with ordinal 99,999 is the 100,000th match, so it can be reached only if
// every candidate the limit admits is accepted.
constexpr std::uint64_t kMaxOrdinal = 99'999;
constexpr std::uint64_t kMaxWindowRows = 256;

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

// Built once and shared. Binomials that reach this bound are refused, since the difference of two
// cut-off values would not be a window size.
const BigUint& scratch_bound() {
  static const BigUint bound = power_of_two(512);
  return bound;
}

// W(x): the completions from this position whose member lies in [s, x).
core::Result<BigUint> subset_window(const Primitive& p, std::uint64_t s, std::uint64_t x, std::uint64_t r,
                                    algebra::Budget& budget) {
  // Counts by difference: the choices of r members from s upward, less those from x upward.
  // Without repetition, n = 5, s = 0, x = 2, r = 2 gives C(5,2) - C(3,2) = 7, the four pairs
  // starting with 0 and the three starting with 1. With repetition, n = 3, s = 0, x = 1, r = 2
  // gives C(4,2) - C(3,2) = 3.
  if (x <= s) return BigUint(0);
  const std::uint64_t a = p.repetition ? p.n + r - s - 1 : p.n - s;
  const std::uint64_t b = p.repetition ? p.n + r - x - 1 : p.n - x;
  const BigUint first = LUMARO_TRY(choose(a, r, scratch_bound(), budget));
  const BigUint second = LUMARO_TRY(choose(b, r, scratch_bound(), budget));
  if (first >= scratch_bound() || second >= scratch_bound())
    return refuse("computation_limit", "This subset window exceeds the ranking scratch bound.");
  return first - second;
}

// True when a condition sits on this node or anywhere below it. `unrank` uses it to choose between
// a limit and an input error when a product's component is missing.
bool has_condition(const Resolved& node) {
  if (node.kind == Resolved::Kind::Constrained) return true;
  return std::any_of(node.children.begin(), node.children.end(),
                     [](const ResolvedChild& child) { return has_condition(child.node); });
}

const json::Value* key(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// subset_window for a rank that fits in a machine word: a window past every
// word is reported as the largest word, which no such rank reaches.
core::Result<std::uint64_t> subset_window_word(const Primitive& p, std::uint64_t s, std::uint64_t x, std::uint64_t r,
                                               algebra::Budget& budget, BigUint& first, BigUint& second) {
  // `first` and `second` are scratch numbers lent by the caller, so a binary search can reuse them
  // across its steps.
  if (x <= s) return 0;
  const std::uint64_t a = p.repetition ? p.n + r - s - 1 : p.n - s;
  const std::uint64_t b = p.repetition ? p.n + r - x - 1 : p.n - x;
  const auto small_first = LUMARO_TRY(choose_fitting(a, r, scratch_bound(), budget, first));
  const auto small_second = LUMARO_TRY(choose_fitting(b, r, scratch_bound(), budget, second));
  // Cannot wrap: both binomials choose r, and the first does so from the larger set.
  if (small_first && small_second) return *small_first - *small_second;
  if (!small_first && first >= scratch_bound()) return refuse("computation_limit", "This subset window exceeds the ranking scratch bound.");
  if (!small_second && second >= scratch_bound()) return refuse("computation_limit", "This subset window exceeds the ranking scratch bound.");
  // A result that fitted a word was returned and not left in the scratch number, so it is copied
  // there before the big subtraction.
  if (small_first) first = big(*small_first);
  if (small_second) second = big(*small_second);
  first -= second;
  return word(first).value_or(std::numeric_limits<std::uint64_t>::max());
}

// unrank_primitive for a rank below the largest word: every count it asks for
// is clamped to rank + 1, so the whole walk stays in machine words, with the
// same charges in the same order.
core::Result<std::optional<Outcome>> unrank_word(const Primitive& p, std::uint64_t rank, algebra::Budget& budget) {
  // Cannot overflow, because the caller keeps the largest word out. The ceiling stays fixed while
  // `rank` shrinks, so a clamped count is still above the current rank, and a count small enough
  // to be subtracted is exact.
  const std::uint64_t ceiling = rank + 1;
  const std::uint64_t total = LUMARO_TRY(primitive_count_word(p, {}, ceiling, budget));
  if (total <= rank) return std::nullopt;
  // The outcome grows in place on the stack (a primitive has at most
  // kMaxPositions positions; a longer one, never resolved, uses the heap).
  Index stack[kMaxPositions];
  Outcome heap;
  Index* chosen_so_far = stack;
  if (p.k > kMaxPositions) {
    heap.resize(p.k);
    chosen_so_far = heap.data();
  }
  std::size_t size = 0;
  // Reads `chosen_so_far` when called, so a span of `size + 1` entries includes the trial member
  // just written after the chosen ones.
  const auto prefix = [&](std::size_t length) { return std::span<const Index>(chosen_so_far, length); };
  BigUint first;
  BigUint second;
  while (size < p.k) {
    LUMARO_CHECK(budget.integer_visit(1));
    if (p.multiplicities) {
      bool placed = false;
      // Tries the types in order and skips the arrangements that start with each rejected one.
      // With multiplicities 2 and 1, rank 2 passes over the two arrangements starting with type 0
      // and lands on (1, 0, 0).
      for (Index t = 0; t < p.n; ++t) {
        chosen_so_far[size] = t;
        const std::uint64_t c = LUMARO_TRY(primitive_count_word(p, prefix(size + 1), ceiling, budget));
        if (rank < c) {
          placed = true;
          ++size;
          break;
        }
        rank -= c;
      }
      if (!placed) return refuse("invalid_counting", "The arrangement rank is unavailable.");
    } else if (p.ordered) {
      // Every member still allowed here leaves the same number of completions, so one trial member
      // is enough to measure them. Without repetition it has to be an unused one.
      Index trial = 0;
      if (!p.repetition) {
        while (std::find(chosen_so_far, chosen_so_far + size, trial) != chosen_so_far + size) ++trial;
      }
      chosen_so_far[size] = trial;
      const std::uint64_t d = LUMARO_TRY(primitive_count_word(p, prefix(size + 1), ceiling, budget));
      if (d == 0) return refuse("invalid_counting", "This outcome rank is unavailable.");
      // The quotient picks the member among those allowed and the remainder is the rank within its
      // block. A clamped `d` exceeds the rank, giving quotient 0 and an unchanged remainder, just
      // as the full count would.
      Index chosen = rank / d;
      rank %= d;
      if (!p.repetition) {
        Index used_stack[kMaxPositions];
        Outcome used_heap;
        Index* used = used_stack;
        if (size > kMaxPositions) {
          used_heap.assign(chosen_so_far, chosen_so_far + size);
          used = used_heap.data();
        } else {
          std::copy(chosen_so_far, chosen_so_far + size, used_stack);
        }
        // Turns a position among the unused members into a member index, which needs the used ones
        // in ascending order. With 0 and 2 used, digit 1 moves to 2 and then to 3, the second
        // unused member. Visiting 2 before 0 would stop at 2, which is taken.
        std::sort(used, used + size);
        for (std::size_t u = 0; u < size; ++u)
          if (used[u] <= chosen) ++chosen;
      }
      if (chosen >= p.n) return refuse("invalid_counting", "This outcome rank is unavailable.");
      chosen_so_far[size++] = chosen;
    } else {
      // An unordered outcome is listed in ascending order, so the next member starts at the last
      // one, or just after it when repetition is forbidden.
      const std::uint64_t s = size == 0 ? 0 : chosen_so_far[size - 1] + (p.repetition ? 0 : 1);
      chosen_so_far[size] = s;
      const std::uint64_t c = LUMARO_TRY(primitive_count_word(p, prefix(size + 1), ceiling, budget));
      // The smallest allowed member is tried first, which often settles the position without a
      // search.
      if (rank < c) {
        ++size;
        continue;
      }
      const std::uint64_t r = p.k - size;
      std::uint64_t lo = s;
      std::uint64_t hi = p.n;
      // Finds the largest member whose preceding window does not exceed the rank, keeping W(lo) <=
      // rank and W(hi) > rank. For pairs from 5 members and rank 5, W(2) = 7 is too large and W(1)
      // = 4 fits. So 1 is chosen with rank 1 left over, and the result is {1, 3}.
      while (lo + 1 < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        const std::uint64_t w = LUMARO_TRY(subset_window_word(p, s, mid, r, budget, first, second));
        if (w <= rank)
          lo = mid;
        else
          hi = mid;
      }
      rank -= LUMARO_TRY(subset_window_word(p, s, lo, r, budget, first, second));
      chosen_so_far[size++] = lo;
    }
  }
  return Outcome(chosen_so_far, chosen_so_far + size);
}

// The compact text length of a window row {"outcome": [...], "rank": "..."}
// of a primitive node, summed from its members' lengths instead of writing the
// row: an indexed pool's member differs only in its index digits, and a named
// pool's member text is measured once per window.
class RowMeasure {
 public:
  explicit RowMeasure(const Primitive& p) : p_(p) {
    // The pool id's length includes its quotes and escapes and is the same for each member, so it
    // is measured once.
    if (p.pool) {
      std::string text;
      json::write_string(text, *p.pool);
      pool_ = text.size();
    }
  }

  std::size_t row(std::span<const Index> outcome, std::size_t rank_digits) {
    // Two brackets, and a comma between neighbouring members.
    std::size_t length = 2 + (outcome.empty() ? 0 : outcome.size() - 1);
    for (const Index i : outcome) length += member(i);
    // {"outcome":  ...  ,"rank":"  digits  "}
    return 11 + length + 9 + rank_digits + 2;
  }

 private:
  std::size_t member(Index i) {
    // {"index":"  digits  ","poolId":  pool  }
    if (p_.pool) return 10 + digits(i) + 11 + pool_ + 1;
    if (named_.size() <= i) named_.resize(i + 1, 0);
    // Zero can stand for "not measured yet" because a member's JSON text is never empty.
    if (named_[i] == 0) {
      std::string text;
      json::write(text, p_.members[i]);
      named_[i] = text.size();
    }
    return named_[i];
  }

  static std::size_t digits(std::uint64_t value) {
    std::size_t n = 1;
    while (value >= 10) {
      value /= 10;
      ++n;
    }
    return n;
  }

  // Held by reference, so the primitive must outlive the measure.
  const Primitive& p_;
  std::size_t pool_ = 0;
  std::vector<std::size_t> named_;
};

}  // namespace

core::Result<std::optional<Outcome>> unrank_primitive(const Primitive& p, BigUint rank, algebra::Budget& budget) {
  // The largest word itself takes the big-number path, since adding 1 to it for the ceiling would
  // wrap to 0.
  if (const auto small = word(rank); small && *small < std::numeric_limits<std::uint64_t>::max())
    return unrank_word(p, *small, budget);
  // From here on the steps mirror `unrank_word` with big numbers. A change to the order of
  // outcomes or to the charges has to be made in both, or the listing would change character where
  // ranks outgrow a word.
  const BigUint ceiling = rank + 1;
  const BigUint total = LUMARO_TRY(primitive_count(p, {}, ceiling, budget));
  if (total <= rank) return std::nullopt;
  Outcome outcome;
  outcome.reserve(p.k);
  while (outcome.size() < p.k) {
    LUMARO_CHECK(budget.integer_visit(1));
    if (p.multiplicities) {
      bool placed = false;
      for (Index t = 0; t < p.n; ++t) {
        outcome.push_back(t);
        const BigUint c = LUMARO_TRY(primitive_count(p, outcome, ceiling, budget));
        if (rank < c) {
          placed = true;
          break;
        }
        outcome.pop_back();
        rank -= c;
      }
      if (!placed) return refuse("invalid_counting", "The arrangement rank is unavailable.");
    } else if (p.ordered) {
      Index trial = 0;
      if (!p.repetition) {
        while (std::find(outcome.begin(), outcome.end(), trial) != outcome.end()) ++trial;
      }
      outcome.push_back(trial);
      const BigUint d = LUMARO_TRY(primitive_count(p, outcome, ceiling, budget));
      // The trial member was needed only for the count and must go before the chosen one is added.
      outcome.pop_back();
      if (d == 0) return refuse("invalid_counting", "This outcome rank is unavailable.");
      BigUint q;
      // The quotient goes to `q` and the remainder replaces `rank`. GMP lets an output share an
      // input, but the two outputs must be different variables.
      mpz_fdiv_qr(q.get_mpz_t(), rank.get_mpz_t(), rank.get_mpz_t(), d.get_mpz_t());
      const auto digit = word(q);
      if (!digit) return refuse("invalid_counting", "This outcome rank is unavailable.");
      Index chosen = *digit;
      if (!p.repetition) {
        Outcome used = outcome;
        std::sort(used.begin(), used.end());
        for (const Index u : used)
          if (u <= chosen) ++chosen;
      }
      if (chosen >= p.n) return refuse("invalid_counting", "This outcome rank is unavailable.");
      outcome.push_back(chosen);
    } else {
      const std::uint64_t s = outcome.empty() ? 0 : outcome.back() + (p.repetition ? 0 : 1);
      outcome.push_back(s);
      const BigUint c = LUMARO_TRY(primitive_count(p, outcome, ceiling, budget));
      outcome.pop_back();
      if (rank < c) {
        outcome.push_back(s);
        continue;
      }
      const std::uint64_t r = p.k - outcome.size();
      std::uint64_t lo = s;
      std::uint64_t hi = p.n;
      while (lo + 1 < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        const BigUint w = LUMARO_TRY(subset_window(p, s, mid, r, budget));
        if (w <= rank)
          lo = mid;
        else
          hi = mid;
      }
      rank -= LUMARO_TRY(subset_window(p, s, lo, r, budget));
      outcome.push_back(lo);
    }
  }
  return outcome;
}

json::Value encode(const Primitive& p, std::span<const Index> outcome) {
  json::Value out = json::Value::array();
  auto& elements = out.get_ref<json::Value::array_t&>();
  elements.reserve(outcome.size());
  for (const Index i : outcome) elements.push_back(p.member(i));
  return out;
}

// Checks the references and their order only. Length and repetition are left to the caller, so a
// sequence that is too short still decodes.
core::Result<Outcome> decode(const Primitive& p, const json::Value& value) {
  if (!value.is_array()) return refuse("invalid_counting", "Use a member sequence for this outcome.");
  if (value.size() > kMaxPositions) return refuse("invalid_counting", "An outcome has at most 128 positions.");
  Outcome out;
  out.reserve(value.size());
  for (const json::Value& element : value) out.push_back(LUMARO_TRY(p.index(element)));
  if (!p.ordered)
    for (std::size_t j = 1; j < out.size(); ++j)
      if (out[j] < out[j - 1]) return refuse("invalid_counting", "Put an unordered outcome in captured pool order.");
  return out;
}

core::Result<std::uint64_t> rows(const json::Value& request, std::uint64_t maximum) {
  // This default also applies when "count" is present but is not a nonnegative integer.
  std::uint64_t count = 32;
  if (const json::Value* given = key(request, "count")) {
    if (given->is_number_unsigned())
      count = given->get<std::uint64_t>();
    else if (given->is_number_integer() && given->get<std::int64_t>() >= 0)
      count = static_cast<std::uint64_t>(given->get<std::int64_t>());
  }
  if (count > maximum)
    return refuse("invalid_counting", "Request at most " + std::to_string(maximum) + " rows.");
  return count;
}

core::Result<BigUint> offset(const json::Value& request, std::string_view name) {
  const json::Value* given = key(request, name);
  // A missing or non-text offset starts at 0, while text that does not parse is an error.
  if (given == nullptr || !given->is_string()) return BigUint(0);
  return integer(given->get_ref<const std::string&>());
}

core::Result<Scan> scan(const Resolved& node, BigUint start, bool keep, std::uint64_t target, bool bounded,
                        algebra::Budget& budget) {
  // Tries the base outcomes from rank `start` onward. With `keep` and `bounded` it gathers a page
  // of up to `target` rows; with `keep` alone it holds just the latest match; without `keep` it
  // only counts, and `target` is ignored. On return `next` is the first base rank not yet dealt
  // with, so a later scan can resume there.
  if (node.kind != Resolved::Kind::Constrained) return refuse("invalid_counting", "Choose a filtered primitive.");
  const Primitive& base = node.base->primitive;
  Scan out;
  out.next = std::move(start);
  std::size_t bytes = 0;
  std::string text;  // one row's compact text, measured against the bound
  // Cancellation and exhausted limits end the scan with what it has; any other
  // failure is malformed input and fails it.
  const auto ending = [&out](MathError error) -> core::Result<Scan> {
    if (error.code == "canceled") {
      out.reason = "canceled";
      return std::move(out);
    }
    if (error.code == "computation_limit") return std::move(out);
    return std::unexpected(std::move(error));
  };
  for (;;) {
    if (auto visit = budget.integer_visit(3); !visit) return ending(std::move(visit).error());
    if (budget.candidates > kCandidateLimit) return out;
    ++budget.candidates;
    auto outcome = unrank_primitive(base, out.next, budget);
    if (!outcome) return ending(std::move(outcome).error());
    // No outcome at this rank means the base has ended, which is the normal finish of a full scan.
    if (!*outcome) {
      out.exhausted = true;
      return out;
    }
    auto accepted = node.predicate.test(**outcome, budget);
    if (!accepted) return ending(std::move(accepted).error());
    if (*accepted) {
      if (keep) {
        json::Value row{{"outcome", encode(base, **outcome)}, {"rank", decimal(out.next)}};
        if (bounded) {
          text.clear();
          json::write(text, row);
          const std::size_t length = text.size();
          // Checked before `matched`, `next` and `scanned` move, so a row that does not fit is not
          // counted and the next page begins with it. A first row that does not fit is refused, as
          // paging could never get past it.
          if (bytes + length > kWindowBytes) {
            if (out.rows.empty())
              return refuse("presentation_limit", "This outcome exceeds the window limit.");
            out.reason = "recordLimit";
            return out;
          }
          bytes += length;
        } else {
          // The unbounded form wants only the row of the last match, so earlier ones are dropped
          // to keep memory flat.
          out.rows.clear();
        }
        out.rows.push_back(std::move(row));
      }
      ++out.matched;
    }
    out.next += 1;
    ++out.scanned;
    if (keep && out.matched >= target) {
      // Looks one rank ahead so that a page ending on the base's last outcome is already marked
      // exhausted. If this count fails, the page is still returned, just not as exhausted.
      const auto left = primitive_count(base, {}, out.next + 1, budget);
      out.exhausted = left && *left <= out.next;
      return out;
    }
  }
}

core::Result<std::optional<json::Value>> unrank(const Resolved& node, BigUint rank, algebra::Budget& budget) {
  switch (node.kind) {
    case Resolved::Kind::Primitive: {
      const auto outcome = LUMARO_TRY(unrank_primitive(node.primitive, std::move(rank), budget));
      // An empty result means the rank lies past the last outcome; it is not an error.
      if (!outcome) return std::nullopt;
      return encode(node.primitive, *outcome);
    }
    case Resolved::Kind::Product: {
      std::vector<BigUint> counts;
      counts.reserve(node.children.size());
      for (const ResolvedChild& child : node.children)
        counts.push_back(LUMARO_TRY(exact_count(child.node, counting_ceiling(), budget)));
      // Runs before the divisions below, which must not see a zero count. One empty part leaves
      // the whole product without outcomes.
      for (const BigUint& c : counts)
        if (c == 0) return std::nullopt;
      std::vector<BigUint> digits(counts.size());
      // Splits the rank into one digit per part, with the last part changing fastest. With counts
      // 2 and 3, rank 4 gives digits (1, 1). Rank 6 leaves 1 over after both divisions, so it lies
      // past the end.
      for (std::size_t i = counts.size(); i-- > 0;)
        mpz_fdiv_qr(rank.get_mpz_t(), digits[i].get_mpz_t(), rank.get_mpz_t(), counts[i].get_mpz_t());
      if (rank != 0) return std::nullopt;
      json::Value out = json::Value::object();
      for (std::size_t i = 0; i < counts.size(); ++i) {
        const ResolvedChild& child = node.children[i];
        auto component = LUMARO_TRY(unrank(child.node, std::move(digits[i]), budget));
        // The counts above promise an outcome at every digit; only a filtered
        // part whose rescan ran out of room can miss it, and that is a limit of
        // the calculation, not a fault of the input.
        if (!component)
          return refuse(has_condition(child.node) ? "computation_limit" : "invalid_counting",
                        "A component outcome is unavailable.");
        out[child.id] = std::move(*component);
      }
      return out;
    }
    case Resolved::Kind::TaggedUnion: {
      const BigUint ceiling = rank + 1;
      // Alternatives follow one another in rank order. With counts 3 and 4, rank 5 becomes rank 2
      // of the second alternative.
      for (const ResolvedChild& child : node.children) {
        const BigUint c = LUMARO_TRY(exact_count(child.node, ceiling, budget));
        if (rank < c) {
          auto inner = LUMARO_TRY(unrank(child.node, std::move(rank), budget));
          if (!inner) return std::nullopt;
          return json::Value{{"alternativeId", child.id}, {"outcome", std::move(*inner)}};
        }
        rank -= c;
      }
      return std::nullopt;
    }
    case Resolved::Kind::Constrained: {
      const auto ordinal = word(rank);
      if (!ordinal || *ordinal > kMaxOrdinal)
        return refuse("computation_limit", "This accepted ordinal requires a larger filtered traversal.");
      // The rank here is an ordinal among accepted outcomes, unrelated to base ranks, so the scan
      // starts from the beginning on each call and stops at match number ordinal + 1.
      Scan found = LUMARO_TRY(scan(node, 0, true, *ordinal + 1, false, budget));
      // With too few matches the kept row belongs to an earlier ordinal and must not be returned.
      // The scan may have reached the end or run out of room, and this empty result does not say
      // which.
      if (found.rows.empty() || found.matched <= *ordinal) return std::nullopt;
      return std::move(found.rows.back()["outcome"]);
    }
  }
  return std::nullopt;
}

core::Result<bool> member(const Resolved& node, const json::Value& value, algebra::Budget& budget) {
  // Malformed input fails with an error, while a well-formed value that is not an outcome gives
  // false.
  LUMARO_CHECK(budget.integer_visit(1));
  static const json::Value kNull = nullptr;
  const Resolved* at = &node;
  const json::Value* v = &value;
  // A chain of tagged unions is followed in place, without recursion.
  while (at->kind == Resolved::Kind::TaggedUnion) {
    if (!v->is_object() || v->size() != 2)
      return refuse("invalid_counting", "Include the alternative tag and its outcome.");
    const json::Value* tag = key(*v, "alternativeId");
    const Resolved* chosen = nullptr;
    if (tag != nullptr && tag->is_string())
      for (const ResolvedChild& child : at->children)
        if (child.id == tag->get_ref<const std::string&>()) {
          chosen = &child.node;
          break;
        }
    if (chosen == nullptr) return refuse("invalid_counting", "Choose a captured alternative tag.");
    const json::Value* inner = key(*v, "outcome");
    // A missing "outcome" is treated as JSON null, so the chosen node refuses it with its own
    // message. `kNull` is static so that the pointer stays valid.
    v = inner != nullptr ? inner : &kNull;
    at = chosen;
    LUMARO_CHECK(budget.integer_visit(1));
  }
  switch (at->kind) {
    case Resolved::Kind::Product: {
      if (!v->is_object()) return refuse("invalid_counting", "Use a keyed tuple for a product.");
      for (const auto& [name, ignored] : v->items()) {
        (void)ignored;
        const bool known = std::any_of(at->children.begin(), at->children.end(),
                                       [&](const ResolvedChild& child) { return child.id == name; });
        if (!known) return refuse("invalid_counting", "A product component identity is foreign.");
      }
      // A missing component makes the answer false but is not an error. The loop still checks the
      // others, so a malformed one is reported even after the answer is settled.
      bool answer = v->size() == at->children.size();
      for (const ResolvedChild& child : at->children) {
        const json::Value* component = key(*v, child.id);
        if (component == nullptr) continue;
        const bool inside = LUMARO_TRY(member(child.node, *component, budget));
        answer = answer && inside;
      }
      return answer;
    }
    case Resolved::Kind::Primitive: {
      const Outcome indices = LUMARO_TRY(decode(at->primitive, *v));
      // `decode` has checked the references; the length and the rules on repetition and
      // multiplicity are settled here.
      return indices.size() == at->primitive.k && valid_prefix(at->primitive, indices);
    }
    case Resolved::Kind::Constrained: {
      const Primitive& base = at->base->primitive;
      const Outcome indices = LUMARO_TRY(decode(base, *v));
      // The condition is tested only on real outcomes of the base.
      if (indices.size() != base.k || !valid_prefix(base, indices)) return false;
      return at->predicate.test(indices, budget);
    }
    case Resolved::Kind::TaggedUnion: break;
  }
  return false;
}

core::Result<json::Value> window(const Resolved& node, const json::Value& request, algebra::Budget& budget) {
  const BigUint start = LUMARO_TRY(offset(request, "offset"));
  const std::uint64_t size = LUMARO_TRY(rows(request, kMaxWindowRows));
  if (node.kind == Resolved::Kind::Constrained) {
    // Answered without scanning, because a scan with target 0 would still try one candidate and
    // could return a row.
    if (size == 0)
      return json::Value{{"baseExtent", {{"end", decimal(start)}, {"scanned", "0"}, {"start", decimal(start)}}},
                         {"exhausted", false},
                         {"kind", "outcomes"},
                         {"nextCursor", {{"offset", decimal(start)}}},
                         {"rows", json::Value::array()},
                         {"total", {{"status", "unavailable"}}}};
    Scan page = LUMARO_TRY(scan(node, start, true, size, true, budget));
    json::Value total;
    // The number of matches is the total only if this page covered the base from rank 0 to its
    // end. Otherwise `matchedSoFar` covers this page alone.
    if (start == 0 && page.exhausted)
      total = json::Value{{"status", "exact"}, {"value", std::to_string(page.matched)}};
    else
      total = json::Value{
          {"matchedSoFar", std::to_string(page.matched)}, {"reason", page.reason}, {"status", "partial"}};
    json::Value rows_out = json::Value::array();
    for (json::Value& row : page.rows) rows_out.push_back(std::move(row));
    return json::Value{
        {"baseExtent",
         {{"end", decimal(page.next)}, {"scanned", std::to_string(page.scanned)}, {"start", decimal(start)}}},
        {"exhausted", page.exhausted},
        {"kind", "outcomes"},
        {"nextCursor", page.exhausted ? json::Value(nullptr) : json::Value{{"offset", decimal(page.next)}}},
        {"rows", std::move(rows_out)},
        {"total", std::move(total)}};
  }
  // The count serves twice: it is returned as "total" and, when exact, decides below whether the
  // listing has ended.
  json::Value record = LUMARO_TRY(count(node, budget));
  json::Value rows_out = json::Value::array();
  BigUint next = start;
  bool exhausted = false;
  std::size_t bytes = 2;  // the brackets of the rows array
  std::string text;       // one row's compact text, measured against the bound
  std::optional<RowMeasure> measure;
  if (node.kind == Resolved::Kind::Primitive) measure.emplace(node.primitive);
  for (std::uint64_t i = 0; i < size; ++i) {
    std::size_t length = 0;
    json::Value row;
    if (measure) {
      // A primitive's rows are measured from its indices.
      const auto outcome = LUMARO_TRY(unrank_primitive(node.primitive, next, budget));
      if (!outcome) {
        exhausted = true;
        break;
      }
      std::string rank = decimal(next);
      // Taken before the next line moves the rank text into the row.
      length = measure->row(*outcome, rank.size());
      row = json::Value{{"outcome", encode(node.primitive, *outcome)}, {"rank", std::move(rank)}};
    } else {
      auto outcome = LUMARO_TRY(unrank(node, next, budget));
      if (!outcome) {
        exhausted = true;
        break;
      }
      row = json::Value{{"outcome", std::move(*outcome)}, {"rank", decimal(next)}};
      text.clear();
      json::write(text, row);
      length = text.size();
    }
    // A row that does not fit ends the page early, and `next` still points at it for the following
    // request.
    if (bytes + length > kWindowBytes) {
      if (rows_out.empty())
        return refuse("presentation_limit", "This single outcome exceeds the window record limit.");
      break;
    }
    // Rows after the first also cost a comma: two rows of 51 characters bring the sum to 2 + 51 +
    // 1 + 51 = 105.
    bytes += length + (rows_out.empty() ? 0 : 1);
    rows_out.push_back(std::move(row));
    next += 1;
  }
  const json::Value* status = key(record, "status");
  if (status != nullptr && status->is_string() && status->get_ref<const std::string&>() == "exact") {
    const json::Value* value = key(record, "value");
    const BigUint total = LUMARO_TRY(integer(value != nullptr && value->is_string() ? value->get_ref<const std::string&>() : ""));
    // An exact total overrides what the loop saw. With 10 outcomes, offset 8 and two rows, the
    // loop never meets a missing outcome, yet `next` is 10 and the listing is finished.
    exhausted = next >= total;
  }
  return json::Value{{"baseExtent", {{"end", decimal(next)}, {"start", decimal(start)}}},
                     {"exhausted", exhausted},
                     {"kind", "outcomes"},
                     {"nextCursor", exhausted ? json::Value(nullptr) : json::Value{{"offset", decimal(next)}}},
                     {"rows", std::move(rows_out)},
                     {"total", std::move(record)}};
}

}  // namespace lumaro::counting::traversal
