// Validation of a probability model: the checks every model passes before it
// is computed with, in a fixed order, stopping at the first broken rule.
//
// Validation needs no input values and no resolved space; it compares
// nothing with the outcomes of the space and charges no budget. Its own
// limits bound its work: 128 expression nodes per run (every expansion of a
// reference counted again), 256 rows or keys per list, 4,096 input
// identities and 131,072 bytes of compact text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/counting/text_notation.hpp"
#include "core/counting/validate.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/probability/inputs.hpp"
#include "core/probability/model.hpp"
#include "core/scalar/text.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::model {
namespace {

constexpr std::size_t kMaxNameBytes = 128;
constexpr std::size_t kMaxExperimentBytes = 4'096;
constexpr std::size_t kMaxParameters = 16;
constexpr std::size_t kMaxEvents = 16;
constexpr std::size_t kMaxVariables = 8;
constexpr std::size_t kMaxModelBytes = 131'072;
constexpr std::size_t kMaxIdentityBytes = 128;
constexpr std::size_t kMaxAtoms = 256;
constexpr std::size_t kMaxInputs = 4'096;
constexpr std::size_t kMaxRows = 256;
constexpr std::size_t kMaxDepth = 8;
constexpr std::size_t kMaxNodes = 128;

constexpr std::string_view kLimits = "Name this finite experiment and keep its definition within the model limits.";
constexpr std::string_view kIdentities = "Use distinct bounded identities and labels.";
constexpr std::string_view kAtoms = "An atom space supports at most 256 outcomes.";
constexpr std::string_view kCountingParameters =
    "Counting parameters must share the declared Probability identities and names.";
constexpr std::string_view kInputs = "Use at most 4,096 bounded input identities.";
constexpr std::string_view kRows = "Use one row per distinct outcome, at most 256.";
constexpr std::string_view kNodes = "Keep definitions within eight levels and 128 expression nodes.";
constexpr std::string_view kKeys = "Use distinct canonical outcomes, at most 256.";
constexpr std::string_view kTag = "Select an alternative of this tagged space.";
constexpr std::string_view kCycle = "Events and variables form a cyclic definition.";
constexpr std::string_view kUnknownEvent = "Unknown event identity.";
constexpr std::string_view kTerms = "Combine two to eight events.";
constexpr std::string_view kComparison = "Choose an exact comparison.";
constexpr std::string_view kUnknownParameter = "Unknown parameter identity.";
constexpr std::string_view kUnknownVariable = "Unknown variable identity.";
constexpr std::string_view kUnknownIndicator = "Unknown indicator event.";
constexpr std::string_view kTotal = "A numeric variable needs a total definition on every alternative.";
constexpr std::string_view kMemberValues = "Give each distinct member exactly one value.";
constexpr std::string_view kSelector = "This selector requires a Counting space.";
constexpr std::string_view kForeignPath = "This outcome path does not belong to the captured construction.";
constexpr std::string_view kCountingSpace = "Select a Counting space.";
constexpr std::string_view kPrimitive = "Select a primitive draw or arrangement.";

std::unexpected<MathError> refuse(std::string_view message) { return std::unexpected(invalid(message)); }

bool blank(std::string_view text) {
  const std::u32string decoded = scalar::text::decode(text);
  return std::all_of(decoded.begin(), decoded.end(), scalar::text::is_white_space);
}

// The identities met so far, sorted, viewed where the model holds them: a
// model names a few dozen, where a flat array beats a tree of copied strings.
class Seen {
 public:
  // False when the identity was met already.
  bool insert(std::string_view id) {
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at != ids_.end() && *at == id) return false;
    ids_.insert(at, id);
    return true;
  }

 private:
  std::vector<std::string_view> ids_;
};

core::Result<void> identity(const std::string& id, std::size_t label_bytes, Seen& seen) {
  if (id.empty() || id.size() > kMaxIdentityBytes || label_bytes > kMaxIdentityBytes || !seen.insert(id))
    return refuse(kIdentities);
  return {};
}

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
  // One multiply and one shift over the running seed: a row's hash takes a
  // few dozen of these, and a weak spread only costs an extra written key.
  const std::uint64_t z = (seed ^ value) * 0x9e3779b97f4a7c15ULL;
  return z ^ (z >> 29);
}

// The bytes eight at a time, the length first: the texts hashed here are
// short keys and identities, where a word loop inline beats a call to the
// library's hash.
std::uint64_t bytes_hash(std::string_view text) {
  const std::size_t n = text.size();
  std::uint64_t h = mix(0xcbf29ce484222325ULL, n);
  std::size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    h = mix(h, word);
  }
  if (at < n) {
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; at < n; ++at, shift += 8)
      tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[at])) << shift;
    h = mix(h, tail);
  }
  return h;
}

// A hash of the value's canonical key, taken from the value itself: values
// whose keys are equal always hash alike (a number is hashed by its written
// text, so that 1 read as signed and as unsigned agree; every kind written
// as null hashes as null), which lets repeats be found without writing a key
// for every row.
std::uint64_t key_hash(const json::Value& value) {
  using T = json::Value::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded:
    case T::binary: return mix(1, 0);
    case T::boolean: return mix(2, *value.get_ptr<const json::Value::boolean_t*>() ? 1 : 0);
    case T::number_integer:
    case T::number_unsigned:
    case T::number_float: {
      thread_local std::string text;
      text.clear();
      json::write(text, value);
      return mix(3, bytes_hash(text));
    }
    case T::string: return mix(4, bytes_hash(*value.get_ptr<const json::Value::string_t*>()));
    case T::array: {
      const auto& elements = *value.get_ptr<const json::Value::array_t*>();
      std::uint64_t h = mix(5, elements.size());
      for (const json::Value& element : elements) h = mix(h, key_hash(element));
      return h;
    }
    case T::object: {
      const auto& members = *value.get_ptr<const json::Value::object_t*>();
      std::uint64_t h = mix(6, members.size());
      for (const auto& [name, member] : members)
        h = mix(mix(h, bytes_hash(name)), key_hash(member));
      return h;
    }
  }
  return 0;
}

// At most 256 values with pairwise different canonical keys. Rows are told
// apart by the hash of their keys; only rows whose hashes meet have their
// keys written and compared.
template <class Row, class Project>
bool distinct_keys(const std::vector<Row>& rows, Project project) {
  if (rows.size() > kMaxRows) return false;
  std::vector<std::pair<std::uint64_t, std::size_t>> hashes;
  hashes.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) hashes.emplace_back(key_hash(project(rows[i])), i);
  std::sort(hashes.begin(), hashes.end());
  for (std::size_t start = 0; start < hashes.size();) {
    std::size_t end = start + 1;
    while (end < hashes.size() && hashes[end].first == hashes[start].first) ++end;
    if (end - start > 1) {
      std::set<std::string, std::less<>> keys;
      for (std::size_t i = start; i < end; ++i)
        if (!keys.insert(key(project(rows[hashes[i].second]))).second) return false;
    }
    start = end;
  }
  return true;
}

core::Result<void> validate_entries(const std::vector<Entry>& rows) {
  if (!distinct_keys(rows, [](const Entry& row) -> const json::Value& { return row.outcome; })) return refuse(kRows);
  return {};
}

bool product_parts_only(const Path& path) {
  return std::all_of(path.begin(), path.end(),
                     [](const PathStep& step) { return std::holds_alternative<PathStep::ProductPart>(step); });
}


template <class Named>
const Named* first_named(const std::vector<Named>& items, std::string_view id) {
  for (const Named& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

// The primitive a path selects, with the refusals a condition at that path
// meets before the condition itself is looked at.
core::Result<const counting::Choice*> primitive_choice(const Specification& spec, const Path& path) {
  if (!std::holds_alternative<Space::Counting>(spec.space)) return refuse(kCountingSpace);
  const counting::Choice* at = LUMARO_TRY(spec.choice(path));
  if (const auto* constrained = std::get_if<counting::Choice::Constrained>(at)) at = &*constrained->base;
  if (!std::holds_alternative<counting::Choice::Draw>(*at) &&
      !std::holds_alternative<counting::Choice::MultisetArrangement>(*at))
    return refuse(kPrimitive);
  return at;
}

// Whether a member belongs to the primitive at a path: the check of a
// condition that always holds ("ge" zero occurrences of it), which comes down
// to the counting engine's check of its member.
core::Result<void> membership(const Specification& spec, const counting::Choice& at, const json::Value& member) {
  return counting::validate_member(std::get<Space::Counting>(spec.space).specification.pools, at, member);
}

// Calls `visit` with every input identity the model names, repeats included.
template <class Visit>
void for_each_input_id(const Specification& spec, Visit visit) {
  for (const counting::Parameter& parameter : spec.parameters) visit(parameter.id);
  if (const std::vector<Entry>* rows = spec.law.entries())
    for (const Entry& row : *rows) visit(row.inputId);
  for (const Variable& variable : spec.variables) {
    if (const auto* table = std::get_if<VariableExpr::ValueTable>(&variable.definition))
      for (const Entry& row : table->entries) visit(row.inputId);
    if (const auto* sum = std::get_if<VariableExpr::MemberSum>(&variable.definition))
      for (const MemberValue& value : sum->values) visit(value.inputId);
  }
}

// One run of the expression checks: the chain of references being expanded
// and the nodes entered so far.
struct Run {
  const Specification& spec;
  std::vector<std::string_view> visiting;
  std::size_t nodes = 0;
  // The leaves whose checks passed. A leaf's check depends on nothing but
  // the leaf, so one met again through another reference is counted as a
  // node again but not checked again (a check that failed ended the run).
  std::vector<const void*> passed;

  bool checked(const void* leaf) const { return std::find(passed.begin(), passed.end(), leaf) != passed.end(); }

  core::Result<void> enter(std::size_t depth) {
    ++nodes;
    if (depth > kMaxDepth || nodes > kMaxNodes) return refuse(kNodes);
    return {};
  }

  core::Result<void> push(std::string_view id) {
    if (std::find(visiting.begin(), visiting.end(), id) != visiting.end()) return refuse(kCycle);
    visiting.push_back(id);
    return {};
  }

  core::Result<void> event(const EventExpr& expression, std::size_t depth) {
    LUMARO_CHECK(enter(depth));
    if (const auto* node = std::get_if<EventExpr::Outcomes>(&expression)) {
      if (checked(node)) return {};
      if (!distinct_keys(node->keys, [](const json::Value& v) -> const json::Value& { return v; }))
        return refuse(kKeys);
      passed.push_back(node);
      return {};
    }
    if (const auto* node = std::get_if<EventExpr::Primitive>(&expression)) {
      if (checked(node)) return {};
      LUMARO_CHECK(spec.predicate(node->path, node->predicate));
      passed.push_back(node);
      return {};
    }
    if (const auto* node = std::get_if<EventExpr::TagIs>(&expression)) {
      const counting::Choice* chosen = LUMARO_TRY(spec.choice(node->path));
      const auto* tagged = std::get_if<counting::Choice::TaggedUnion>(chosen);
      if (tagged == nullptr || first_named(tagged->alternatives, node->alternativeId) == nullptr) return refuse(kTag);
      return {};
    }
    if (const auto* node = std::get_if<EventExpr::Ref>(&expression)) {
      LUMARO_CHECK(push(node->eventId));
      const Event* named = first_named(spec.events, node->eventId);
      if (named == nullptr) return refuse(kUnknownEvent);
      LUMARO_CHECK(event(named->expression, depth + 1));
      visiting.pop_back();
      return {};
    }
    if (const auto* node = std::get_if<EventExpr::Not>(&expression)) return event(*node->term, depth + 1);
    const std::vector<EventExpr>* terms = nullptr;
    if (const auto* node = std::get_if<EventExpr::All>(&expression)) terms = &node->terms;
    if (const auto* node = std::get_if<EventExpr::Any>(&expression)) terms = &node->terms;
    if (terms != nullptr) {
      if (terms->size() < 2 || terms->size() > 8) return refuse(kTerms);
      for (const EventExpr& term : *terms) LUMARO_CHECK(event(term, depth + 1));
      return {};
    }
    if (const auto* node = std::get_if<EventExpr::ValueCompare>(&expression)) {
      static constexpr std::string_view kWords[] = {"eq", "ne", "lt", "le", "gt", "ge"};
      if (std::find(std::begin(kWords), std::end(kWords), node->comparison) == std::end(kWords))
        return refuse(kComparison);
      if (const auto* parameter = std::get_if<ScalarRef::Parameter>(&node->value)) {
        if (first_named(spec.parameters, parameter->parameterId) == nullptr) return refuse(kUnknownParameter);
      } else {
        LUMARO_TRY(parse(std::get<ScalarRef::Literal>(node->value).value));
      }
      LUMARO_CHECK(push(node->variableId));
      const Variable* named = first_named(spec.variables, node->variableId);
      if (named == nullptr) return refuse(kUnknownVariable);
      LUMARO_CHECK(variable(named->definition, depth + 1));
      visiting.pop_back();
      return {};
    }
    return {};  // empty, whole
  }

  core::Result<void> variable(const VariableExpr& definition, std::size_t depth) {
    LUMARO_CHECK(enter(depth));
    const bool leaf = !std::holds_alternative<VariableExpr::Indicator>(definition);
    if (leaf && checked(&definition)) return {};
    LUMARO_CHECK(check_definition(definition, depth));
    if (leaf) passed.push_back(&definition);
    return {};
  }

  core::Result<void> check_definition(const VariableExpr& definition, std::size_t depth) {
    if (const auto* table = std::get_if<VariableExpr::ValueTable>(&definition)) return validate_entries(table->entries);
    if (const auto* indicator = std::get_if<VariableExpr::Indicator>(&definition)) {
      LUMARO_CHECK(push(indicator->eventId));
      const Event* named = first_named(spec.events, indicator->eventId);
      if (named == nullptr) return refuse(kUnknownIndicator);
      LUMARO_CHECK(event(named->expression, depth + 1));
      visiting.pop_back();
      return {};
    }
    if (const auto* occurrences = std::get_if<VariableExpr::Occurrences>(&definition)) {
      if (!product_parts_only(occurrences->path)) return refuse(kTotal);
      const counting::Choice* at = LUMARO_TRY(primitive_choice(spec, occurrences->path));
      return membership(spec, *at, occurrences->member);
    }
    const auto& sum = std::get<VariableExpr::MemberSum>(definition);
    if (!product_parts_only(sum.path)) return refuse(kTotal);
    if (!distinct_keys(sum.values, [](const MemberValue& v) -> const json::Value& { return v.member; }))
      return refuse(kMemberValues);
    if (sum.values.empty()) return {};
    const counting::Choice* at = LUMARO_TRY(primitive_choice(spec, sum.path));
    for (const MemberValue& value : sum.values) LUMARO_CHECK(membership(spec, *at, value.member));
    return {};
  }
};

}  // namespace

core::Result<void> Specification::validate() const {
  // 1. Limits.
  if (kind != "probabilityInvestigation" || blank(name) || name.size() > kMaxNameBytes ||
      experiment.size() > kMaxExperimentBytes || parameters.size() > kMaxParameters || events.size() > kMaxEvents ||
      variables.size() > kMaxVariables || json::text_size(*this) > kMaxModelBytes)
    return refuse(kLimits);

  // 2. One namespace for the identities of parameters, events and variables.
  Seen ids;
  for (const counting::Parameter& parameter : parameters) LUMARO_CHECK(identity(parameter.id, parameter.name.size(), ids));
  for (const Event& event : events) LUMARO_CHECK(identity(event.id, event.name.size(), ids));
  for (const Variable& variable : variables) LUMARO_CHECK(identity(variable.id, variable.name.size(), ids));

  // 3. The space.
  if (const auto* counted = std::get_if<Space::Counting>(&space)) {
    LUMARO_CHECK(counted->specification.validate());
    for (const counting::Parameter& used : counted->specification.parameters) {
      const counting::Parameter* declared = first_named(parameters, used.id);
      if (declared == nullptr || declared->name != used.name) return refuse(kCountingParameters);
    }
  } else {
    const auto& atoms = std::get<Space::Atoms>(space);
    if (atoms.outcomes.size() > kMaxAtoms) return refuse(kAtoms);
    Seen outcome_ids;
    for (const counting::Member& outcome : atoms.outcomes)
      LUMARO_CHECK(identity(outcome.id, outcome.label.size(), outcome_ids));
  }

  // 4. Input identities. While the model names no more of them than the
  // limit allows, even counting repeats, they are checked where they stand
  // without gathering the distinct ones.
  std::size_t mentions = 0;
  for_each_input_id(*this, [&](const std::string&) { ++mentions; });
  if (mentions <= kMaxInputs) {
    bool fit = true;
    for_each_input_id(*this, [&](const std::string& id) { fit = fit && !id.empty() && id.size() <= kMaxIdentityBytes; });
    if (!fit) return refuse(kInputs);
  } else {
    const std::set<std::string> inputs = input_ids();
    if (inputs.size() > kMaxInputs) return refuse(kInputs);
    for (const std::string& id : inputs)
      if (id.empty() || id.size() > kMaxIdentityBytes) return refuse(kInputs);
  }

  // 5. Law rows.
  if (const std::vector<Entry>* rows = law.entries()) LUMARO_CHECK(validate_entries(*rows));

  // 6, 7. Events, then variables, under one node count.
  Run run{*this, {}, 0};
  for (const Event& event : events) {
    run.visiting.assign(1, event.id);
    LUMARO_CHECK(run.event(event.expression, 0));
  }
  for (const Variable& variable : variables) {
    run.visiting.assign(1, variable.id);
    LUMARO_CHECK(run.variable(variable.definition, 0));
  }
  return {};
}

core::Result<void> Specification::validate_event_request(const EventExpr& expression) const {
  Run run{*this, {}, 0};
  return run.event(expression, 0);
}

std::set<std::string> Specification::input_ids() const {
  std::set<std::string> out;
  for_each_input_id(*this, [&](const std::string& id) { out.insert(id); });
  return out;
}

core::Result<const counting::Choice*> Specification::choice(const Path& path) const {
  const auto* counted = std::get_if<Space::Counting>(&space);
  if (counted == nullptr) return refuse(kSelector);
  const counting::Choice* at = &counted->specification.root;
  for (const PathStep& step : path) {
    if (const auto* constrained = std::get_if<counting::Choice::Constrained>(at)) at = &*constrained->base;
    const std::vector<counting::Part>* parts = nullptr;
    const std::string* id = nullptr;
    if (const auto* part = std::get_if<PathStep::ProductPart>(&step)) {
      if (const auto* product = std::get_if<counting::Choice::Product>(at)) parts = &product->parts;
      id = &part->partId;
    } else {
      if (const auto* tagged = std::get_if<counting::Choice::TaggedUnion>(at)) parts = &tagged->alternatives;
      id = &std::get<PathStep::Alternative>(step).alternativeId;
    }
    const counting::Part* next = parts != nullptr ? first_named(*parts, *id) : nullptr;
    if (next == nullptr) return refuse(kForeignPath);
    at = &next->choice;
  }
  return at;
}

core::Result<void> Specification::predicate(const Path& path, const counting::Predicate& condition) const {
  const counting::Choice* at = LUMARO_TRY(primitive_choice(*this, path));
  const counting::Specification& construction = std::get<Space::Counting>(space).specification;
  std::size_t counter = 0;
  return counting::validate_pred(construction, *at, condition, 0, counter, construction.validate_predicate());
}

bool Specification::has_duplicate_labels() const {
  if (const auto* counted = std::get_if<Space::Counting>(&space)) return counted->specification.has_duplicate_labels();
  std::set<std::string_view> labels;
  for (const counting::Member& outcome : std::get<Space::Atoms>(space).outcomes)
    if (!labels.insert(outcome.label).second) return true;
  return false;
}

// A model is named as a counting construction is, with LaTeX's special
// characters escaped.
std::string Specification::notation() const { return counting::text_notation(name); }

}  // namespace lumaro::probability::model
