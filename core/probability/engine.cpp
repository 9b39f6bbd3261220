// Building an engine, and the outcome space it enumerates.
#include "core/probability/engine.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/counting/counts.hpp"
#include "core/counting/traversal.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::engine {
namespace {

// Builds an exact probability engine from a specification and its input values, then walks the
// outcome space in rank order, handing each outcome and its mass to a visitor. An outcome travels
// as a code, a flat list of positions laid out depth first over the resolved tree, and becomes
// JSON when its value is asked for. unrank_code writes that layout, code_of derives it from JSON,
// and value_at and OutcomeTexts read it back, so a change to the layout in one must be made in the
// others. Building fixes the row masses or the single uniform mass; the lookup tables by text and
// by code are filled on first use.
std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

constexpr std::string_view kCoverage = "Complete the table with exactly one row for every outcome.";
constexpr std::string_view kOutside = "This outcome is outside the captured space.";
constexpr std::string_view kMissing = "Missing canonical outcome.";
// Caps a table law whatever the size of its space: with 300 outcomes even a complete table is
// refused by coverage.
constexpr std::size_t kMaxRows = 256;

// One examined outcome: three integer operations (with the checkpoint they
// include), then one candidate under the shared limit.
core::Result<void> examine(algebra::Budget& budget, std::string_view limit_message) {
  // The integer charge comes first, so a stopped budget is reported before the candidate limit.
  // The limit is tested before the increment, so exactly kCandidateLimit candidates pass per
  // budget, and walks that share a budget draw on the same count.
  LUMARO_CHECK(budget.integer_visit(3));
  if (budget.candidates >= kCandidateLimit) return refuse("computation_limit", limit_message);
  ++budget.candidates;
  return {};
}

constexpr std::size_t kInlineParts = 4;

// Looks for a filter at this node or below it in the tree. unrank_code uses the answer only to
// choose an error code when a part yields no outcome.
bool has_condition(const counting::Resolved& node) {
  if (node.kind == counting::Resolved::Kind::Constrained) return true;
  return std::any_of(node.children.begin(), node.children.end(),
                     [](const counting::ResolvedChild& child) { return has_condition(child.node); });
}

// The outcome at a rank appended to `code`; false when there is none. The
// same walk, charges and failures as the traversal's unrank, which makes the
// outcome's JSON value instead.
core::Result<bool> unrank_code(const counting::Resolved& node, BigUint rank, algebra::Budget& budget,
                               std::vector<Index>& code) {
  using Kind = counting::Resolved::Kind;
  switch (node.kind) {
    case Kind::Primitive: {
      const auto outcome = LUMARO_TRY(counting::traversal::unrank_primitive(node.primitive, std::move(rank), budget));
      if (!outcome) return false;
      // A leaf adds its positions and nothing else: no length or marker is stored, so readers rely
      // on the primitive's k to know how many to take.
      code.insert(code.end(), outcome->begin(), outcome->end());
      return true;
    }
    case Kind::Product: {
      // Every outcome of the walk comes here: a product of a few parts keeps
      // its counts and digits on the stack.
      const std::size_t parts = node.children.size();
      std::array<BigUint, kInlineParts> inline_counts, inline_digits;
      std::vector<BigUint> heap_counts, heap_digits;
      BigUint* counts = inline_counts.data();
      BigUint* digits = inline_digits.data();
      // The pointers hide which storage is in use; the heap vectors stay empty for up to four
      // parts.
      if (parts > kInlineParts) {
        heap_counts.resize(parts);
        heap_digits.resize(parts);
        counts = heap_counts.data();
        digits = heap_digits.data();
      }
      for (std::size_t i = 0; i < parts; ++i)
        counts[i] = LUMARO_TRY(counting::exact_count(node.children[i].node, counting::counting_ceiling(), budget));
      // One empty part makes the whole product empty. This also has to run before the division
      // below, which would otherwise divide by zero.
      for (std::size_t i = 0; i < parts; ++i)
        if (counts[i] == 0) return false;
      // Reads the rank as a mixed-radix number whose last part varies fastest. With counts 2 and
      // 3, rank 5 gives digit 2 for the last part and leaves 1, which gives digit 1 for the first
      // and leaves 0. The quotient is written back into rank, ready for the next part to the left.
      for (std::size_t i = parts; i-- > 0;)
        mpz_fdiv_qr(rank.get_mpz_t(), digits[i].get_mpz_t(), rank.get_mpz_t(), counts[i].get_mpz_t());
      // A remainder means the rank is past the end: with counts 2 and 3, rank 6 leaves 1. A
      // product with no parts has just rank 0, whose code is empty.
      if (rank != 0) return false;
      for (std::size_t i = 0; i < parts; ++i) {
        const counting::ResolvedChild& child = node.children[i];
        // Each digit is below its part's count, so a part without an outcome here contradicts that
        // count and is an error, not the ordinary false of a rank past the end. Positions of
        // earlier parts may already be in the code by then.
        if (!LUMARO_TRY(unrank_code(child.node, std::move(digits[i]), budget, code)))
          return refuse(has_condition(child.node) ? "computation_limit" : "invalid_counting",
                        "A component outcome is unavailable.");
      }
      return true;
    }
    case Kind::TaggedUnion: {
      // One past the rank is the smallest ceiling that can settle whether the rank falls inside an
      // alternative. It stays high enough as the rank shrinks below.
      const BigUint ceiling = rank + 1;
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        const counting::ResolvedChild& child = node.children[i];
        const BigUint c = LUMARO_TRY(counting::exact_count(child.node, ceiling, budget));
        // Alternatives occupy consecutive runs of ranks. With counts 3 and 4, rank 5 passes the
        // first, becomes 2, and selects rank 2 of the second, whose code starts with 1. The
        // alternative's number must come before its positions, because readers need it to know
        // which child follows.
        if (rank < c) {
          code.push_back(i);
          return unrank_code(child.node, std::move(rank), budget, code);
        }
        rank -= c;
      }
      return false;
    }
    // The value is turned back into positions in the base primitive, so a filtered part's code has
    // the same form as an unfiltered one and readers can treat both alike.
    case Kind::Constrained: {
      // A filtered part is found by its scan, which gives the value itself.
      const auto value = LUMARO_TRY(counting::traversal::unrank(node, std::move(rank), budget));
      if (!value) return false;
      const counting::Outcome positions = LUMARO_TRY(counting::traversal::decode(node.base->primitive, *value));
      code.insert(code.end(), positions.begin(), positions.end());
      return true;
    }
  }
  return false;
}

// The cursor is shared by the whole recursion: each node moves it past exactly the positions it
// used, which is how the next part finds its own. The code must have been written for this same
// tree.
json::Value value_at(const counting::Resolved& node, std::span<const Index> code, std::size_t& at) {
  using Kind = counting::Resolved::Kind;
  switch (node.kind) {
    case Kind::Primitive:
    case Kind::Constrained: {
      const counting::Primitive& p = node.base_primitive();
      const std::size_t start = at;
      at += p.k;
      return counting::traversal::encode(p, code.subspan(start, p.k));
    }
    case Kind::Product: {
      json::Value out = json::Value::object();
      for (const counting::ResolvedChild& child : node.children) out[child.id] = value_at(child.node, code, at);
      return out;
    }
    case Kind::TaggedUnion: break;
  }
  // The alternative's number is consumed here, before the recursion below reads the positions that
  // follow it.
  const counting::ResolvedChild& child = node.children[code[at++]];
  return json::Value{{"alternativeId", child.id}, {"outcome", value_at(child.node, code, at)}};
}

// The code of an outcome value written exactly as the walk writes it (so
// that the two have the same text); false for any other value.
bool code_of(const counting::Resolved& node, const json::Value& value, std::vector<Index>& code) {
  using Kind = counting::Resolved::Kind;
  switch (node.kind) {
    case Kind::Primitive:
    case Kind::Constrained: {
      // The predicate of a filtered node is not tested here. The rows passed in by mass_of have
      // already gone through the membership test in coverage.
      const counting::Primitive& p = node.base_primitive();
      if (!value.is_array() || value.size() != p.k) return false;
      for (const json::Value& element : value) {
        // A named member is found by equality already; an indexed one is
        // read from its digits, which must be written as the walk writes them.
        const auto i = p.index(element);
        if (!i || (p.pool && !json::equal(p.member(*i), element))) return false;
        code.push_back(*i);
      }
      return true;
    }
    case Kind::Product: {
      // Equal sizes together with every part being found rule out extra keys. Positions are
      // appended in the order of the children, not of the object's keys, to match the walk. On
      // failure the code may hold a partial result, which the caller must discard.
      if (!value.is_object() || value.size() != node.children.size()) return false;
      for (const counting::ResolvedChild& child : node.children) {
        const auto found = value.find(child.id);
        if (found == value.end() || !code_of(child.node, *found, code)) return false;
      }
      return true;
    }
    case Kind::TaggedUnion: break;
  }
  if (!value.is_object() || value.size() != 2) return false;
  const auto tag = value.find("alternativeId");
  const auto inner = value.find("outcome");
  if (tag == value.end() || inner == value.end() || !tag->is_string()) return false;
  for (std::size_t i = 0; i < node.children.size(); ++i)
    if (node.children[i].id == tag->get_ref<const std::string&>()) {
      code.push_back(i);
      return code_of(node.children[i].node, *inner, code);
    }
  return false;
}

}  // namespace

// The JSON value is made on the first call and kept, so a visitor that asks twice pays once. The
// reference holds until take_value empties the cache or the outcome is destroyed.
const json::Value& Enumerated::value() const {
  if (!value_) value_ = engine_->value_of(code_);
  return *value_;
}

// Hands over the cached value without a copy, or makes one without caching it. The reset matters:
// a later value() then builds the value again instead of returning one that was moved from.
json::Value Enumerated::take_value() const {
  if (!value_) return engine_->value_of(code_);
  json::Value out = std::move(*value_);
  value_.reset();
  return out;
}

namespace {

// The text of a string as JSON writes it: quotes and escapes included.
std::size_t written_length(std::string_view text) {
  // Measured by really writing the text, since escapes change the length: an id that is a single
  // double quote takes four characters.
  std::string out;
  json::write_string(out, text);
  return out.size();
}

}  // namespace

// Gives the length of an outcome's compact JSON text without building the value. For an atom the
// fixed characters number 21, so the id a, three characters with its quotes, gives 24.
std::size_t OutcomeTexts::size(std::span<const Index> code) {
  if (const counting::Resolved* resolved = engine_->resolved()) {
    std::size_t position = 0;
    return node(*resolved, code, position);
  }
  // {"id":…,"kind":"atom"}
  return 21 + written_length(std::get<model::Space::Atoms>(engine_->specification().space).outcomes[code[0]].id);
}

std::size_t OutcomeTexts::node(const counting::Resolved& at, std::span<const Index> code, std::size_t& position) {
  using Kind = counting::Resolved::Kind;
  switch (at.kind) {
    case Kind::Primitive:
    case Kind::Constrained: {
      // [m,m,…]
      const counting::Primitive& p = at.base_primitive();
      // Two brackets plus the commas between members: three members of three characters each give
      // 2 + 2 + 9 = 13. The test on k keeps the unsigned subtraction from wrapping when there are
      // no members.
      std::size_t total = 2 + (p.k > 0 ? p.k - 1 : 0);
      for (std::size_t j = 0; j < p.k; ++j) total += member(p, code[position + j]);
      position += p.k;
      return total;
    }
    case Kind::Product: {
      // {"part":…,…}, the parts in any order: the length is the same.
      std::size_t total = 2 + (at.children.empty() ? 0 : at.children.size() - 1);
      // Each part adds its quoted id, one colon and its value. The children must be visited in
      // this order because each call advances the shared position.
      for (const counting::ResolvedChild& child : at.children) total += written_length(child.id) + 1 + node(child.node, code, position);
      return total;
    }
    case Kind::TaggedUnion: break;
  }
  // {"alternativeId":…,"outcome":…}
  const counting::ResolvedChild& child = at.children[code[position++]];
  // The fixed characters are 17 up to the id, 11 between id and outcome, and the closing brace, 29
  // in all.
  const std::size_t id = written_length(child.id);
  return 29 + id + node(child.node, code, position);
}

// Each member is written once and its length remembered. Zero can mark a length not yet measured
// because no JSON text is empty. The cache is keyed by the primitive's address, so it holds only
// while the resolved tree stays where it is.
std::size_t OutcomeTexts::member(const counting::Primitive& primitive, Index i) {
  std::vector<std::size_t>& sizes = members_[&primitive];
  if (sizes.empty()) sizes.assign(primitive.n, 0);
  if (sizes[i] == 0) sizes[i] = json::write(primitive.member(i)).size();
  return sizes[i];
}

// Accepts an object with exactly the two keys id and kind, both strings, with kind equal to atom;
// anything else gives null. The pointer refers into the given value and must not outlive it.
const std::string* atom_id(const json::Value& outcome) {
  if (!outcome.is_object() || outcome.size() != 2) return nullptr;
  const auto kind = outcome.find("kind");
  const auto id = outcome.find("id");
  if (kind == outcome.end() || id == outcome.end() || !kind->is_string() || !id->is_string() ||
      kind->get_ref<const std::string&>() != "atom")
    return nullptr;
  return &id->get_ref<const std::string&>();
}

// Validates the specification and then builds. Callers of of_valid skip that step and must pass a
// specification that has already been validated.
core::Result<Engine> Engine::new_(const model::Specification& specification, const InputValues& values,
                                  algebra::Budget& budget) {
  LUMARO_CHECK(specification.validate());
  return of_valid(specification, values, budget);
}

core::Result<Engine> Engine::of_valid(const model::Specification& specification, const InputValues& values,
                                      algebra::Budget& budget) {
  Engine engine(specification, values);

  if (const auto* counted = std::get_if<model::Space::Counting>(&specification.space)) {
    // The model's validation has validated its construction.
    const counting::Specification& construction = counted->specification;
    engine.resolved_ = LUMARO_TRY(counting::resolve_choice(construction, construction.root, values));
    engine.cardinality_ = LUMARO_TRY(counting::exact_count(*engine.resolved_, counting::counting_ceiling(), budget));
  } else {
    engine.cardinality_ = counting::big(std::get<model::Space::Atoms>(specification.space).outcomes.size());
  }
  // A cardinality equal to the ceiling is refused as well, not just one above it.
  if (engine.cardinality_ >= counting::counting_ceiling())
    return refuse("computation_limit", "Space cardinality exceeds 256 bits.");
  // Must come before the law is read: the uniform mass is one over the cardinality.
  if (engine.cardinality_ == 0)
    return refuse("empty_sample_space", "An empty space has no normalized probability law.");

  if (const std::vector<model::Entry>* rows = specification.law.entries()) {
    // Coverage comes before any input is read, so a table that does not fit the space is reported
    // ahead of missing or negative numbers.
    LUMARO_CHECK(engine.coverage(*rows, budget));
    // Each row's number in the rows' order; the masses by outcome are made
    // from them when first asked for, a repeated outcome taking its last row's.
    std::vector<Rational> raw;
    raw.reserve(rows->size());
    Rational total;
    std::optional<MathError> missing;
    for (const model::Entry& row : *rows) {
      auto number = input(values, row.inputId);
      if (!number) {
        if (number.error().code != "missing_input") return std::unexpected(std::move(number).error());
        // A missing input does not stop the loop: a negative weight or another kind of input error
        // in a later row takes precedence. If several are missing, the last one is reported.
        missing = std::move(number).error();
        continue;
      }
      if (number->is_negative()) return refuse("negative_weight", "Probabilities and weights must be nonnegative.");
      total = LUMARO_TRY(total.add(*number));
      raw.push_back(std::move(*number));
    }
    // Has to precede the checks on the total, which is incomplete when a row was skipped. Past
    // this point raw holds one number per row, in row order, as the later lookups by row number
    // require.
    if (missing) return std::unexpected(std::move(*missing));
    if (total.is_zero()) return refuse("zero_total_weight", "At least one outcome needs positive mass.");
    // Only the Probabilities law must already sum to exactly 1; the arithmetic is exact, so there
    // is no tolerance. Other tables are scaled below.
    if (std::holds_alternative<model::Law::Probabilities>(specification.law) && !total.is_one())
      return refuse("probabilities_not_normalized",
                    "The exact sum is " + total.display() + "; individual probabilities must sum to 1.");
    // Weights 1, 2 and 3 have total 6 and become 1/6, 1/3 and 1/2. The total itself is kept as the
    // normalization.
    for (Rational& number : raw) number = LUMARO_TRY(number.div(total));
    engine.table_ = true;
    engine.row_masses_ = std::move(raw);
    engine.normalization_ = std::move(total);
  } else {
    // One mass serves every outcome: a space of 6 outcomes gives 1/6.
    engine.uniform_ = LUMARO_TRY(Rational::make("1", counting::decimal(engine.cardinality_)));
  }

  // Events are validated last, when the engine already has its resolved space and its masses.
  for (const model::Event& event : specification.events) LUMARO_CHECK(engine.validate_event(event.expression, budget));
  return engine;
}

// The number of rows is compared with the cardinality first, so a table of the wrong length costs
// no membership tests.
core::Result<void> Engine::coverage(const std::vector<model::Entry>& rows, algebra::Budget& budget) const {
  if (rows.size() > kMaxRows || counting::big(rows.size()) != cardinality_)
    return refuse("law_coverage_mismatch", kCoverage);
  for (const model::Entry& row : rows) LUMARO_CHECK(require_member(row.outcome, budget));
  return {};
}

// Charges one integer operation, then tests the outcome against the resolved tree or, for atoms,
// by a linear search on the id. A value that is not written as an atom gets the same refusal as an
// unknown id.
core::Result<void> Engine::require_member(const json::Value& outcome, algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  if (resolved_) {
    if (!LUMARO_TRY(counting::traversal::member(*resolved_, outcome, budget)))
      return refuse("outcome_outside_space", kOutside);
    return {};
  }
  if (const std::string* id = atom_id(outcome)) {
    for (const counting::Member& atom : std::get<model::Space::Atoms>(specification_->space).outcomes)
      if (atom.id == *id) return {};
  }
  return refuse("outcome_outside_space", kOutside);
}

// For atoms, an index past the end, or one too large for a machine word, gives an empty optional
// rather than an error.
core::Result<std::optional<json::Value>> Engine::row(const BigUint& index, algebra::Budget& budget) const {
  if (resolved_) return counting::traversal::unrank(*resolved_, index, budget);
  const auto& atoms = std::get<model::Space::Atoms>(specification_->space).outcomes;
  const std::optional<std::uint64_t> i = counting::word(index);
  if (!i || *i >= atoms.size()) return std::optional<json::Value>();
  return std::optional<json::Value>(json::Value{{"id", atoms[*i].id}, {"kind", "atom"}});
}

// Finds a mass by the key of the outcome's JSON. Under a uniform law the outcome is not looked at,
// so membership is for the caller to establish. Otherwise the first call fills the table, pairing
// each row with the mass of the same number.
core::Result<Rational> Engine::mass(const json::Value& outcome) const {
  if (!table_) return uniform_;
  if (!masses_) {
    masses_.emplace();
    const std::vector<model::Entry>& rows = *specification_->law.entries();
    for (std::size_t r = 0; r < rows.size(); ++r) masses_->insert_or_assign(key(rows[r].outcome), row_masses_[r]);
  }
  const auto found = masses_->find(key(outcome));
  if (found == masses_->end()) return refuse("law_coverage_mismatch", "This outcome has no probability row.");
  return found->second;
}

core::Result<void> Engine::each(algebra::Budget& budget, const Visitor& visitor) const {
  // Makes the JSON value of every outcome it passes on. A visitor that can work from the code
  // avoids that cost by using each_outcome directly.
  return each_outcome(budget, [&](const Enumerated& outcome, const Rational& mass) -> core::Result<void> {
    return visitor(outcome.value(), mass);
  });
}

core::Result<void> Engine::each_outcome(algebra::Budget& budget, const OutcomeVisitor& visitor) const {
  // Keeps the engine's memo alive for the length of a walk. Walks may nest: the outermost creates
  // the memo and the last to finish drops it, and the destructor does so on early error returns
  // too. A copy would lower the count twice, so copying is disabled.
  struct Walk {
    const Engine& engine;
    explicit Walk(const Engine& e) : engine(e) {
      if (engine.walks_++ == 0) engine.memo_.emplace();
    }
    ~Walk() {
      if (--engine.walks_ == 0) engine.memo_.reset();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
  } walk(*this);
  // Reused from one outcome to the next, so a visitor must copy a mass it wants to keep.
  Rational spare;  // a mass the engine does not keep, made for one outcome
  // A filtered root is walked by scanning the base once and testing each candidate, rather than
  // searching anew for each accepted rank.
  if (resolved_ && resolved_->kind == counting::Resolved::Kind::Constrained) {
    if (!resolved_->base || resolved_->base->kind != counting::Resolved::Kind::Primitive)
      return std::unexpected(invalid("Unsupported filtered shape."));
    const counting::Primitive& base = resolved_->base->primitive;
    const BigUint count = LUMARO_TRY(counting::primitive_count(base, {}, counting::counting_ceiling(), budget));
    for (BigUint rank = 0; rank < count; ++rank) {
      // Charged before the predicate, so rejected candidates count too: a base of 10 ranks of
      // which 4 pass uses 10 candidates and makes 4 visits.
      LUMARO_CHECK(examine(budget, "The predicate scan reached 100,000 candidates."));
      const auto positions = LUMARO_TRY(counting::traversal::unrank_primitive(base, rank, budget));
      if (!positions) return std::unexpected(invalid(kMissing));
      if (!LUMARO_TRY(resolved_->predicate.test(*positions, budget))) continue;
      const Enumerated outcome(*this, *positions);
      LUMARO_CHECK(visitor(outcome, *LUMARO_TRY(mass_of(*positions, spare))));
    }
    return {};
  }
  std::vector<Index> code;
  if (!resolved_) {
    // Atoms are listed in place: no big-number index is needed.
    const std::size_t atoms = std::get<model::Space::Atoms>(specification_->space).outcomes.size();
    for (Index i = 0; i < atoms; ++i) {
      LUMARO_CHECK(examine(budget, "This traversal reached 100,000 candidates."));
      // An atom's code is its single position in the specification's list.
      code.assign(1, i);
      const Enumerated outcome(*this, code);
      LUMARO_CHECK(visitor(outcome, *LUMARO_TRY(mass_of(code, spare))));
    }
    return {};
  }
  for (BigUint index = 0; index < cardinality_; ++index) {
    LUMARO_CHECK(examine(budget, "This traversal reached 100,000 candidates."));
    // unrank_code only appends, so the previous outcome's positions must go first. Clearing rather
    // than making a new vector lets the storage be reused.
    code.clear();
    if (!LUMARO_TRY(unrank_code(*resolved_, index, budget, code))) return std::unexpected(invalid(kMissing));
    const Enumerated outcome(*this, code);
    LUMARO_CHECK(visitor(outcome, *LUMARO_TRY(mass_of(code, spare))));
  }
  return {};
}

// For atoms the code must hold at least its one position, which is read directly.
json::Value Engine::value_of(std::span<const Index> code) const {
  if (!resolved_)
    return json::Value{{"id", std::get<model::Space::Atoms>(specification_->space).outcomes[code[0]].id}, {"kind", "atom"}};
  std::size_t at = 0;
  return value_at(*resolved_, code, at);
}

// The pointer returned refers to the uniform mass, to an entry of the table by code, or to spare,
// so spare must live as long as the result is used.
core::Result<const Rational*> Engine::mass_of(std::span<const Index> code, Rational& spare) const {
  if (!table_) return &uniform_;
  // Two levels of optional tell three states apart: not tried yet, tried but some row could not be
  // coded, and ready. The middle state keeps the attempt from being repeated for every outcome.
  if (!coded_masses_) {
    // Each row's mass under its outcome's code. A row whose outcome is
    // written otherwise than the walk writes it leaves every outcome to be
    // found by its text.
    std::optional<std::map<std::vector<Index>, Rational, CodeLess>> coded(std::in_place);
    const std::vector<counting::Member>* atoms =
        resolved_ ? nullptr : &std::get<model::Space::Atoms>(specification_->space).outcomes;
    const std::vector<model::Entry>& rows = *specification_->law.entries();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const model::Entry& row = rows[r];
      std::vector<Index> c;
      bool coded_row = false;
      if (atoms == nullptr) {
        coded_row = code_of(*resolved_, row.outcome, c);
      } else if (const std::string* id = atom_id(row.outcome)) {
        for (Index i = 0; i < atoms->size(); ++i)
          if ((*atoms)[i].id == *id) {
            c.push_back(i);
            coded_row = true;
            break;
          }
      }
      if (!coded_row) {
        // A partial table is dropped whole, so either all rows are found by code or all go through
        // their text.
        coded.reset();
        break;
      }
      coded->insert_or_assign(std::move(c), row_masses_[r]);
    }
    coded_masses_ = std::move(coded);
  }
  if (*coded_masses_) {
    const auto found = (*coded_masses_)->find(code);
    if (found != (*coded_masses_)->end()) return &found->second;
  }
  // Reached when there is no table by code or the code is not in it. The lookup by text then
  // decides, and refuses an outcome that has no row.
  spare = LUMARO_TRY(mass(value_of(code)));
  return &spare;
}

// Reads an occurrence bound from an input or from a literal and holds both to the same rules. Zero
// is accepted; negative and fractional numbers are refused.
core::Result<std::uint64_t> Engine::size(const InputValues& values, const counting::SizeRef& bound) {
  Rational number;
  if (const auto* parameter = std::get_if<counting::SizeRef::Parameter>(&bound))
    number = LUMARO_TRY(input(values, parameter->parameterId));
  else
    number = LUMARO_TRY(parse(std::get<counting::SizeRef::Literal>(bound).value));
  if (!number.is_integer() || number.is_negative())
    return std::unexpected(invalid("Occurrence bounds must be nonnegative integers."));
  // The numerator alone is the whole value only because the integer test has already passed.
  const std::optional<std::uint64_t> fits = counting::word(number.gmp_numerator());
  if (!fits) return std::unexpected(invalid("Occurrence bound exceeds its input limit."));
  return *fits;
}

}  // namespace lumaro::probability::engine
