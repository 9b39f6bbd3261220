/*
 * Checks a counting specification before use and stops at the first broken rule, returning its
 * error. Specification::validate() covers the header, then parameters, then pools, then descends
 * the construction tree through Walk, which hands conditions to validate_pred and member
 * references to validate_member. One Walk carries the set of seen identities and the running
 * totals, so uniqueness and limits hold across the whole specification rather than per node. Pools
 * are registered before the tree because draws and conditions look them up. Two separate queries
 * report repeated labels, which validation accepts, and render the name as LaTeX text.
 */
#include "core/counting/validate.hpp"

#include <algorithm>

#include "core/counting/inputs.hpp"
#include "core/counting/text_notation.hpp"
#include "core/support/result.hpp"

namespace lumaro::counting {
namespace {

// Counted in bytes, since it is compared with std::string::size(); a label with multi-byte UTF-8
// characters reaches the limit with fewer characters.
constexpr std::size_t kMaxText = 128;
constexpr std::size_t kMaxListed = 16;
// Caps both the construction nodes and the conditions, which are counted separately; kMaxLevel is
// shared in the same way. The messages below spell these limits out as words and numbers, so a
// changed limit needs its text changed too.
constexpr std::size_t kMaxNodes = 32;
constexpr std::size_t kMaxLevel = 4;
constexpr std::size_t kMaxNamed = 128;
constexpr std::size_t kMaxSlotLabels = 128;

// The returned std::unexpected converts to a core::Result of any value type, so the same helper
// serves each check here.
std::unexpected<MathError> refuse(std::string_view message) {
  return std::unexpected(MathError{"invalid_counting", std::string(message)});
}

constexpr std::string_view kHead = "Name the counting space and use at most sixteen pools and parameters.";
constexpr std::string_view kParameterNames = "Use unique parameter names.";
constexpr std::string_view kLabels = "Keep labels within 128 bytes.";
constexpr std::string_view kTree = "Use at most 32 construction nodes and four levels.";
constexpr std::string_view kDraw = "Choose a pool, order and repetition rule.";
constexpr std::string_view kSlots = "Role labels belong to ordered draws.";
constexpr std::string_view kConditionBase = "Conditions apply to a draw or multiset arrangement.";
constexpr std::string_view kNamed = "Keep at most 128 named objects and types.";
constexpr std::string_view kConditions = "Keep conditions within 32 nodes and four levels.";
constexpr std::string_view kComparison = "Choose an occurrence comparison.";
constexpr std::string_view kPositions = "Unordered outcomes have no positions.";
constexpr std::string_view kTerms = "Use two to eight conditions in a conjunction or alternative.";
constexpr std::string_view kMember = "Choose a member belonging to this construction.";

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Accepts 1 to 32 ASCII characters, starting with a letter and continuing with letters, digits or
// underscores. The prefix test is case-sensitive: "PrevTerm2" is refused while "prevTerm2" passes.
bool parameter_name(std::string_view name) {
  if (name.empty() || name.size() > 32 || !ascii_letter(name.front())) return false;
  for (const char c : name)
    if (!ascii_letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return !name.starts_with("PrevTerm");
}

// Returns a pointer into the caller's pools, valid only as long as they are, or null when no id
// matches.
const Pool* find_pool(std::span<const Pool> pools, const std::string& id) {
  for (const Pool& pool : pools)
    if (pool.id() == id) return &pool;
  return nullptr;
}

// The working state of one validation.
struct Walk {
  // Held by reference, so the specification must outlive the walk.
  const Specification& spec;
  SizeCheck check;
  // One namespace for parameters, pools, members, parts, nodes and arrangement types: a part and
  // the choice inside it need different ids.
  std::set<std::string, std::less<>> ids;
  std::size_t nodes = 0;
  std::size_t named = 0;
  // Never reset between constrained nodes, so all conditions in the specification share one
  // allowance of 32, while their nesting level restarts at 1 for each constrained node.
  std::size_t conditions = 0;

  // Calls walk() for each child one level deeper, and walk() calls back here for products and
  // unions. A part itself is not counted as a node, only its choice. An empty list passes.
  core::Result<void> parts(const std::vector<Part>& parts, std::size_t level) {
    for (const Part& part : parts) {
      LUMARO_CHECK(identity(ids, part.id));
      if (part.label.size() > kMaxText) return refuse(kLabels);
      LUMARO_CHECK(walk(part.choice, level + 1));
    }
    return {};
  }

  core::Result<void> walk(const Choice& node, std::size_t level) {
    ++nodes;
    // Tested before descending, which also bounds the recursion. A product of two constrained
    // draws uses 1 + 2 * 2 = 5 nodes and reaches level 3.
    if (level > kMaxLevel || nodes > kMaxNodes) return refuse(kTree);
    LUMARO_CHECK(identity(ids, node.id()));
    if (const auto* draw = std::get_if<Choice::Draw>(&node)) {
      if (find_pool(spec.pools, draw->poolId) == nullptr) return refuse(kDraw);
      if (draw->order != "ordered" && draw->order != "unordered") return refuse(kDraw);
      if (draw->repetition != "forbidden" && draw->repetition != "allowed") return refuse(kDraw);
      LUMARO_CHECK(check(draw->length));
      if (draw->slotLabels) {
        if (draw->order != "ordered" || draw->slotLabels->size() > kMaxSlotLabels) return refuse(kSlots);
        for (const std::string& slot : *draw->slotLabels)
          if (slot.size() > kMaxText) return refuse(kLabels);
      }
      return {};
    }
    if (const auto* arrangement = std::get_if<Choice::MultisetArrangement>(&node)) {
      for (const Inventory& type : arrangement->types) {
        LUMARO_CHECK(identity(ids, type.id));
        if (type.label.size() > kMaxText) return refuse(kLabels);
        LUMARO_CHECK(check(type.multiplicity));
        // Only counted here; validate() compares the total with the limit after the walk.
        ++named;
      }
      return {};
    }
    if (const auto* product = std::get_if<Choice::Product>(&node)) return parts(product->parts, level);
    if (const auto* union_ = std::get_if<Choice::TaggedUnion>(&node)) return parts(union_->alternatives, level);
    // The last remaining kind. A new kind of choice needs its own branch above, because std::get
    // throws on any other alternative.
    const auto& constrained = std::get<Choice::Constrained>(node);
    const Choice& base = *constrained.base;
    if (!std::holds_alternative<Choice::Draw>(base) && !std::holds_alternative<Choice::MultisetArrangement>(base))
      return refuse(kConditionBase);
    // The base takes a node and a level of its own, so a constrained node at level 4 is refused.
    // It is checked before the predicate, whose member references depend on the base's pool or
    // types.
    LUMARO_CHECK(walk(base, level + 1));
    return validate_pred(spec, base, constrained.predicate, 1, conditions, check);
  }
};

}  // namespace

core::Result<void> label(std::size_t length) {
  if (length > kMaxText) return refuse(kLabels);
  return {};
}

// Compares ids byte for byte and records an id only once it is accepted. Calling it twice for the
// same object therefore fails the second time.
core::Result<void> identity(std::set<std::string, std::less<>>& seen, const std::string& id) {
  if (id.empty() || id.size() > kMaxText || seen.contains(id))
    return refuse("Use distinct stable identities within a counting model.");
  seen.insert(id);
  return {};
}

// A parameter reference needs only a declared id; a literal must be text that integer() accepts,
// and its error is passed on unchanged.
core::Result<void> SizeCheck::operator()(const SizeRef& size) const {
  if (const auto* parameter = std::get_if<SizeRef::Parameter>(&size)) {
    for (const Parameter& declared : spec_->parameters)
      if (declared.id == parameter->parameterId) return {};
    return refuse("Choose a declared parameter.");
  }
  LUMARO_TRY(integer(std::get<SizeRef::Literal>(size).value));
  return {};
}

SizeCheck Specification::validate_predicate() const { return SizeCheck(*this); }

// The accepted shape follows the base: {"typeId"} for an arrangement, {"poolId", "memberId"} for a
// draw from a named pool, {"poolId", "index"} for one from an indexed pool. The exact size tests,
// together with the required keys, rule out extra keys.
core::Result<void> validate_member(std::span<const Pool> pools, const Choice& base, const json::Value& reference) {
  const auto fail = [] { return refuse(kMember); };
  // Gives null for a missing key or a non-string value, so callers treat both alike. The pointer
  // refers into `reference`; nothing is copied.
  auto string_at = [&](std::string_view key) -> const std::string* {
    const auto it = reference.find(key);
    if (it == reference.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
  };
  if (const auto* arrangement = std::get_if<Choice::MultisetArrangement>(&base)) {
    if (!reference.is_object() || reference.size() != 1) return fail();
    const std::string* type = string_at("typeId");
    if (type == nullptr) return fail();
    for (const Inventory& t : arrangement->types)
      if (t.id == *type) return {};
    return fail();
  }
  const auto* draw = std::get_if<Choice::Draw>(&base);
  if (draw == nullptr) return fail();
  const Pool* pool = find_pool(pools, draw->poolId);
  if (pool == nullptr || !reference.is_object() || reference.size() != 2) return fail();
  const std::string* pool_id = string_at("poolId");
  if (pool_id == nullptr || *pool_id != draw->poolId) return fail();
  if (const auto* named = std::get_if<Pool::Named>(pool)) {
    const std::string* member = string_at("memberId");
    if (member == nullptr) return fail();
    for (const Member& m : named->members)
      if (m.id == *member) return {};
    return fail();
  }
  // The index is carried as text, so a JSON number such as 3 is refused where "3" can pass.
  const std::string* index = string_at("index");
  if (index == nullptr || !integer(*index)) return fail();
  return {};
}

// Counts each condition, connectives included, in the caller's counter. A conjunction of A and the
// negation of B adds 4 (the conjunction, A, the negation, B) and reaches level 3.
core::Result<void> validate_pred(const Specification& spec, const Choice& base, const Predicate& condition,
                                 std::size_t level, std::size_t& counter, const SizeCheck& check) {
  ++counter;
  if (counter > kMaxNodes || level > kMaxLevel) return refuse(kConditions);
  if (const auto* occurrences = std::get_if<Predicate::Occurrences>(&condition)) {
    const std::string& c = occurrences->comparison;
    if (c != "eq" && c != "ge" && c != "le") return refuse(kComparison);
    LUMARO_CHECK(validate_member(spec.pools, base, occurrences->member));
    return check(occurrences->bound);
  }
  if (const auto* position = std::get_if<Predicate::PositionIs>(&condition)) {
    // Only an unordered draw is turned away; for an arrangement `draw` is null and the test falls
    // through to the member check.
    if (const auto* draw = std::get_if<Choice::Draw>(&base); draw != nullptr && draw->order != "ordered")
      return refuse(kPositions);
    return validate_member(spec.pools, base, position->member);
  }
  // Conjunctions and alternatives obey the same rules, so both are reduced to one list of terms.
  // It stays null for a negation, which is handled last.
  const std::vector<Predicate>* terms = nullptr;
  if (const auto* all = std::get_if<Predicate::All>(&condition)) terms = &all->terms;
  if (const auto* any = std::get_if<Predicate::Any>(&condition)) terms = &any->terms;
  if (terms != nullptr) {
    if (terms->size() < 2 || terms->size() > 8) return refuse(kTerms);
    for (const Predicate& term : *terms) LUMARO_CHECK(validate_pred(spec, base, term, level + 1, counter, check));
    return {};
  }
  return validate_pred(spec, base, *std::get<Predicate::Not>(condition).term, level + 1, counter, check);
}

core::Result<void> Specification::validate() const {
  if (kind != "countingInvestigation" || name.empty() || name.size() > kMaxText ||
      parameters.size() > kMaxListed || pools.size() > kMaxListed)
    return refuse(kHead);
  // The initializers follow the declaration order of Walk's fields; reordering those fields means
  // reordering this list.
  Walk walk{*this, SizeCheck(*this), {}, 0, 0, 0};
  // Kept apart from the identities, so a parameter's name may equal some id but not another
  // parameter's name.
  std::set<std::string, std::less<>> names;
  for (const Parameter& parameter : parameters) {
    LUMARO_CHECK(identity(walk.ids, parameter.id));
    if (!parameter_name(parameter.name) || names.contains(parameter.name)) return refuse(kParameterNames);
    names.insert(parameter.name);
  }
  for (const Pool& pool : pools) {
    LUMARO_CHECK(identity(walk.ids, pool.id()));
    if (const auto* named = std::get_if<Pool::Named>(&pool)) {
      LUMARO_CHECK(label(named->name.size()));
      for (const Member& member : named->members) {
        LUMARO_CHECK(identity(walk.ids, member.id));
        LUMARO_CHECK(label(member.label.size()));
        ++walk.named;
      }
    } else {
      const auto& indexed = std::get<Pool::Indexed>(pool);
      LUMARO_CHECK(label(indexed.name.size()));
      LUMARO_CHECK(walk.check(indexed.size));
    }
  }
  // The root is level 1. All pools are registered by now, so their ids are distinct and a lookup
  // by id has at most one match.
  LUMARO_CHECK(walk.walk(root, 1));
  // Pool members and arrangement types share this total: 100 members and 28 types pass, one more
  // of either is refused.
  if (walk.named > kMaxNamed) return refuse(kNamed);
  return {};
}

namespace {

template <class Labelled>
bool repeats(const std::vector<Labelled>& items) {
  // Holds views of the labels, which is sound because the items outlive this local set.
  std::set<std::string_view> seen;
  for (const Labelled& item : items)
    if (!seen.insert(item.label).second) return true;
  return false;
}

// Looks through constrained nodes, products and unions for an arrangement with a repeated type
// label. A draw yields false, since its members' labels belong to the pools, which
// has_duplicate_labels() tests itself.
bool nodes(const Choice& node) {
  if (const auto* constrained = std::get_if<Choice::Constrained>(&node)) return nodes(*constrained->base);
  if (const auto* arrangement = std::get_if<Choice::MultisetArrangement>(&node)) return repeats(arrangement->types);
  const std::vector<Part>* parts = nullptr;
  if (const auto* product = std::get_if<Choice::Product>(&node)) parts = &product->parts;
  if (const auto* union_ = std::get_if<Choice::TaggedUnion>(&node)) parts = &union_->alternatives;
  if (parts == nullptr) return false;
  return std::any_of(parts->begin(), parts->end(), [](const Part& part) { return nodes(part.choice); });
}

}  // namespace

// Labels are compared only within one named pool or one arrangement; the same label in two
// different pools does not count.
bool Specification::has_duplicate_labels() const {
  for (const Pool& pool : pools)
    if (const auto* named = std::get_if<Pool::Named>(&pool); named != nullptr && repeats(named->members)) return true;
  return nodes(root);
}

// For example, "a_{b}" becomes "\text{a\_b}". Non-ASCII UTF-8 bytes pass through unchanged.
std::string text_notation(std::string_view name) {
  // Braces and backslashes go; the other characters that LaTeX reads as
  // commands inside \text are escaped, so that a name like "50% off" cannot
  // comment out the closing brace.
  std::string out = "\\text{";
  for (const char c : name) {
    switch (c) {
      case '{':
      case '}':
      case '\\': break;
      case '#':
      case '$':
      case '%':
      case '&':
      case '_':
        out.push_back('\\');
        out.push_back(c);
        break;
      // In LaTeX text a bare \^ is an accent that takes what follows as its argument; the empty
      // braces make the character stand alone. The same goes for the tilde.
      case '^': out.append("\\^{}"); break;
      case '~': out.append("\\~{}"); break;
      default: out.push_back(c);
    }
  }
  out.push_back('}');
  return out;
}

std::string Specification::notation() const { return text_notation(name); }

}  // namespace lumaro::counting
