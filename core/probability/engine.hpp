// The probability engine: a validated model and its input values turned into
// an exact, enumerable finite space.
//
// `Engine::new_` validates the model, resolves its space (the atoms, or the
// counting construction resolved and counted exactly below 2^256), checks a
// table law against the space and normalises it. Afterwards every outcome has
// an exact mass, and the outcomes are enumerated one at a time in canonical
// order (atoms in the author's order, counting outcomes by rank, a filtered
// counting space by the rank of its base draw); the space is never
// materialised. Events, variables and counting conditions are checked against
// the resolved space and evaluated on single outcomes (events.cpp).
//
// An engine borrows the model and the input values and must not outlive
// them; it is used by one thread at a time (a walk keeps its lookups in it). It keeps no budget: every operation takes the calculation's budget,
// whose counters add up over everything one calculation does. At most
// 100,000 outcomes are examined per calculation (the candidate counter,
// shared with the counting engine's scans) and 1,000,000 integer operations
// are counted (3 per enumerated outcome, 1 per membership test and per
// evaluation step, plus what the counting engine charges).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/counting/inputs.hpp"
#include "core/counting/resolve.hpp"
#include "core/numbers/rational.hpp"
#include "core/probability/inputs.hpp"
#include "core/probability/model.hpp"

namespace lumaro::probability::engine {

using counting::BigUint;

// The most outcomes all the enumerations of one calculation examine.
inline constexpr std::uint64_t kCandidateLimit = 100'000;

using counting::Index;

// Called once per outcome with its exact mass; a failure stops the walk.
using Visitor = std::function<core::Result<void>(const json::Value& outcome, const Rational& mass)>;

class Engine;

// One outcome of a walk of the space, as the walk makes it: its code, and its
// JSON value only once something asks for it. The code of an atom is its
// position in the author's order; that of a counting outcome is its member
// indices part by part in pre-order, each tagged union's outcome preceded by
// the position of its alternative. Valid only during the visitor's call.
class Enumerated {
 public:
  Enumerated(const Engine& engine, std::span<const Index> code) : engine_(&engine), code_(code) {}
  std::span<const Index> code() const { return code_; }
  // The outcome's JSON value, as `each` would give it.
  const json::Value& value() const;
  // The same value moved out to its caller; asked again, it is made anew.
  json::Value take_value() const;

 private:
  const Engine* engine_;
  std::span<const Index> code_;
  mutable std::optional<json::Value> value_;
};

using OutcomeVisitor = std::function<core::Result<void>(const Enumerated& outcome, const Rational& mass)>;

// The length of an outcome's compact JSON text told from its code, without
// writing it. The texts of members and identities are measured once each.
// Borrows the engine, which must stay where it is while this is used.
class OutcomeTexts {
 public:
  explicit OutcomeTexts(const Engine& engine) : engine_(&engine) {}
  std::size_t size(std::span<const Index> code);

 private:
  std::size_t node(const counting::Resolved& at, std::span<const Index> code, std::size_t& position);
  std::size_t member(const counting::Primitive& primitive, Index i);
  const Engine* engine_;
  std::map<const counting::Primitive*, std::vector<std::size_t>> members_;
};

class Engine {
 public:
  static core::Result<Engine> new_(const model::Specification& specification, const InputValues& values,
                                   algebra::Budget& budget);
  // The same for a model its caller has just validated: the validation, which
  // writes the whole model out to measure it, is not done a second time.
  static core::Result<Engine> of_valid(const model::Specification& specification, const InputValues& values,
                                       algebra::Budget& budget);

  Engine(Engine&&) noexcept = default;
  Engine& operator=(Engine&&) noexcept = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() = default;

  const model::Specification& specification() const { return *specification_; }
  const InputValues& values() const { return *values_; }
  // The resolved construction of a counting space; none for atoms.
  const counting::Resolved* resolved() const { return resolved_ ? &*resolved_ : nullptr; }
  const BigUint& cardinality() const { return cardinality_; }
  // 1 for a uniform law; the exact sum of the raw table values otherwise.
  const Rational& normalization() const { return normalization_; }

  // ---- the space (engine.cpp) ----
  // Every outcome in canonical order with its mass.
  core::Result<void> each(algebra::Budget& budget, const Visitor& visitor) const;
  // The same walk, with the same charges and masses, each outcome by its code.
  core::Result<void> each_outcome(algebra::Budget& budget, const OutcomeVisitor& visitor) const;
  // The JSON value of an outcome's code.
  json::Value value_of(std::span<const Index> code) const;
  // The outcome at an index of the canonical order; none past the end.
  core::Result<std::optional<json::Value>> row(const BigUint& index, algebra::Budget& budget) const;
  // The normalised mass of an outcome (membership is not tested).
  core::Result<Rational> mass(const json::Value& outcome) const;
  // Exactly one row for every outcome of the space, at most 256.
  core::Result<void> coverage(const std::vector<model::Entry>& rows, algebra::Budget& budget) const;
  // Whether the value is an outcome of the space.
  core::Result<void> require_member(const json::Value& outcome, algebra::Budget& budget) const;
  // An occurrence bound as a machine count.
  static core::Result<std::uint64_t> size(const InputValues& values, const counting::SizeRef& bound);

  // ---- events, variables and conditions (events.cpp) ----
  core::Result<void> validate_event(const model::EventExpr& expression, algebra::Budget& budget) const;
  core::Result<void> validate_variable(const model::VariableExpr& definition, algebra::Budget& budget) const;
  core::Result<void> validate_predicate(const counting::Predicate& condition, const counting::Primitive& primitive,
                                        algebra::Budget& budget) const;
  // The primitive draw or arrangement of the resolved construction at a path.
  core::Result<const counting::Primitive*> primitive_at(const model::Path& path) const;
  core::Result<bool> event(const model::EventExpr& expression, const json::Value& outcome,
                           algebra::Budget& budget) const;
  // The exact probability of an event; empty, whole, outcomes, ref and not
  // (over those) without enumerating the space.
  core::Result<Rational> event_mass(const model::EventExpr& expression, algebra::Budget& budget) const;
  core::Result<Rational> variable(const model::VariableExpr& definition, const json::Value& outcome,
                                  algebra::Budget& budget) const;
  // The same on an enumerated outcome: the same answers, failures and
  // charges, read from its code wherever the code tells them.
  core::Result<bool> event(const model::EventExpr& expression, const Enumerated& outcome,
                           algebra::Budget& budget) const;
  core::Result<Rational> variable(const model::VariableExpr& definition, const Enumerated& outcome,
                                  algebra::Budget& budget) const;
  // A counting condition on the value a path reached in an outcome.
  core::Result<bool> predicate(const counting::Predicate& condition, const json::Value& value,
                               algebra::Budget& budget) const;
  // The component of an outcome a path addresses; null when the outcome took
  // another alternative on the way.
  static core::Result<const json::Value*> path_outcome(const model::Specification& specification,
                                                       const model::Path& path, const json::Value& outcome);
  core::Result<const model::Event*> named_event(std::string_view id) const;
  core::Result<const model::Variable*> named_variable(std::string_view id) const;

 private:
  Engine(const model::Specification& specification, const InputValues& values)
      : specification_(&specification), values_(&values) {}

  // Where a path leads in an outcome's code: the node and the position of its
  // code. None when the outcome took another alternative on the way.
  struct Located {
    const counting::Resolved* node;
    std::size_t at;
  };
  core::Result<std::optional<Located>> locate(const model::Path& path, std::span<const Index> code) const;
  // One evaluation of an event for both forms of an outcome; the leaves that
  // read the outcome (listed keys, a primitive's condition, a tag) by form.
  template <class Outcome>
  core::Result<bool> event_on(const model::EventExpr& expression, const Outcome& outcome,
                              algebra::Budget& budget) const;
  core::Result<bool> leaf(const model::EventExpr& expression, const json::Value& outcome,
                          algebra::Budget& budget) const;
  core::Result<bool> leaf(const model::EventExpr& expression, const Enumerated& outcome,
                          algebra::Budget& budget) const;
  core::Result<bool> predicate(const counting::Predicate& condition, const Located& value,
                               std::span<const Index> code, algebra::Budget& budget) const;
  // The outcome's mass where the engine keeps it, or made in `spare` (an
  // outcome the law's rows name otherwise than the walk writes it).
  core::Result<const Rational*> mass_of(std::span<const Index> code, Rational& spare) const;
  // The lookups an evaluation on an enumerated outcome repeats for every
  // outcome, made once a walk while one runs.
  Index member_of(const counting::Primitive& primitive, const json::Value& reference) const;
  core::Result<std::uint64_t> bound_of(const counting::SizeRef& bound) const;
  core::Result<Rational> threshold_of(const model::ScalarRef& value) const;
  core::Result<void> path_checked(const model::Path& path) const;
  bool matches(const json::Value& candidate, const Enumerated& outcome) const;
  // What a member sum of the model gives each member of its primitive: the
  // input of its first value row, or nothing when no row names it.
  using MemberInputs = std::vector<std::optional<core::Result<Rational>>>;
  const MemberInputs* member_inputs(const model::VariableExpr& definition, const counting::Primitive& primitive) const;

  const model::Specification* specification_;
  const InputValues* values_;
  std::optional<counting::Resolved> resolved_;
  BigUint cardinality_;
  // Whether the law is a table; then each row's normalised mass, in the
  // rows' order, and the same by outcome key, made when first asked for.
  bool table_ = false;
  std::vector<Rational> row_masses_;
  mutable std::optional<std::map<std::string, Rational, std::less<>>> masses_;
  Rational normalization_ = Rational::one();
  Rational uniform_;  // 1/cardinality, for a uniform law
  // Table laws: normalised mass by outcome code, made on the first walk; none
  // when a row's outcome is not written as the walk writes outcomes.
  struct CodeLess {
    using is_transparent = void;
    bool operator()(std::span<const Index> a, std::span<const Index> b) const {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
  };
  mutable std::optional<std::optional<std::map<std::vector<Index>, Rational, CodeLess>>> coded_masses_;
  // By the position of the model's variable.
  mutable std::vector<std::optional<MemberInputs>> member_inputs_;
  // What the evaluations of the running walk have looked up, by the address
  // of the model or request node it came from: every node a walk evaluates
  // outlives the walk, so no address stands for two nodes. Engaged only while
  // a walk runs, and emptied when the outermost walk begins and ends.
  struct WalkMemo {
    std::unordered_map<const void*, Index> members;
    std::unordered_map<const void*, core::Result<std::uint64_t>> bounds;
    std::unordered_map<const void*, core::Result<Rational>> thresholds;
    std::unordered_set<const void*> paths;
  };
  mutable std::optional<WalkMemo> memo_;
  mutable int walks_ = 0;
  // The model's variables whose member and input checks have passed: a
  // variable met again (through an event that refers to it) is charged again
  // and its table's rows found in the space again, but those checks, which
  // charge nothing and depend only on the model and the inputs, are not made
  // again.
  mutable std::vector<const model::VariableExpr*> checked_variables_;
};

// The identity an atom's outcome value ({"id": …, "kind": "atom"}) names;
// none for any other value. Read in place, without building a value to
// compare with.
const std::string* atom_id(const json::Value& outcome);

// Exact comparison by one of the words "eq", "ne", "lt", "le", "gt", "ge".
core::Result<bool> compare(const Rational& value, const Rational& threshold, std::string_view comparison);

}  // namespace lumaro::probability::engine
