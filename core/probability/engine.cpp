// Building an engine, and the outcome space it enumerates.
#include "core/probability/engine.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/counting/counts.hpp"
#include "core/counting/traversal.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::engine {
namespace {

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

constexpr std::string_view kCoverage = "Complete the table with exactly one row for every outcome.";
constexpr std::string_view kOutside = "This outcome is outside the captured space.";
constexpr std::string_view kMissing = "Missing canonical outcome.";
constexpr std::size_t kMaxRows = 256;

// One examined outcome: three integer operations (with the checkpoint they
// include), then one candidate under the shared limit.
core::Result<void> examine(algebra::Budget& budget, std::string_view limit_message) {
  LUMARO_CHECK(budget.integer_visit(3));
  if (budget.candidates >= kCandidateLimit) return refuse("computation_limit", limit_message);
  ++budget.candidates;
  return {};
}

}  // namespace

core::Result<Engine> Engine::new_(const model::Specification& specification, const InputValues& values,
                                  algebra::Budget& budget) {
  LUMARO_CHECK(specification.validate());
  return of_valid(specification, values, budget);
}

core::Result<Engine> Engine::of_valid(const model::Specification& specification, const InputValues& values,
                                      algebra::Budget& budget) {
  Engine engine(specification, values);

  if (const auto* counted = std::get_if<model::Space::Counting>(&specification.space)) {
    engine.resolved_ = LUMARO_TRY(counting::resolve(counted->specification, values));
    engine.cardinality_ = LUMARO_TRY(counting::exact_count(*engine.resolved_, counting::counting_ceiling(), budget));
  } else {
    engine.cardinality_ = counting::big(std::get<model::Space::Atoms>(specification.space).outcomes.size());
  }
  if (engine.cardinality_ >= counting::counting_ceiling())
    return refuse("computation_limit", "Space cardinality exceeds 256 bits.");
  if (engine.cardinality_ == 0)
    return refuse("empty_sample_space", "An empty space has no normalized probability law.");

  if (const std::vector<model::Entry>* rows = specification.law.entries()) {
    LUMARO_CHECK(engine.coverage(*rows, budget));
    std::map<std::string, Rational, std::less<>> raw;
    Rational total;
    std::optional<MathError> missing;
    for (const model::Entry& row : *rows) {
      auto number = input(values, row.inputId);
      if (!number) {
        if (number.error().code != "missing_input") return std::unexpected(std::move(number).error());
        missing = std::move(number).error();
        continue;
      }
      if (number->is_negative()) return refuse("negative_weight", "Probabilities and weights must be nonnegative.");
      total = LUMARO_TRY(total.add(*number));
      raw.insert_or_assign(key(row.outcome), std::move(*number));
    }
    if (missing) return std::unexpected(std::move(*missing));
    if (total.is_zero()) return refuse("zero_total_weight", "At least one outcome needs positive mass.");
    if (std::holds_alternative<model::Law::Probabilities>(specification.law) && !total.is_one())
      return refuse("probabilities_not_normalized",
                    "The exact sum is " + total.display() + "; individual probabilities must sum to 1.");
    for (auto& [text, number] : raw) number = LUMARO_TRY(number.div(total));
    engine.masses_ = std::move(raw);
    engine.normalization_ = std::move(total);
  } else {
    engine.uniform_ = LUMARO_TRY(Rational::make("1", counting::decimal(engine.cardinality_)));
  }

  for (const model::Event& event : specification.events) LUMARO_CHECK(engine.validate_event(event.expression, budget));
  return engine;
}

core::Result<void> Engine::coverage(const std::vector<model::Entry>& rows, algebra::Budget& budget) const {
  if (rows.size() > kMaxRows || counting::big(rows.size()) != cardinality_)
    return refuse("law_coverage_mismatch", kCoverage);
  for (const model::Entry& row : rows) LUMARO_CHECK(require_member(row.outcome, budget));
  return {};
}

core::Result<void> Engine::require_member(const json::Value& outcome, algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  if (resolved_) {
    if (!LUMARO_TRY(counting::traversal::member(*resolved_, outcome, budget)))
      return refuse("outcome_outside_space", kOutside);
    return {};
  }
  if (outcome.is_object() && outcome.size() == 2) {
    const auto kind = outcome.find("kind");
    const auto id = outcome.find("id");
    if (kind != outcome.end() && id != outcome.end() && *kind == "atom" && id->is_string()) {
      for (const counting::Member& atom : std::get<model::Space::Atoms>(specification_->space).outcomes)
        if (atom.id == id->get_ref<const std::string&>()) return {};
    }
  }
  return refuse("outcome_outside_space", kOutside);
}

core::Result<std::optional<json::Value>> Engine::row(const BigUint& index, algebra::Budget& budget) const {
  if (resolved_) return counting::traversal::unrank(*resolved_, index, budget);
  const auto& atoms = std::get<model::Space::Atoms>(specification_->space).outcomes;
  const std::optional<std::uint64_t> i = counting::word(index);
  if (!i || *i >= atoms.size()) return std::optional<json::Value>();
  return std::optional<json::Value>(json::Value{{"id", atoms[*i].id}, {"kind", "atom"}});
}

core::Result<Rational> Engine::mass(const json::Value& outcome) const {
  if (!masses_) return uniform_;
  const auto found = masses_->find(key(outcome));
  if (found == masses_->end()) return refuse("law_coverage_mismatch", "This outcome has no probability row.");
  return found->second;
}

core::Result<void> Engine::each(algebra::Budget& budget, const Visitor& visitor) const {
  if (resolved_ && resolved_->kind == counting::Resolved::Kind::Constrained) {
    if (!resolved_->base || resolved_->base->kind != counting::Resolved::Kind::Primitive)
      return std::unexpected(invalid("Unsupported filtered shape."));
    const counting::Primitive& base = resolved_->base->primitive;
    const BigUint count = LUMARO_TRY(counting::primitive_count(base, {}, counting::counting_ceiling(), budget));
    for (BigUint rank = 0; rank < count; ++rank) {
      LUMARO_CHECK(examine(budget, "The predicate scan reached 100,000 candidates."));
      const auto positions = LUMARO_TRY(counting::traversal::unrank_primitive(base, rank, budget));
      if (!positions) return std::unexpected(invalid(kMissing));
      if (!LUMARO_TRY(resolved_->predicate.test(*positions, budget))) continue;
      const json::Value outcome = counting::traversal::encode(base, *positions);
      LUMARO_CHECK(visitor(outcome, LUMARO_TRY(mass(outcome))));
    }
    return {};
  }
  if (!resolved_) {
    // Atoms are listed in place: no big-number index is needed.
    const auto& atoms = std::get<model::Space::Atoms>(specification_->space).outcomes;
    for (const counting::Member& atom : atoms) {
      LUMARO_CHECK(examine(budget, "This traversal reached 100,000 candidates."));
      const json::Value outcome{{"id", atom.id}, {"kind", "atom"}};
      LUMARO_CHECK(visitor(outcome, LUMARO_TRY(mass(outcome))));
    }
    return {};
  }
  for (BigUint index = 0; index < cardinality_; ++index) {
    LUMARO_CHECK(examine(budget, "This traversal reached 100,000 candidates."));
    const auto outcome = LUMARO_TRY(row(index, budget));
    if (!outcome) return std::unexpected(invalid(kMissing));
    LUMARO_CHECK(visitor(*outcome, LUMARO_TRY(mass(*outcome))));
  }
  return {};
}

core::Result<std::uint64_t> Engine::size(const InputValues& values, const counting::SizeRef& bound) {
  Rational number;
  if (const auto* parameter = std::get_if<counting::SizeRef::Parameter>(&bound))
    number = LUMARO_TRY(input(values, parameter->parameterId));
  else
    number = LUMARO_TRY(parse(std::get<counting::SizeRef::Literal>(bound).value));
  if (!number.is_integer() || number.is_negative())
    return std::unexpected(invalid("Occurrence bounds must be nonnegative integers."));
  const std::optional<std::uint64_t> fits = counting::word(number.gmp_numerator());
  if (!fits) return std::unexpected(invalid("Occurrence bound exceeds its input limit."));
  return *fits;
}

}  // namespace lumaro::probability::engine
