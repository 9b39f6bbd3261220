// Events, random variables and counting conditions against the resolved space:
// the checks that need the construction and the input values, evaluation on
// one outcome, and the exact probability of an event.
//
// Every check and evaluation step counts one integer operation (with the
// checkpoint it includes), so cancellation is seen and the one-million limit
// holds on every path. "all" and "any" evaluate every term, so what an
// outcome costs does not depend on which term decides it.
#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/probability/engine.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::engine {
namespace {

// Wrapping the error in std::unexpected lets one call serve as the return value of any
// core::Result<T> function here, whatever its T.
std::unexpected<MathError> refuse(std::string_view message) { return std::unexpected(invalid(message)); }

constexpr std::string_view kNamedEvent = "Choose a named event in this model.";
constexpr std::string_view kNamedVariable = "Choose a numeric variable in this model.";
constexpr std::string_view kTotalValue = "Select a total primitive value.";

// Function-local static, so path_outcome can return a pointer to this null after its own frame is
// gone.
const json::Value& null_value() {
  static const json::Value null;
  return null;
}

// Linear search by id; the first match wins and a null pointer means no child has that id, which
// the callers turn into their own refusal.
const counting::ResolvedChild* child(const counting::Resolved& node, const std::string& id) {
  for (const counting::ResolvedChild& c : node.children)
    if (c.id == id) return &c;
  return nullptr;
}

// Removes a single filter layer, so a path step or a kind test sees the construction under the
// filter. Any other node comes back as it is.
const counting::Resolved& through_filter(const counting::Resolved& node) {
  return node.kind == counting::Resolved::Kind::Constrained ? *node.base : node;
}

std::uint64_t occurrences(const json::Value& list, const json::Value& member) {
  return static_cast<std::uint64_t>(
      std::count_if(list.begin(), list.end(), [&](const json::Value& e) { return json::equal(e, member); }));
}

// The length of the code of a node's outcome whose code starts at `at`.
std::size_t width(const counting::Resolved& node, std::span<const Index> code, std::size_t at) {
  using Kind = counting::Resolved::Kind;
  // Only a union's width depends on the code itself. For a union whose chosen alternative is a
  // product of draws with k = 2 and k = 3, the width is 1 + 2 + 3 = 6.
  switch (node.kind) {
    case Kind::Primitive:
    case Kind::Constrained: return node.base_primitive().k;
    // Each part starts where the previous ones ended, hence at + total: the right start must be
    // passed down because a union inside a part reads its tag there.
    case Kind::Product: {
      std::size_t total = 0;
      for (const counting::ResolvedChild& c : node.children) total += width(c.node, code, at + total);
      return total;
    }
    case Kind::TaggedUnion: break;
  }
  // The entry at `at` is the chosen alternative's position and takes one place; the alternative's
  // own code follows directly.
  return 1 + width(node.children[code[at]].node, code, at + 1);
}

// The index of the member a reference names, or one that no member has: a
// member's value equals the reference exactly when its index is this one.
Index member_index(const counting::Primitive& primitive, const json::Value& reference) {
  const auto found = primitive.index(reference);
  // A reference that is not a member is no failure here. The sentinel equals no index in a code,
  // so counting it gives 0 and comparing a position with it gives false, just as comparing the
  // JSON values would.
  return found ? *found : std::numeric_limits<Index>::max();
}

bool is_array_node(const counting::Resolved& node) {
  return node.kind == counting::Resolved::Kind::Primitive || node.kind == counting::Resolved::Kind::Constrained;
}

// A parameter is read from the input values and a literal is parsed on the spot; either can fail,
// and the failure is passed to the caller.
core::Result<Rational> threshold(const InputValues& values, const model::ScalarRef& ref) {
  if (const auto* parameter = std::get_if<model::ScalarRef::Parameter>(&ref)) return input(values, parameter->parameterId);
  return parse(std::get<model::ScalarRef::Literal>(ref).value);
}

}  // namespace

core::Result<bool> compare(const Rational& value, const Rational& threshold, std::string_view comparison) {
  if (comparison == "eq") return value == threshold;
  if (comparison == "ne") return value != threshold;
  if (comparison == "lt") return value < threshold;
  if (comparison == "le") return value <= threshold;
  if (comparison == "gt") return value > threshold;
  if (comparison == "ge") return value >= threshold;
  // Reached for any word outside the six, so an unknown comparison is an error and not a false
  // result.
  return refuse("Choose a numeric comparison.");
}

// The returned pointer refers into the borrowed specification, so it lasts only as long as the
// model does. The cost is one scan of the events per lookup.
core::Result<const model::Event*> Engine::named_event(std::string_view id) const {
  for (const model::Event& event : specification_->events)
    if (event.id == id) return &event;
  return refuse(kNamedEvent);
}

core::Result<const model::Variable*> Engine::named_variable(std::string_view id) const {
  for (const model::Variable& variable : specification_->variables)
    if (variable.id == id) return &variable;
  return refuse(kNamedVariable);
}

// Resolves the path on the construction alone, without an outcome, so an alternative step simply
// follows the alternative it names. On an outcome the same path may lead nowhere, which locate and
// path_outcome report separately.
core::Result<const counting::Primitive*> Engine::primitive_at(const model::Path& path) const {
  if (!resolved_) return refuse("Select a Counting space.");
  const counting::Resolved* at = &*resolved_;
  for (const model::PathStep& step : path) {
    // Filters are not steps of a path, so one is removed before each step is matched and once more
    // after the last step, before the kind is tested.
    at = &through_filter(*at);
    const counting::ResolvedChild* next = nullptr;
    if (const auto* part = std::get_if<model::PathStep::ProductPart>(&step)) {
      // A step that does not fit the node's kind leaves next null and is refused below, together
      // with an unknown id.
      if (at->kind == counting::Resolved::Kind::Product) next = child(*at, part->partId);
    } else if (at->kind == counting::Resolved::Kind::TaggedUnion) {
      next = child(*at, std::get<model::PathStep::Alternative>(step).alternativeId);
    }
    if (next == nullptr) return refuse("Select a captured primitive path.");
    at = &next->node;
  }
  at = &through_filter(*at);
  if (at->kind != counting::Resolved::Kind::Primitive) return refuse("Select a primitive.");
  return &at->primitive;
}

core::Result<const json::Value*> Engine::path_outcome(const model::Specification& specification,
                                                      const model::Path& path, const json::Value& outcome) {
  // Called only for its failure: a path the model does not accept is refused before the outcome is
  // read. locate makes the same check through path_checked, so both forms fail alike.
  LUMARO_TRY(specification.choice(path));
  const json::Value* at = &outcome;
  for (const model::PathStep& step : path) {
    if (const auto* part = std::get_if<model::PathStep::ProductPart>(&step)) {
      // A missing product part is an error, while a different alternative further down is an
      // ordinary null result: every outcome of a product has all its parts, but a union's outcome
      // has just one alternative.
      const auto found = at->is_object() ? at->find(part->partId) : at->end();
      if (!at->is_object() || found == at->end()) return refuse("Missing product component.");
      at = &*found;
      continue;
    }
    const std::string& wanted = std::get<model::PathStep::Alternative>(step).alternativeId;
    if (!at->is_object()) return nullptr;
    const auto tag = at->find("alternativeId");
    if (tag == at->end() || !tag->is_string() || tag->get_ref<const std::string&>() != wanted) return nullptr;
    const auto inner = at->find("outcome");
    // A matching tag without an "outcome" entry yields a JSON null and not a null pointer, since
    // the null pointer is kept for outcomes that took another alternative.
    at = inner == at->end() ? &null_value() : &*inner;
  }
  return at;
}

// ---- checks against the built model -------------------------------------------

core::Result<void> Engine::validate_event(const model::EventExpr& expression, algebra::Budget& budget) const {
  // Charged at each node, before its checks. A negation of a reference to the whole event
  // therefore costs three visits: the negation, the reference and the named expression.
  LUMARO_CHECK(budget.integer_visit(1));
  using E = model::EventExpr;
  if (const auto* node = std::get_if<E::Outcomes>(&expression)) {
    for (const json::Value& k : node->keys) LUMARO_CHECK(require_member(k, budget));
    return {};
  }
  if (const auto* node = std::get_if<E::Primitive>(&expression)) {
    // The path must lead to a primitive before the condition is checked, because members and
    // positions are judged against that primitive's member list and its k.
    const counting::Primitive* primitive = LUMARO_TRY(primitive_at(node->path));
    return validate_predicate(node->predicate, *primitive, budget);
  }
  if (const auto* node = std::get_if<E::Ref>(&expression)) {
    const model::Event* named = LUMARO_TRY(named_event(node->eventId));
    return validate_event(named->expression, budget);
  }
  if (const auto* node = std::get_if<E::Not>(&expression)) return validate_event(*node->term, budget);
  // "all" and "any" differ only in evaluation, so their terms share one loop; the first term that
  // fails its check ends it.
  const std::vector<E>* terms = nullptr;
  if (const auto* node = std::get_if<E::All>(&expression)) terms = &node->terms;
  if (const auto* node = std::get_if<E::Any>(&expression)) terms = &node->terms;
  if (terms != nullptr) {
    for (const E& term : *terms) LUMARO_CHECK(validate_event(term, budget));
    return {};
  }
  if (const auto* node = std::get_if<E::ValueCompare>(&expression)) {
    const model::Variable* named = LUMARO_TRY(named_variable(node->variableId));
    // The variable is checked in full even when the event is only one term of a larger one. Of the
    // thresholds, only a parameter is looked up here; a literal is parsed when the comparison is
    // evaluated.
    LUMARO_CHECK(validate_variable(named->definition, budget));
    if (const auto* parameter = std::get_if<model::ScalarRef::Parameter>(&node->value))
      LUMARO_TRY(input(*values_, parameter->parameterId));
    return {};
  }
  return {};  // empty, whole, tagIs (the model's validation checked its path)
}

// Checks that a definition can be evaluated on the resolved space, and remembers by address the
// model variables that passed, so that a repeat skips the uncharged checks but still pays the
// charged ones.
core::Result<void> Engine::validate_variable(const model::VariableExpr& definition, algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  using V = model::VariableExpr;
  // Only definitions stored in the specification are remembered. The list outlives this call, and
  // the address of a definition held elsewhere could later belong to a different one.
  const bool of_model =
      std::any_of(specification_->variables.begin(), specification_->variables.end(),
                  [&](const model::Variable& variable) { return &variable.definition == &definition; });
  const bool checked = of_model && std::find(checked_variables_.begin(), checked_variables_.end(), &definition) !=
                                       checked_variables_.end();
  // Called only after a kind's last check, so a definition that failed halfway is not recorded and
  // is checked in full the next time. The test of `checked` keeps the list free of duplicates.
  const auto passed = [&]() -> core::Result<void> {
    if (of_model && !checked) checked_variables_.push_back(&definition);
    return {};
  };
  if (const auto* table = std::get_if<V::ValueTable>(&definition)) {
    // Runs before the early return because coverage takes the budget: skipping it on a repeat
    // would make the charges depend on what was checked earlier.
    LUMARO_CHECK(coverage(table->entries, budget));
    if (checked) return {};
    for (const model::Entry& row : table->entries) LUMARO_TRY(input(*values_, row.inputId));
    return passed();
  }
  // An indicator is not recorded as passed, because its whole check is the walk over its event,
  // and that walk charges at each node.
  if (const auto* indicator = std::get_if<V::Indicator>(&definition)) {
    const model::Event* named = LUMARO_TRY(named_event(indicator->eventId));
    return validate_event(named->expression, budget);
  }
  // From here on nothing more is charged, so a definition that has passed can return at once with
  // the same cost as the first time.
  if (checked) return {};
  if (const auto* occurrences = std::get_if<V::Occurrences>(&definition)) {
    const counting::Primitive* primitive = LUMARO_TRY(primitive_at(occurrences->path));
    LUMARO_TRY(primitive->index(occurrences->member));
    return passed();
  }
  const auto& sum = std::get<V::MemberSum>(definition);
  if (!resolved_) return refuse("Select Counting members.");
  const counting::Resolved* at = &*resolved_;
  // Only product parts are accepted on this path. An alternative step is refused, because some
  // outcomes would take another alternative and leave the sum without a value.
  for (const model::PathStep& step : sum.path) {
    at = &through_filter(*at);
    const auto* part = std::get_if<model::PathStep::ProductPart>(&step);
    const counting::ResolvedChild* next =
        part != nullptr && at->kind == counting::Resolved::Kind::Product ? child(*at, part->partId) : nullptr;
    if (next == nullptr) return refuse("Choose a mandatory primitive path.");
    at = &next->node;
  }
  at = &through_filter(*at);
  if (at->kind != counting::Resolved::Kind::Primitive) return refuse("Select a primitive.");
  // The size is compared with n first, then each row's member is looked up in the primitive. With
  // n = 4, three rows are refused even if the fourth member cannot occur.
  if (counting::big(sum.values.size()) != counting::big(at->primitive.n))
    return refuse("Supply a value for every member, including zero-mass members.");
  for (const model::MemberValue& value : sum.values) {
    LUMARO_TRY(at->primitive.index(value.member));
    LUMARO_TRY(input(*values_, value.inputId));
  }
  return passed();
}

// Checks a condition against the primitive it will be applied to: members must belong to it,
// bounds must resolve to a machine count and positions must lie inside the draw.
core::Result<void> Engine::validate_predicate(const counting::Predicate& condition,
                                              const counting::Primitive& primitive, algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  using P = counting::Predicate;
  if (const auto* node = std::get_if<P::Occurrences>(&condition)) {
    LUMARO_TRY(primitive.index(node->member));
    LUMARO_TRY(size(*values_, node->bound));
    return {};
  }
  if (const auto* node = std::get_if<P::PositionIs>(&condition)) {
    LUMARO_TRY(primitive.index(node->member));
    // Positions count from zero, so a draw with k = 3 accepts 0, 1 and 2 and refuses 3.
    if (node->position >= primitive.k) return refuse("The position is outside this draw.");
    return {};
  }
  const std::vector<P>* terms = nullptr;
  if (const auto* node = std::get_if<P::All>(&condition)) terms = &node->terms;
  if (const auto* node = std::get_if<P::Any>(&condition)) terms = &node->terms;
  if (terms != nullptr) {
    for (const P& term : *terms) LUMARO_CHECK(validate_predicate(term, primitive, budget));
    return {};
  }
  return validate_predicate(*std::get<P::Not>(condition).term, primitive, budget);
}

// ---- evaluation on one outcome ------------------------------------------------

// The leaves of an event that read an outcome given as its JSON value.
core::Result<bool> Engine::leaf(const model::EventExpr& expression, const json::Value& outcome,
                                algebra::Budget& budget) const {
  using E = model::EventExpr;
  if (const auto* node = std::get_if<E::Outcomes>(&expression))
    return std::any_of(node->keys.begin(), node->keys.end(), [&](const json::Value& k) { return json::equal(k, outcome); });
  if (const auto* node = std::get_if<E::Primitive>(&expression)) {
    const json::Value* value = LUMARO_TRY(path_outcome(*specification_, node->path, outcome));
    // An outcome that took another alternative makes the condition false, not an error. A negation
    // around this event is then true for such an outcome.
    if (value == nullptr) return false;
    return predicate(node->predicate, *value, budget);
  }
  // event_on has dealt with all the other kinds before it calls leaf, so only a tag test can
  // remain; std::get would throw on anything else.
  const auto& node = std::get<E::TagIs>(expression);
  const json::Value* value = LUMARO_TRY(path_outcome(*specification_, node.path, outcome));
  if (value == nullptr || !value->is_object()) return false;
  const auto tag = value->find("alternativeId");
  return tag != value->end() && tag->is_string() && tag->get_ref<const std::string&>() == node.alternativeId;
}

// An event on an outcome in either form: the combinators here, the leaves
// that look at the outcome by its form.
template <class Outcome>
core::Result<bool> Engine::event_on(const model::EventExpr& expression, const Outcome& outcome,
                                    algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  using E = model::EventExpr;
  // Tied to the order of the alternatives in EventExpr: empty must stay first and whole second, or
  // these two cases change meaning without a compile error.
  switch (expression.index()) {
    case 0: return false;  // empty
    case 1: return true;   // whole
    default: break;
  }
  if (const auto* node = std::get_if<E::Ref>(&expression)) {
    const model::Event* named = LUMARO_TRY(named_event(node->eventId));
    // The named expression charges its own visit on top of the one for the reference.
    return event_on(named->expression, outcome, budget);
  }
  if (const auto* node = std::get_if<E::Not>(&expression)) return !LUMARO_TRY(event_on(*node->term, outcome, budget));
  if (const auto* node = std::get_if<E::All>(&expression)) {
    bool all = true;
    // The term stands to the left of && so that it is evaluated even when `all` is already false;
    // swapping the operands would skip terms and change the charge. A failing term still returns
    // at once. With no terms the result is true.
    for (const E& term : node->terms) all = LUMARO_TRY(event_on(term, outcome, budget)) && all;
    return all;
  }
  if (const auto* node = std::get_if<E::Any>(&expression)) {
    bool any = false;
    // Same operand order as for "all", for the same reason; with no terms the result is false.
    for (const E& term : node->terms) any = LUMARO_TRY(event_on(term, outcome, budget)) || any;
    return any;
  }
  if (const auto* node = std::get_if<E::ValueCompare>(&expression)) {
    const model::Variable* named = LUMARO_TRY(named_variable(node->variableId));
    // The variable comes before the threshold, so if both would fail, the variable's error is the
    // one reported.
    const Rational value = LUMARO_TRY(variable(named->definition, outcome, budget));
    const Rational bound = LUMARO_TRY(threshold_of(node->value));
    return compare(value, bound, node->comparison);
  }
  return leaf(expression, outcome, budget);
}

core::Result<bool> Engine::event(const model::EventExpr& expression, const json::Value& outcome,
                                 algebra::Budget& budget) const {
  return event_on(expression, outcome, budget);
}

// Follows references first and then picks the cheapest way for the expression it arrives at. Keys
// are summed directly, a negation is taken as a complement, and whatever is left walks the whole
// space.
core::Result<Rational> Engine::event_mass(const model::EventExpr& expression, algebra::Budget& budget) const {
  using E = model::EventExpr;
  LUMARO_CHECK(budget.integer_visit(1));
  const E* at = &expression;
  for (;;) {
    LUMARO_CHECK(budget.charge(0));
    const auto* ref = std::get_if<E::Ref>(at);
    if (ref == nullptr) break;
    at = &LUMARO_TRY(named_event(ref->eventId))->expression;
    // Each reference followed costs a visit, as it would in validate_event: a chain of two
    // references costs 1 + 2 = 3 visits before the final expression is handled.
    LUMARO_CHECK(budget.integer_visit(1));
  }
  if (std::holds_alternative<E::Empty>(*at)) return Rational::zero();
  if (std::holds_alternative<E::Whole>(*at)) return Rational::one();
  if (const auto* node = std::get_if<E::Outcomes>(at)) {
    Rational sum;
    for (const json::Value& k : node->keys) {
      // Membership comes first because mass does not test it and so cannot be relied on to refuse
      // a foreign key.
      LUMARO_CHECK(require_member(k, budget));
      sum = LUMARO_TRY(sum.add(LUMARO_TRY(mass(k))));
    }
    return sum;
  }
  // Works on the complement, so the term decides the cost. If the term lists two outcomes of mass
  // 1/6 each, its mass is 1/3 and the result is 2/3 without a walk; a term such as "all" still
  // enumerates.
  if (const auto* node = std::get_if<E::Not>(at)) return Rational::one().sub(LUMARO_TRY(event_mass(*node->term, budget)));
  Rational sum;
  // Evaluates the event on each outcome's code and adds the mass where it holds. An evaluation or
  // addition error returned from the visitor stops the walk and becomes the result, so no partial
  // sum is returned.
  LUMARO_CHECK(each_outcome(budget, [&](const Enumerated& outcome, const Rational& m) -> core::Result<void> {
    if (LUMARO_TRY(event(*at, outcome, budget))) sum = LUMARO_TRY(sum.add(m));
    return {};
  }));
  return sum;
}

// Evaluates a variable on an outcome's JSON value. Unlike an event, which turns false when a path
// is not taken, a variable has no value there and is refused.
core::Result<Rational> Engine::variable(const model::VariableExpr& definition, const json::Value& outcome,
                                        algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  using V = model::VariableExpr;
  if (const auto* table = std::get_if<V::ValueTable>(&definition)) {
    // Rows are tried in the author's order and only the matching row's input is read, so a bad
    // input elsewhere in the table does not affect this outcome.
    for (const model::Entry& row : table->entries)
      if (json::equal(row.outcome, outcome)) return input(*values_, row.inputId);
    return refuse("This variable has no value for this outcome.");
  }
  if (const auto* indicator = std::get_if<V::Indicator>(&definition)) {
    const model::Event* named = LUMARO_TRY(named_event(indicator->eventId));
    return LUMARO_TRY(event(named->expression, outcome, budget)) ? Rational::one() : Rational::zero();
  }
  if (const auto* occurrences_of = std::get_if<V::Occurrences>(&definition)) {
    const json::Value* list = LUMARO_TRY(path_outcome(*specification_, occurrences_of->path, outcome));
    if (list == nullptr || !list->is_array()) return refuse(kTotalValue);
    return rat(occurrences(*list, occurrences_of->member));
  }
  const auto& sum = std::get<V::MemberSum>(definition);
  const json::Value* list = LUMARO_TRY(path_outcome(*specification_, sum.path, outcome));
  if (list == nullptr || !list->is_array()) return refuse(kTotalValue);
  Rational total;
  // Adds one value per position, so repeats count each time: with A worth 2 and B worth 5, the
  // draw A, A, B gives 2 + 2 + 5 = 9.
  for (const json::Value& element : *list) {
    const auto found = std::find_if(sum.values.begin(), sum.values.end(),
                                    [&](const model::MemberValue& v) { return json::equal(v.member, element); });
    if (found == sum.values.end()) return refuse("A member value is missing.");
    total = LUMARO_TRY(total.add(LUMARO_TRY(input(*values_, found->inputId))));
  }
  return total;
}

core::Result<bool> Engine::predicate(const counting::Predicate& condition, const json::Value& value,
                                     algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  // Tested at each level of the condition after its charge, so a non-list value is refused before
  // a member or a bound is read.
  if (!value.is_array()) return refuse("Select a primitive outcome.");
  using P = counting::Predicate;
  if (const auto* node = std::get_if<P::Occurrences>(&condition)) {
    const std::uint64_t c = occurrences(value, node->member);
    const std::uint64_t b = LUMARO_TRY(size(*values_, node->bound));
    // Any comparison other than "eq" and "ge" is treated as "at most".
    if (node->comparison == std::string_view("eq")) return c == b;
    if (node->comparison == std::string_view("ge")) return c >= b;
    return c <= b;
  }
  // The bounds test must come before the indexing. A position past the end of the list makes the
  // condition false and is not an error here; validate_predicate is where it is refused.
  if (const auto* node = std::get_if<P::PositionIs>(&condition))
    return node->position < value.size() && json::equal(value[node->position], node->member);
  if (const auto* node = std::get_if<P::All>(&condition)) {
    bool all = true;
    for (const P& term : node->terms) all = LUMARO_TRY(predicate(term, value, budget)) && all;
    return all;
  }
  if (const auto* node = std::get_if<P::Any>(&condition)) {
    bool any = false;
    for (const P& term : node->terms) any = LUMARO_TRY(predicate(term, value, budget)) || any;
    return any;
  }
  return !LUMARO_TRY(predicate(*std::get<P::Not>(condition).term, value, budget));
}

// ---- evaluation on an enumerated outcome ----------------------------------------
//
// Each step mirrors the one on the outcome's JSON value above, charge for
// charge, reading the code where the value would be read.

Index Engine::member_of(const counting::Primitive& primitive, const json::Value& reference) const {
  if (!memo_) return member_index(primitive, reference);
  // The key is the reference's address without the primitive, so one reference node has to be
  // looked up against the same primitive throughout a walk. That holds because the node's path is
  // fixed in the same expression or variable. The 0 is a placeholder, replaced at once on a fresh
  // entry.
  const auto [at, fresh] = memo_->members.try_emplace(&reference, 0);
  if (fresh) at->second = member_index(primitive, reference);
  return at->second;
}

core::Result<std::uint64_t> Engine::bound_of(const counting::SizeRef& bound) const {
  if (!memo_) return size(*values_, bound);
  auto at = memo_->bounds.find(&bound);
  // The whole Result is stored, so a bound that fails to resolve gives the same error again
  // without another attempt. Looking up before emplacing avoids calling size on a hit.
  if (at == memo_->bounds.end()) at = memo_->bounds.emplace(&bound, size(*values_, bound)).first;
  return at->second;
}

// Within a walk a literal is parsed, or a parameter read, only on first use; later outcomes get a
// copy of the stored result, error included. Outside a walk it is worked out on each call.
core::Result<Rational> Engine::threshold_of(const model::ScalarRef& value) const {
  if (!memo_) return threshold(*values_, value);
  auto at = memo_->thresholds.find(&value);
  if (at == memo_->thresholds.end()) at = memo_->thresholds.emplace(&value, threshold(*values_, value)).first;
  return at->second;
}

core::Result<void> Engine::path_checked(const model::Path& path) const {
  if (memo_ && memo_->paths.contains(&path)) return {};
  // Only paths that pass are remembered: a failure returns before the insert, so asking again
  // repeats the check and its error.
  LUMARO_TRY(specification_->choice(path));
  if (memo_) memo_->paths.insert(&path);
  return {};
}

// Counterpart of path_outcome for codes: it tracks the node and the offset of its code together.
// It needs a counting space, since it starts at *resolved_. The node returned may still be a
// filtered one, so callers go through base_primitive().
core::Result<std::optional<Engine::Located>> Engine::locate(const model::Path& path, std::span<const Index> code) const {
  LUMARO_CHECK(path_checked(path));
  const counting::Resolved* at = &*resolved_;
  std::size_t position = 0;
  for (const model::PathStep& step : path) {
    if (const auto* part = std::get_if<model::PathStep::ProductPart>(&step)) {
      const counting::Resolved* next = nullptr;
      // Parts before the wanted one are skipped by their widths. With parts a (k = 2) and b (k =
      // 3), a path to b moves the position from 0 to 2.
      if (at->kind == counting::Resolved::Kind::Product)
        for (const counting::ResolvedChild& c : at->children) {
          if (c.id == part->partId) {
            next = &c.node;
            break;
          }
          position += width(c.node, code, position);
        }
      if (next == nullptr) return refuse("Missing product component.");
      at = next;
      continue;
    }
    // An alternative step on something that is not a union gives no location, just as path_outcome
    // gives a null pointer for a value that is not an object.
    if (at->kind != counting::Resolved::Kind::TaggedUnion) return std::nullopt;
    const counting::ResolvedChild& chosen = at->children[code[position]];
    if (chosen.id != std::get<model::PathStep::Alternative>(step).alternativeId) return std::nullopt;
    // Steps past the tag, so the position is that of the alternative's own code. A union after a
    // draw of k = 2 has its tag at 2 and its content from 3.
    ++position;
    at = &chosen.node;
  }
  return Located{at, position};
}

core::Result<bool> Engine::predicate(const counting::Predicate& condition, const Located& value,
                                     std::span<const Index> code, algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  if (!is_array_node(*value.node)) return refuse("Select a primitive outcome.");
  const counting::Primitive& primitive = value.node->base_primitive();
  // The node's own k entries and nothing of its neighbours; a wider window would count members
  // that belong to other parts.
  const std::span<const Index> positions = code.subspan(value.at, primitive.k);
  using P = counting::Predicate;
  if (const auto* node = std::get_if<P::Occurrences>(&condition)) {
    // Compares indices in place of JSON values. For positions 2, 0, 2 and a member of index 2 the
    // count is 2, so a bound of 2 satisfies all three comparisons.
    const std::uint64_t c =
        static_cast<std::uint64_t>(std::count(positions.begin(), positions.end(), member_of(primitive, node->member)));
    const std::uint64_t b = LUMARO_TRY(bound_of(node->bound));
    if (node->comparison == std::string_view("eq")) return c == b;
    if (node->comparison == std::string_view("ge")) return c >= b;
    return c <= b;
  }
  if (const auto* node = std::get_if<P::PositionIs>(&condition))
    return node->position < positions.size() && positions[node->position] == member_of(primitive, node->member);
  if (const auto* node = std::get_if<P::All>(&condition)) {
    bool all = true;
    for (const P& term : node->terms) all = LUMARO_TRY(predicate(term, value, code, budget)) && all;
    return all;
  }
  if (const auto* node = std::get_if<P::Any>(&condition)) {
    bool any = false;
    for (const P& term : node->terms) any = LUMARO_TRY(predicate(term, value, code, budget)) || any;
    return any;
  }
  return !LUMARO_TRY(predicate(*std::get<P::Not>(condition).term, value, code, budget));
}

// Whether a JSON value equals the outcome's value; an atom is told by its
// code, without making the value.
bool Engine::matches(const json::Value& candidate, const Enumerated& outcome) const {
  // A counting outcome is compared through its JSON value, which this form has to build first;
  // matching several keys against the same outcome shares that one value.
  if (resolved_) return json::equal(candidate, outcome.value());
  const std::string* id = atom_id(candidate);
  // An atom's code is a single entry, its position in the outcomes list, so comparing ids is
  // enough. A candidate that is not an atom has no id and does not match.
  return id != nullptr && *id == std::get<model::Space::Atoms>(specification_->space).outcomes[outcome.code()[0]].id;
}

// The leaves of an event that read an enumerated outcome, from its code.
core::Result<bool> Engine::leaf(const model::EventExpr& expression, const Enumerated& outcome,
                                algebra::Budget& budget) const {
  using E = model::EventExpr;
  const std::span<const Index> code = outcome.code();
  if (const auto* node = std::get_if<E::Outcomes>(&expression))
    return std::any_of(node->keys.begin(), node->keys.end(), [&](const json::Value& k) { return matches(k, outcome); });
  if (const auto* node = std::get_if<E::Primitive>(&expression)) {
    const auto located = LUMARO_TRY(locate(node->path, code));
    if (!located) return false;
    return predicate(node->predicate, *located, code, budget);
  }
  const auto& node = std::get<E::TagIs>(expression);
  const auto located = LUMARO_TRY(locate(node.path, code));
  // The path has to end on a union for a tag to exist; the check also guards the next line, which
  // reads the code entry there as an alternative's position.
  if (!located || located->node->kind != counting::Resolved::Kind::TaggedUnion) return false;
  return located->node->children[code[located->at]].id == node.alternativeId;
}

core::Result<bool> Engine::event(const model::EventExpr& expression, const Enumerated& outcome,
                                 algebra::Budget& budget) const {
  return event_on(expression, outcome, budget);
}

// Builds, once per model variable, a table from member index to input, so that a sum over a code
// needs no JSON comparison. It is kept beyond the walk, as it depends only on the model and the
// inputs.
const Engine::MemberInputs* Engine::member_inputs(const model::VariableExpr& definition,
                                                  const counting::Primitive& primitive) const {
  const auto& variables = specification_->variables;
  std::size_t v = 0;
  while (v < variables.size() && &variables[v].definition != &definition) ++v;
  // A definition that is not one of the model's variables has no slot; the caller then searches
  // the rows for each position.
  if (v == variables.size()) return nullptr;
  // Resizes on first use only, so pointers returned earlier stay valid when other variables fill
  // their slots.
  if (member_inputs_.size() != variables.size()) member_inputs_.resize(variables.size());
  // The slot is chosen by variable alone; its path is part of the definition, so it leads to the
  // same primitive each time.
  if (!member_inputs_[v]) {
    const auto& values = std::get<model::VariableExpr::MemberSum>(definition).values;
    MemberInputs inputs;
    inputs.reserve(primitive.n);
    for (Index i = 0; i < primitive.n; ++i) {
      const json::Value element = primitive.member(i);
      const auto found = std::find_if(values.begin(), values.end(),
                                      [&](const model::MemberValue& value) { return json::equal(value.member, element); });
      // An empty entry means no row names the member, while an entry holding an error means its
      // input failed. Both are kept and not reported here, because they matter only if an outcome
      // contains that member.
      if (found == values.end())
        inputs.emplace_back();
      else
        inputs.emplace_back(input(*values_, found->inputId));
    }
    member_inputs_[v] = std::move(inputs);
  }
  return &*member_inputs_[v];
}

// Gives the same value as the JSON form but reads the code: list members are compared by index
// and, for the model's own sums, inputs come from the prepared table.
core::Result<Rational> Engine::variable(const model::VariableExpr& definition, const Enumerated& outcome,
                                        algebra::Budget& budget) const {
  LUMARO_CHECK(budget.integer_visit(1));
  using V = model::VariableExpr;
  if (const auto* table = std::get_if<V::ValueTable>(&definition)) {
    for (const model::Entry& row : table->entries)
      if (matches(row.outcome, outcome)) return input(*values_, row.inputId);
    return refuse("This variable has no value for this outcome.");
  }
  if (const auto* indicator = std::get_if<V::Indicator>(&definition)) {
    const model::Event* named = LUMARO_TRY(named_event(indicator->eventId));
    return LUMARO_TRY(event(named->expression, outcome, budget)) ? Rational::one() : Rational::zero();
  }
  const std::span<const Index> code = outcome.code();
  if (const auto* occurrences_of = std::get_if<V::Occurrences>(&definition)) {
    const auto located = LUMARO_TRY(locate(occurrences_of->path, code));
    // Covers both an alternative not taken and a path ending on a product or union. Filtered draws
    // pass, since their code is laid out like that of their base.
    if (!located || !is_array_node(*located->node)) return refuse(kTotalValue);
    const counting::Primitive& primitive = located->node->base_primitive();
    const std::span<const Index> positions = code.subspan(located->at, primitive.k);
    return rat(static_cast<std::uint64_t>(
        std::count(positions.begin(), positions.end(), member_of(primitive, occurrences_of->member))));
  }
  const auto& sum = std::get<V::MemberSum>(definition);
  const auto located = LUMARO_TRY(locate(sum.path, code));
  if (!located || !is_array_node(*located->node)) return refuse(kTotalValue);
  const counting::Primitive& primitive = located->node->base_primitive();
  const MemberInputs* inputs = member_inputs(definition, primitive);
  Rational total;
  // Each code entry is a member index and thus the direct subscript into the prepared table; a
  // member drawn twice is added twice.
  for (const Index i : code.subspan(located->at, primitive.k)) {
    if (inputs != nullptr) {
      const auto& given = (*inputs)[i];
      if (!given) return refuse("A member value is missing.");
      // The stored input error comes out only now, when an outcome really contains the member, as
      // it would when reading the input on the spot.
      if (!*given) return std::unexpected(given->error());
      total = LUMARO_TRY(total.add(**given));
      continue;
    }
    // Without a prepared table the member's value is rebuilt from its index and matched against
    // the rows, the first match giving the input.
    const json::Value element = primitive.member(i);
    const auto found = std::find_if(sum.values.begin(), sum.values.end(),
                                    [&](const model::MemberValue& v) { return json::equal(v.member, element); });
    if (found == sum.values.end()) return refuse("A member value is missing.");
    total = LUMARO_TRY(total.add(LUMARO_TRY(input(*values_, found->inputId))));
  }
  return total;
}

}  // namespace lumaro::probability::engine
