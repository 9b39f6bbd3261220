// The resolved counting model: a valid specification with its parameter values
// applied, the form on which every count, rank, scan and view works.
//
// Sizes become machine words under their limits (128 positions, 1,000,000
// members of an indexed pool), each draw or multiset arrangement becomes a
// Primitive, member references inside conditions become member indices. After
// resolution nothing refers back to the `Specification` record. A tree is built once
// and then only read; every node owns its children.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/counting/records.hpp"

namespace lumaro::counting {

using Index = std::uint64_t;
using Outcome = std::vector<Index>;

// One draw or multiset arrangement. An arrangement is an ordered primitive
// with repetition whose outcomes use each type exactly its multiplicity times;
// `multiplicities` being present is what tells it from a draw.
struct Primitive {
  // Named pool: {"memberId", "poolId"} per member; arrangement: {"typeId"} per
  // type; indexed pool: empty (members are made on demand from `pool`).
  std::vector<json::Value> members;
  std::optional<std::string> pool;
  std::optional<std::vector<std::uint64_t>> multiplicities;
  std::uint64_t n = 0;
  std::uint64_t k = 0;
  bool ordered = false;
  bool repetition = false;

  bool arrangement() const { return multiplicities.has_value(); }
  // The member index a member reference names.
  core::Result<Index> index(const json::Value& reference) const;
  // The JSON value of member i (i < n).
  json::Value member(Index i) const;
};

// A condition on the outcomes of one primitive.
struct ResolvedPredicate {
  enum class Kind : std::uint8_t { Occurrences, PositionIs, All, Any, Not };
  Kind kind = Kind::All;
  std::string comparison;  // occurrences: "eq", "ge" or "le"
  Index member = 0;        // occurrences, positionIs
  std::uint64_t bound = 0;     // occurrences
  std::uint64_t position = 0;  // positionIs
  std::vector<ResolvedPredicate> terms;  // all, any; not holds its one term here

  // Whether the outcome satisfies the condition; one integer operation is
  // charged per condition node tested, and every term is tested.
  core::Result<bool> test(std::span<const Index> outcome, algebra::Budget& budget) const;
};

struct ResolvedChild;

struct Resolved {
  enum class Kind : std::uint8_t { Primitive, Product, TaggedUnion, Constrained };
  Kind kind = Kind::Primitive;
  std::string id;
  Primitive primitive;                  // primitive
  std::vector<ResolvedChild> children;  // product parts, tagged-union alternatives
  std::unique_ptr<Resolved> base;       // constrained: always a primitive node
  ResolvedPredicate predicate;          // constrained

  // The primitive a constrained node filters, or this node's own.
  const Primitive& base_primitive() const { return kind == Kind::Constrained ? base->primitive : primitive; }
  // The first node, in pre-order, whose id is `id`; part ids are not searched.
  const Resolved* find(std::string_view id) const;
};

struct ResolvedChild {
  std::string id;  // the part or alternative id, not its node's
  Resolved node;
};

// Validates the `Specification` record, then resolves its root with the values (a JSON
// object from parameter id to value cell).
core::Result<Resolved> resolve(const Specification& spec, const json::Value& values);
// Resolves one node of an already validated specification.
core::Result<Resolved> resolve_choice(const Specification& spec, const Choice& choice, const json::Value& values);
// Resolves one condition against the primitive it filters.
core::Result<ResolvedPredicate> resolve_predicate(const Predicate& condition, const Primitive& primitive,
                                                  const json::Value& values);
// One size under its limit.
core::Result<std::uint64_t> size(const SizeRef& ref, const json::Value& values, std::uint64_t limit);

}  // namespace lumaro::counting
