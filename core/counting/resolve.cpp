/*
 * Turns a counting specification and its parameter values into the tree that counting and listing
 * work on. `resolve` validates the record, then walks down from the root: draws and arrangements
 * become primitives, products and tagged unions recurse into their parts, and a constrained node
 * resolves its base before its condition. Sizes go through `size` under a limit the caller picks,
 * and the first failure ends the walk and is returned. The methods of the resolved types follow,
 * converting between JSON members and indices, finding nodes by id and testing outcomes against a
 * condition.
 */
#include "core/counting/resolve.hpp"

#include <string_view>
#include <utility>

#include "core/counting/inputs.hpp"
#include "core/support/result.hpp"

namespace lumaro::counting {
namespace {

constexpr std::uint64_t kMaxPositions = 128;
// Caps the size of an indexed pool and also the bound of an occurrences condition.
constexpr std::uint64_t kMaxPoolSize = 1'000'000;

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

constexpr std::string_view kOutside = "A referenced member is outside this pool.";

// Gives null both for a value that is not an object and for an absent key, so lookups can be
// chained on unchecked JSON. The pointer reaches into `object` and holds only while that value
// stays in place unchanged.
const json::Value* key(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

core::Result<Resolved> draw(const Specification& spec, const Choice::Draw& node, const json::Value& values) {
  Resolved out;
  out.kind = Resolved::Kind::Primitive;
  out.id = node.id;
  Primitive& p = out.primitive;
  p.k = LUMARO_TRY(size(node.length, values, kMaxPositions));
  // Labels can be compared only now, since the length may come from a parameter: three labels on a
  // draw whose parameter resolves to 4 are refused here.
  if (node.slotLabels && node.slotLabels->size() != p.k)
    return refuse("invalid_counting", "The role labels must match the draw length.");
  const Pool* pool = nullptr;
  // The first pool with the wanted id wins.
  for (const Pool& candidate : spec.pools)
    if (candidate.id() == node.poolId) {
      pool = &candidate;
      break;
    }
  if (pool == nullptr) return refuse("invalid_counting", "Choose a pool, order and repetition rule.");
  if (const auto* named = std::get_if<Pool::Named>(pool)) {
    p.members.reserve(named->members.size());
    for (const Member& member : named->members) {
      // Built in place: a list of pairs would be made and taken apart again.
      json::Value reference(json::Value::value_t::object);
      auto& fields = reference.get_ref<json::Value::object_t&>();
      // "memberId" sorts before "poolId", so adding them in this order at the end makes both hints
      // right.
      fields.emplace_hint(fields.end(), "memberId", member.id);
      fields.emplace_hint(fields.end(), "poolId", node.poolId);
      p.members.push_back(std::move(reference));
    }
    p.n = named->members.size();
  } else {
    // Setting `pool` is what marks the primitive as indexed. `index` and `member` branch on it and
    // then never look at `members`, which stays empty.
    p.pool = node.poolId;
    p.n = LUMARO_TRY(size(std::get<Pool::Indexed>(*pool).size, values, kMaxPoolSize));
  }
  // Any text other than "ordered" or "allowed" reads as unordered or forbidden, so these two lines
  // rely on validation having checked the words.
  p.ordered = node.order == "ordered";
  p.repetition = node.repetition == "allowed";
  return out;
}

core::Result<Resolved> arrangement(const Choice::MultisetArrangement& node, const json::Value& values) {
  Resolved out;
  out.kind = Resolved::Kind::Primitive;
  out.id = node.id;
  Primitive& p = out.primitive;
  std::vector<std::uint64_t> multiplicities;
  multiplicities.reserve(node.types.size());
  std::uint64_t total = 0;
  for (const Inventory& type : node.types) {
    // Each multiplicity is held to 128 before it is added, which keeps the running sum far from
    // overflow. The sum needs its own check below: 100 and 50 pass singly, but their total of 150
    // is refused.
    multiplicities.push_back(LUMARO_TRY(size(type.multiplicity, values, kMaxPositions)));
    total += multiplicities.back();
  }
  if (total > kMaxPositions) return refuse("input_limit", "An arrangement supports at most 128 positions.");
  p.members.reserve(node.types.size());
  for (const Inventory& type : node.types) {
    json::Value reference(json::Value::value_t::object);
    reference.get_ref<json::Value::object_t&>().emplace("typeId", type.id);
    p.members.push_back(std::move(reference));
  }
  p.multiplicities = std::move(multiplicities);
  // For an arrangement n counts types and k counts positions: multiplicities 2 and 1 give n = 2
  // and k = 3.
  p.n = node.types.size();
  p.k = total;
  p.ordered = true;
  p.repetition = true;
  return out;
}

}  // namespace

// Reads the number from the literal text or from the parameter's cell in `values`, then applies
// `limit` to either. Under a limit of 128, "128" is returned and "129" is refused with
// "input_limit".
core::Result<std::uint64_t> size(const SizeRef& ref, const json::Value& values, std::uint64_t limit) {
  BigUint number;
  if (const auto* literal = std::get_if<SizeRef::Literal>(&ref)) {
    number = LUMARO_TRY(integer(literal->value));
  } else {
    const json::Value* cell = key(values, std::get<SizeRef::Parameter>(ref).parameterId);
    if (cell == nullptr) return refuse("missing_input", "A parameter is unset.");
    const json::Value* status = key(*cell, "status");
    // Only a cell with status "exact" supplies a number, and it must be a string. Other cells end
    // in a refusal, whatever value they carry.
    if (status != nullptr && status->is_string() && status->get_ref<const std::string&>() == "exact") {
      const json::Value* value = key(*cell, "value");
      if (value == nullptr || !value->is_string()) return refuse("invalid_counting", "Use an exact parameter value.");
      number = LUMARO_TRY(integer(value->get_ref<const std::string&>()));
    } else {
      // A cell waiting for input is told apart from one holding an unusable result, so the caller
      // gets a different code for each. The cell's own diagnostic message, when it is text,
      // replaces the general one.
      const bool missing =
          status != nullptr && status->is_string() && status->get_ref<const std::string&>() == "missingInput";
      const std::string_view code = missing ? "missing_input" : "incompatible_input";
      const json::Value* diagnostic = key(*cell, "diagnostic");
      const json::Value* message = diagnostic != nullptr ? key(*diagnostic, "message") : nullptr;
      if (message != nullptr && message->is_string()) return refuse(code, message->get_ref<const std::string&>());
      return refuse(code, "This parameter requires an exact nonnegative integer.");
    }
  }
  // A number too large for a machine word is refused just like one over the limit, so callers can
  // do word arithmetic on the result.
  const auto fits = word(number);
  if (!fits || *fits > limit)
    return refuse("input_limit", "This field supports at most " + std::to_string(limit) + ".");
  return *fits;
}

core::Result<Resolved> resolve(const Specification& spec, const json::Value& values) {
  // Must come first: `resolve_choice` and its helpers take facts such as the order and repetition
  // words as already checked.
  LUMARO_CHECK(spec.validate());
  return resolve_choice(spec, spec.root, values);
}

core::Result<Resolved> resolve_choice(const Specification& spec, const Choice& choice, const json::Value& values) {
  if (const auto* node = std::get_if<Choice::Draw>(&choice)) return draw(spec, *node, values);
  if (const auto* node = std::get_if<Choice::MultisetArrangement>(&choice)) return arrangement(*node, values);
  Resolved out;
  out.id = choice.id();
  // Stays null for a constrained node, which is the one kind left once draws, arrangements,
  // products and unions are handled; the `std::get` further down depends on that.
  const std::vector<Part>* parts = nullptr;
  if (const auto* node = std::get_if<Choice::Product>(&choice)) {
    out.kind = Resolved::Kind::Product;
    parts = &node->parts;
  } else if (const auto* node = std::get_if<Choice::TaggedUnion>(&choice)) {
    out.kind = Resolved::Kind::TaggedUnion;
    parts = &node->alternatives;
  }
  if (parts != nullptr) {
    out.children.reserve(parts->size());
    for (const Part& part : *parts)
      out.children.push_back(ResolvedChild{part.id, LUMARO_TRY(resolve_choice(spec, part.choice, values))});
    return out;
  }
  const auto& constrained = std::get<Choice::Constrained>(choice);
  out.kind = Resolved::Kind::Constrained;
  Resolved base = LUMARO_TRY(resolve_choice(spec, *constrained.base, values));
  // A condition tests a sequence of member indices, which only a primitive has. Refusing other
  // bases, including another constrained node, lets later code read `base->primitive` without
  // looking at the kind.
  if (base.kind != Resolved::Kind::Primitive)
    return refuse("invalid_counting", "Conditions apply to a draw or multiset arrangement.");
  // Runs before `base` is moved away on the next line, because member references are looked up in
  // its primitive.
  out.predicate = LUMARO_TRY(resolve_predicate(constrained.predicate, base.primitive, values));
  out.base = std::make_unique<Resolved>(std::move(base));
  return out;
}

core::Result<ResolvedPredicate> resolve_predicate(const Predicate& condition, const Primitive& primitive,
                                                  const json::Value& values) {
  ResolvedPredicate out;
  if (const auto* occurrences = std::get_if<Predicate::Occurrences>(&condition)) {
    out.kind = ResolvedPredicate::Kind::Occurrences;
    out.member = LUMARO_TRY(primitive.index(occurrences->member));
    out.comparison = occurrences->comparison;
    // The bound is not compared with the number of positions. "At least 200" on a draw of 3
    // resolves normally and then holds for no outcome.
    out.bound = LUMARO_TRY(size(occurrences->bound, values, kMaxPoolSize));
    return out;
  }
  if (const auto* position = std::get_if<Predicate::PositionIs>(&condition)) {
    out.kind = ResolvedPredicate::Kind::PositionIs;
    out.member = LUMARO_TRY(primitive.index(position->member));
    // Positions count from zero. One at or past the end of an outcome makes `test` answer false,
    // not fail.
    out.position = position->position;
    return out;
  }
  const std::vector<Predicate>* terms = nullptr;
  if (const auto* all = std::get_if<Predicate::All>(&condition)) {
    out.kind = ResolvedPredicate::Kind::All;
    terms = &all->terms;
  } else if (const auto* any = std::get_if<Predicate::Any>(&condition)) {
    out.kind = ResolvedPredicate::Kind::Any;
    terms = &any->terms;
  }
  if (terms != nullptr) {
    out.terms.reserve(terms->size());
    for (const Predicate& term : *terms) out.terms.push_back(LUMARO_TRY(resolve_predicate(term, primitive, values)));
    return out;
  }
  // The negated condition is stored as the single entry of `terms`, where `test` reads it with
  // `front()`.
  out.kind = ResolvedPredicate::Kind::Not;
  out.terms.push_back(LUMARO_TRY(resolve_predicate(*std::get<Predicate::Not>(condition).term, primitive, values)));
  return out;
}

// Accepts a reference only in the form `member` produces, so an index survives a trip through JSON
// and back. Named members and arrangement types are searched in order; an indexed pool's reference
// is parsed instead.
core::Result<Index> Primitive::index(const json::Value& reference) const {
  if (!pool) {
    for (std::size_t i = 0; i < members.size(); ++i)
      if (json::equal(members[i], reference)) {
        if (i >= n) break;
        return i;
      }
    return refuse("invalid_counting", kOutside);
  }
  const json::Value* pool_id = key(reference, "poolId");
  // Exactly two keys are allowed, so together with the "index" lookup below nothing extra can ride
  // along in the reference.
  if (!reference.is_object() || reference.size() != 2 || pool_id == nullptr || !pool_id->is_string() ||
      pool_id->get_ref<const std::string&>() != *pool)
    return refuse("invalid_counting", "A member belongs to another pool.");
  const json::Value* text = key(reference, "index");
  if (text != nullptr && text->is_string()) {
    const auto& digits = text->get_ref<const std::string&>();
    // Gives each index one spelling: "0" and "7" pass, "07" does not.
    if (digits.size() >= 2 && digits.front() == '0')
      return refuse("invalid_counting", "Use the canonical member index without leading zeroes.");
  }
  if (text == nullptr || !text->is_string()) return refuse("invalid_counting", "Use an exact member index.");
  const BigUint number = LUMARO_TRY(integer(text->get_ref<const std::string&>()));
  const auto i = word(number);
  if (!i || *i >= n) return refuse("invalid_counting", kOutside);
  return *i;
}

// Does not check `i`; the caller must keep it below n.
json::Value Primitive::member(Index i) const {
  if (pool) {
    // Built in place: this runs for every position of every listed outcome.
    json::Value out(json::Value::value_t::object);
    auto& fields = out.get_ref<json::Value::object_t&>();
    fields.emplace_hint(fields.end(), "index", std::to_string(i));
    fields.emplace_hint(fields.end(), "poolId", *pool);
    return out;
  }
  return members[i];
}

const Resolved* Resolved::find(std::string_view wanted) const {
  if (id == wanted) return this;
  // A constrained node has no `children`; its subtree hangs from `base`.
  if (kind == Kind::Constrained) return base->find(wanted);
  for (const ResolvedChild& child : children)
    if (const Resolved* found = child.node.find(wanted)) return found;
  return nullptr;
}

core::Result<bool> ResolvedPredicate::test(std::span<const Index> outcome, algebra::Budget& budget) const {
  // Charged before any work, so a spent budget stops the test at this node.
  LUMARO_CHECK(budget.integer_visit(1));
  switch (kind) {
    case Kind::Occurrences: {
      std::uint64_t c = 0;
      for (const Index i : outcome) c += i == member ? 1 : 0;
      if (comparison == std::string_view("eq")) return c == bound;
      if (comparison == std::string_view("ge")) return c >= bound;
      // "le" has no comparison of its own and is what remains after "eq" and "ge".
      return c <= bound;
    }
    case Kind::PositionIs: return position < outcome.size() && outcome[position] == member;
    case Kind::All:
    case Kind::Any: {
      bool all = true;
      bool any = false;
      // There is no early exit, so the charge depends on the condition tree and not on the
      // outcome. With no terms, `All` holds and `Any` does not.
      for (const ResolvedPredicate& term : terms) {
        const bool holds = LUMARO_TRY(term.test(outcome, budget));
        all = all && holds;
        any = any || holds;
      }
      return kind == Kind::All ? all : any;
    }
    case Kind::Not: return !LUMARO_TRY(terms.front().test(outcome, budget));
  }
  return false;
}

}  // namespace lumaro::counting
