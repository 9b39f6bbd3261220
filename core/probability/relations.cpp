// "probability_relation" and "check_probability_claim": how two events cut the
// conditioning event into four regions, and the exact judgement of a
// learner's claim about the model.
//
// The relation walks the space once: every derived figure (the two
// probabilities, their union, intersection and product, the two conditional
// probabilities) comes from the four region masses. A walk stopped by the
// budget answers the masses found so far, unconditioned, instead of failing.
// A claim runs the one operation that answers it on a copy of the claim and
// compares exactly; equality has no tolerance.
#include <array>
#include <optional>
#include <string>

#include "core/probability/operations.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::operations {
namespace {

std::unexpected<MathError> refuse_claim(std::string_view message) { return std::unexpected(invalid(message)); }

// Returns a pointer into the object itself, so it stays usable only while that object lives
// unchanged. A value that is not an object gives null just as an absent name does, which lets a
// caller look inside a value that may be missing.
const json::Value* claim_member(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

json::Value diagnostic_of(const MathError& error) {
  return json::Value{{"code", std::string(error.code)}, {"message", error.message}};
}

}  // namespace

// The caller passes the mass of the conditioning event, which must not be zero because the region
// masses are divided by it at the end.
core::Result<json::Value> relation(const engine::Engine& engine, const model::EventExpr& given,
                                   const Rational& given_mass, const json::Value& request, algebra::Budget& budget) {
  const model::EventExpr left = LUMARO_TRY(event_arg(engine, request, "left"));
  const model::EventExpr right = LUMARO_TRY(event_arg(engine, request, "right"));
  // Both events are validated before the walk, so an invalid one fails the whole call instead of
  // surfacing as a partial answer.
  LUMARO_CHECK(engine.validate_event(left, budget));
  LUMARO_CHECK(engine.validate_event(right, budget));

  std::array<Rational, 4> regions;
  Rational examined;
  std::uint64_t scanned = 0;
  std::optional<json::Value> witness;
  auto walked = engine.each_outcome(budget, [&](const engine::Enumerated& outcome, const Rational& mass) -> core::Result<void> {
    // The count and the examined mass grow before the condition is tested, so they also cover
    // outcomes outside the conditioning event.
    ++scanned;
    examined = LUMARO_TRY(examined.add(mass));
    if (!LUMARO_TRY(engine.event(given, outcome, budget))) return {};
    const bool in_left = LUMARO_TRY(engine.event(left, outcome, budget));
    const bool in_right = LUMARO_TRY(engine.event(right, outcome, budget));
    // Region 0 holds both events, 1 left only, 2 right only and 3 neither. The sums below and the
    // order of the listed regions rely on this numbering.
    const std::size_t index = in_left ? (in_right ? 0 : 1) : (in_right ? 2 : 3);
    // Mass is added only once the condition and both events have been evaluated, so after a
    // stopped walk each region is still a lower bound.
    regions[index] = LUMARO_TRY(regions[index].add(mass));
    if (index == 0 && !witness) witness = outcome.value();
    return {};
  });
  // The error becomes a successful partial answer with the diagnostic inside, and a claim built on
  // it recognises this by the status.
  if (!walked) {
    json::Value bounds = json::Value::array();
    for (const Rational& region : regions) bounds.push_back(region.json_value());
    return json::Value{{"diagnostic", diagnostic_of(walked.error())},
                       {"examinedMass", examined.json_value()},
                       {"kind", "relation"},
                       {"regionLowerBounds", std::move(bounds)},
                       {"scanned", scanned},
                       {"status", "partial"}};
  }
  // Example with a fair die and no restriction, left being even and right above 3: the regions are
  // 1/3, 1/6, 1/6 and 1/3, so both probabilities are 1/2, the union is 2/3 and the product 1/4. As
  // 1/3 differs from 1/4, the events are not independent.
  for (Rational& region : regions) region = LUMARO_TRY(region.div(given_mass));
  const Rational p_left = LUMARO_TRY(regions[0].add(regions[1]));
  const Rational p_right = LUMARO_TRY(regions[0].add(regions[2]));
  const Rational p_union = LUMARO_TRY(p_left.add(regions[2]));
  const Rational product = LUMARO_TRY(p_left.mul(p_right));
  // Conditioning on an event of probability zero is undefined, so the answer is null rather than a
  // failed division.
  const json::Value left_given_right =
      p_right.is_zero() ? json::Value() : LUMARO_TRY(regions[0].div(p_right)).json_value();
  const json::Value right_given_left =
      p_left.is_zero() ? json::Value() : LUMARO_TRY(regions[0].div(p_left)).json_value();
  json::Value listed = json::Value::array();
  for (const Rational& region : regions) listed.push_back(region.json_value());
  // Disjointness rests on whether the walk met an outcome in both events, not on the
  // intersection's mass. An event of probability zero counts as independent, since intersection
  // and product are then both zero.
  return json::Value{{"disjoint", !witness.has_value()},
                     {"independent", regions[0] == product},
                     {"intersection", regions[0].json_value()},
                     {"kind", "relation"},
                     {"left", p_left.json_value()},
                     {"leftGivenRight", left_given_right},
                     {"overlapWitness", witness ? std::move(*witness) : json::Value()},
                     {"product", product.json_value()},
                     {"regions", std::move(listed)},
                     {"right", p_right.json_value()},
                     {"rightGivenLeft", right_given_left},
                     {"status", "exact"},
                     {"union", p_union.json_value()}};
}

core::Result<json::Value> claim(const engine::Engine& engine, const json::Value& request, algebra::Budget& budget) {
  // Static, so that the reference bound below stays valid when the request has no claim.
  static const json::Value kNull;
  const json::Value* found = claim_member(request, "claim");
  const json::Value& claimed = found != nullptr ? *found : kNull;
  const json::Value* kind = claim_member(claimed, "kind");
  // A missing or non-string kind matches none of the four names and ends in the refusal below.
  const std::string text = kind != nullptr && kind->is_string() ? kind->get<std::string>() : std::string();
  std::string_view operation;
  std::string_view compared;
  if (text == "probability") {
    operation = "probability_event";
    compared = "probability";
  } else if (text == "expectation") {
    operation = "probability_distribution";
    compared = "expectation";
  } else if (text == "variance") {
    operation = "probability_distribution";
    compared = "variance";
  } else if (text == "independence") {
    operation = "probability_relation";
    compared = "independent";
  } else {
    return refuse_claim("Choose a probability, independence, expectation or variance claim.");
  }

  json::Value copy = claimed;
  if (text == "independence") {
    // The relation reads its events under "left" and "right", so the claim's identifiers are
    // copied to those names; an absent one is passed as null.
    const json::Value* left = claim_member(claimed, "leftEventId");
    const json::Value* right = claim_member(claimed, "rightEventId");
    copy["left"] = left != nullptr ? *left : json::Value();
    copy["right"] = right != nullptr ? *right : json::Value();
  }
  copy["count"] = 0;
  json::Value calculation = LUMARO_TRY(calculate(engine, operation, copy, budget));

  std::string_view outcome;
  const json::Value* status = claim_member(calculation, "status");
  // Tested before the learner's stated answer is read, so a claim without one is still reported as
  // unavailable when the calculation is not exact.
  if (status == nullptr || !status->is_string() || status->get_ref<const std::string&>() != "exact") {
    outcome = "unavailable";
  } else if (text == "independence") {
    const json::Value* holds = claim_member(claimed, "holds");
    if (holds == nullptr || !holds->is_boolean()) return refuse_claim("State whether independence is claimed.");
    const json::Value* independent = claim_member(calculation, "independent");
    if (independent == nullptr || !independent->is_boolean()) return refuse_claim("No established independence result.");
    // Claiming dependence is judged too: holds false against a computed false is established.
    outcome = holds->get<bool>() == independent->get<bool>() ? "established" : "refuted";
  } else {
    const json::Value* answer = claim_member(calculation, compared);
    Rational computed;
    if (answer == nullptr || !Rational::json_read(*answer, computed)) return refuse_claim("No exact result.");
    const json::Value* value = claim_member(claimed, "value");
    if (value == nullptr || !value->is_string()) return refuse_claim("Supply an exact claim value.");
    const Rational stated = LUMARO_TRY(parse(value->get_ref<const std::string&>()));
    outcome = stated == computed ? "established" : "refuted";
  }
  // The claim is echoed as received, without the members added to the copy. The status is "exact"
  // even for an unavailable outcome, so readers must look at the outcome.
  return json::Value{{"calculation", std::move(calculation)},
                     {"claim", claimed},
                     {"kind", "claim"},
                     {"outcome", outcome},
                     {"status", "exact"}};
}

}  // namespace lumaro::probability::operations
