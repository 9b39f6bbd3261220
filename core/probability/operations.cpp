// Conditioning, dispatch, the shared argument helpers and the law, event and
// tree operations.
#include "core/probability/operations.hpp"

#include <string>
#include <utility>
#include <vector>

#include "core/counting/calculate.hpp"
#include "core/counting/inputs.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::operations {
namespace {

using model::EventExpr;

// Answers a probability request in three steps: resolve and check the condition, compute its mass
// once, then pass both to the operation chosen by name. Masses are exact rationals and every
// operation in the file divides by a mass, never by a count of outcomes. Events are combined as
// expression trees, with conjunctions built so that a whole-space operand vanishes, because the
// outermost node decides whether an event must be scanned. The zero-mass check in the dispatcher
// has to come first, since the operations divide by that mass without testing it again. The budget
// is passed on to the engine calls that evaluate or enumerate.
constexpr std::size_t kPageBytes = 184'320;
constexpr std::uint64_t kDefaultRows = 64;
constexpr std::uint64_t kMaxRows = 256;

std::unexpected<MathError> refuse(std::string_view message) { return std::unexpected(invalid(message)); }

// Null means that the object lacks the name or is no object at all. A member present with a JSON
// null still gives a pointer, so callers that treat null as absent must test for it themselves.
const json::Value* member(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// Whether an event's mass is found without enumerating the space.
bool direct(const EventExpr& e) {
  // Only the outermost node is looked at. A conjunction, even of two listed kinds, is not direct
  // and sends the event operation to its outcome scan.
  return std::holds_alternative<EventExpr::Empty>(e) || std::holds_alternative<EventExpr::Whole>(e) ||
         std::holds_alternative<EventExpr::Outcomes>(e) || std::holds_alternative<EventExpr::Ref>(e) ||
         std::holds_alternative<EventExpr::Not>(e);
}

// The condition of one request with its mass. The mass is a placeholder zero until the dispatcher
// fills it in, and is nonzero by the time an operation receives it.
struct Condition {
  EventExpr given;
  Rational mass;
};

// Pages through the outcomes by rank. Outcomes outside the condition keep their row and their own
// mass, but get probability zero, so ranks do not shift with the condition.
core::Result<json::Value> law(const engine::Engine& engine, const Condition& g, const json::Value& request,
                              algebra::Budget& budget) {
  auto [offset, count] = LUMARO_TRY(page(request));
  json::Value rows = json::Value::array();
  std::size_t bytes = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto outcome = LUMARO_TRY(engine.row(offset, budget));
    if (!outcome) break;
    const Rational mass = LUMARO_TRY(engine.mass(*outcome));
    const bool included = LUMARO_TRY(engine.event(g.given, *outcome, budget));
    // Dividing by the condition's mass rescales the row: a mass of 1/6 under a condition of mass
    // 1/2 gives 1/3.
    const Rational probability = included ? LUMARO_TRY(mass.div(g.mass)) : Rational::zero();
    json::Value row{{"included", included},
                    {"mass", mass.json_value()},
                    {"outcome", *outcome},
                    {"probability", probability.json_value()},
                    {"rank", counting::decimal(offset)}};
    // The size is tested before the row is added and before the offset moves. A row that would
    // pass the limit is therefore left out, and the next cursor points at that same row, so no
    // outcome is skipped between pages.
    bytes += json::write(row).size();
    if (bytes > kPageBytes) break;
    rows.push_back(std::move(row));
    ++offset;
  }
  // The support is that of the law itself; the condition does not narrow it. A table law counts
  // its rows of nonzero mass, while a uniform law gives every outcome mass, so the cardinality
  // serves.
  std::uint64_t support = 0;
  json::Value support_text;
  if (const std::vector<model::Entry>* entries = engine.specification().law.entries()) {
    for (const model::Entry& entry : *entries)
      if (!LUMARO_TRY(engine.mass(entry.outcome)).is_zero()) ++support;
    support_text = std::to_string(support);
  } else {
    support_text = counting::decimal(engine.cardinality());
  }
  // An offset at or past the end also counts as exhausted, with no rows and a null cursor.
  const bool exhausted = offset >= engine.cardinality();
  return json::Value{{"cardinality", counting::decimal(engine.cardinality())},
                     {"exhausted", exhausted},
                     {"kind", "law"},
                     {"nextCursor", exhausted ? json::Value() : json::Value{{"offset", counting::decimal(offset)}}},
                     {"normalization", engine.normalization().json_value()},
                     {"rows", std::move(rows)},
                     {"status", "exact"},
                     {"supportCardinality", std::move(support_text)}};
}

// A request's "eventId" wins over its "event" member. The numerator is the mass of the event
// joined with the condition, and the probability is that numerator over the condition's mass.
core::Result<json::Value> event(const engine::Engine& engine, const Condition& g, const json::Value& request,
                                algebra::Budget& budget) {
  EventExpr a;
  if (const json::Value* id = member(request, "eventId")) {
    const model::Event* named = LUMARO_TRY(engine.named_event(id->is_string() ? id->get<std::string>() : ""));
    a = named->expression.clone();
  } else {
    a = LUMARO_TRY(event_arg(engine, request, "event"));
  }
  LUMARO_CHECK(engine.validate_event(a, budget));
  const EventExpr joint = and_(a, g.given);
  const auto exact = [&](const Rational& numerator) -> core::Result<json::Value> {
    const Rational probability = LUMARO_TRY(numerator.div(g.mass));
    // Built in place, in the keys' order, rather than from a list of pairs.
    json::Value out(json::Value::value_t::object);
    auto& fields = out.get_ref<json::Value::object_t&>();
    fields.emplace_hint(fields.end(), "event", model::to_value(a));
    fields.emplace_hint(fields.end(), "kind", "event");
    fields.emplace_hint(fields.end(), "numerator", numerator.json_value());
    fields.emplace_hint(fields.end(), "probability", probability.json_value());
    fields.emplace_hint(fields.end(), "status", "exact");
    return out;
  };
  // An error on this path is returned as an error; only the scan below can end in a partial
  // answer.
  if (direct(joint)) return exact(LUMARO_TRY(engine.event_mass(joint, budget)));
  Rational running;
  std::uint64_t scanned = 0;
  // Adds up the masses of the outcomes in the joint event. The count rises last, so an outcome
  // whose evaluation fails is not reported as scanned.
  auto walked = engine.each_outcome(budget, [&](const engine::Enumerated& outcome, const Rational& mass) -> core::Result<void> {
    if (LUMARO_TRY(engine.event(joint, outcome, budget))) running = LUMARO_TRY(running.add(mass));
    ++scanned;
    return {};
  });
  if (walked) return exact(running);
  // The masses gathered before the stop are still a valid lower bound, because the outcomes not
  // reached can only add to them. With 1/4 gathered under a condition of mass 1/2, the bound is
  // 1/2.
  const MathError& stop = walked.error();
  return json::Value{{"diagnostic", {{"code", std::string(stop.code)}, {"message", stop.message}}},
                     {"kind", "event"},
                     {"probabilityLowerBound", LUMARO_TRY(running.div(g.mass)).json_value()},
                     {"scanned", scanned},
                     {"status", "partial"}};
}

// Lets the counting module lay out the tree, then adds to each row the mass of its branch under
// the condition.
core::Result<json::Value> tree(const engine::Engine& engine, const Condition& g, const json::Value& request,
                               algebra::Budget& budget) {
  model::Path path;
  if (const json::Value* given = member(request, "path"); given != nullptr && !given->is_null()) {
    auto read = model::read_path(*given);
    if (!read) return refuse("Choose a primitive path.");
    path = std::move(*read);
  }
  const model::Specification& spec = engine.specification();
  const counting::Choice* node = LUMARO_TRY(spec.choice(path));
  json::Value arguments = request.is_object() ? request : json::Value::object();
  // Overwrites any node the request names itself, so the tree and the masses below refer to the
  // same path.
  arguments["nodeId"] = node->id();
  const auto& construction = std::get<model::Space::Counting>(spec.space).specification;
  json::Value result =
      LUMARO_TRY(counting::calculate(construction, engine.values(), "counting_tree", arguments, budget));
  const json::Value* prefix = member(result, "prefix");
  if (prefix == nullptr || !prefix->is_array()) return refuse("Choose a valid prefix.");
  // The prefix is read back from the counting result, not from the request, so the parent's mass
  // belongs to the branch actually shown.
  const Rational parent = LUMARO_TRY(engine.event_mass(and_(prefix_event(path, *prefix), g.given), budget));
  if (json::Value* rows = result.is_object() && result.contains("rows") ? &result["rows"] : nullptr;
      rows != nullptr && rows->is_array()) {
    for (json::Value& row : *rows) {
      const json::Value* row_prefix = member(row, "prefix");
      const json::Value empty = json::Value::array();
      const Rational mass = LUMARO_TRY(
          engine.event_mass(and_(prefix_event(path, row_prefix != nullptr ? *row_prefix : empty), g.given), budget));
      row["mass"] = mass.json_value();
      // A row's probability is relative to its parent branch, not to the whole condition: a row of
      // mass 1/6 under a parent of mass 1/2 shows 1/3. A parent of mass zero leaves it null, as
      // the quotient is undefined.
      row["probability"] = parent.is_zero() ? json::Value() : LUMARO_TRY(mass.div(parent)).json_value();
    }
  }
  result["parentMass"] = parent.json_value();
  result["status"] = "exact";
  return result;
}

}  // namespace

// An offset that is not a string falls back to zero, and a negative or non-integer count falls
// back to the default. A count above the limit is refused, not clipped.
core::Result<std::pair<counting::BigUint, std::uint64_t>> page(const json::Value& request) {
  const json::Value* offset = member(request, "offset");
  counting::BigUint start = LUMARO_TRY(counting::integer(offset != nullptr && offset->is_string()
                                                             ? offset->get_ref<const std::string&>()
                                                             : std::string("0")));
  const json::Value* count = member(request, "count");
  std::uint64_t rows = kDefaultRows;
  if (count != nullptr && count->is_number_unsigned()) rows = count->get<std::uint64_t>();
  // A nonnegative integer may be stored as signed, depending on how the JSON value was made, and
  // is accepted as well.
  if (count != nullptr && count->is_number_integer() && !count->is_number_unsigned() && count->get<std::int64_t>() >= 0)
    rows = static_cast<std::uint64_t>(count->get<std::int64_t>());
  if (rows > kMaxRows) return refuse("Request at most 256 rows.");
  return std::pair{std::move(start), rows};
}

// Dropping a whole operand does more than shorten the tree: an unconditioned event keeps its own
// outermost node and so may still be answered without a scan.
model::EventExpr and_(const model::EventExpr& left, const model::EventExpr& right) {
  if (std::holds_alternative<EventExpr::Whole>(right)) return left.clone();
  if (std::holds_alternative<EventExpr::Whole>(left)) return right.clone();
  return EventExpr::All{{left.clone(), right.clone()}};
}

model::EventExpr prefix_event(const model::Path& path, const json::Value& prefix) {
  std::vector<EventExpr> terms;
  model::Path before;
  for (const model::PathStep& step : path) {
    // The tag test is placed at the path before this step, which addresses the union itself. For a
    // path of part p then alternative q, it asks whether the union at p has tag q.
    if (const auto* alternative = std::get_if<model::PathStep::Alternative>(&step))
      terms.push_back(EventExpr::TagIs{before, alternative->alternativeId});
    before.push_back(step);
  }
  if (prefix.is_array()) {
    // Positions count from zero, so a prefix of two members requires the first at position 0 and
    // the second at position 1.
    for (std::size_t i = 0; i < prefix.size(); ++i)
      terms.push_back(EventExpr::Primitive{
          path, counting::Predicate::PositionIs{static_cast<std::uint32_t>(i), prefix[i]}});
  }
  // With no step into an alternative and an empty prefix nothing is restricted, and the whole
  // event lets the conjunction drop this operand.
  if (terms.empty()) return EventExpr::Whole{};
  if (terms.size() == 1) return std::move(terms.front());
  return EventExpr::All{std::move(terms)};
}

core::Result<model::EventExpr> event_arg(const engine::Engine& engine, const json::Value& value,
                                         std::string_view key) {
  const json::Value* given = member(value, key);
  EventExpr expression;
  if (given == nullptr || given->is_null()) {
    if (key != "given") return refuse("Choose an event.");
    expression = EventExpr::Whole{};
  } else if (given->is_string()) {
    const model::Event* named = nullptr;
    for (const model::Event& event : engine.specification().events)
      if (event.id == given->get_ref<const std::string&>()) {
        named = &event;
        break;
      }
    if (named == nullptr) return refuse("Choose a named event in this model.");
    // The named event is replaced by its expression, so results echo the expression and not the
    // identity.
    expression = named->expression.clone();
  } else {
    auto read = model::read_event_expr(*given);
    if (!read) return refuse("Use a typed event expression.");
    expression = std::move(*read);
  }
  LUMARO_CHECK(engine.specification().validate_event_request(expression));
  return expression;
}

core::Result<json::Value> calculate(const engine::Engine& engine, std::string_view name, const json::Value& request,
                                    algebra::Budget& budget) {
  static const json::Value kNull;
  const json::Value* claimed = member(request, "claim");
  // A claim carries its condition inside itself. Without a claim the source is null, and the
  // condition becomes the whole space.
  const json::Value& source = name == "check_probability_claim" ? (claimed != nullptr ? *claimed : kNull) : request;
  Condition g{LUMARO_TRY(event_arg(engine, source, "given")), Rational::zero()};
  LUMARO_CHECK(engine.validate_event(g.given, budget));
  g.mass = LUMARO_TRY(engine.event_mass(g.given, budget));
  if (g.mass.is_zero())
    return std::unexpected(
        MathError{"undefined_conditioning", "This event has probability zero; conditional probability is undefined."});
  json::Value result;
  // The name is matched only after the condition has been resolved, so a bad or zero-mass
  // condition is reported before an unknown name.
  if (name == "probability_law")
    result = LUMARO_TRY(law(engine, g, request, budget));
  else if (name == "probability_event")
    result = LUMARO_TRY(event(engine, g, request, budget));
  else if (name == "probability_tree")
    result = LUMARO_TRY(tree(engine, g, request, budget));
  else if (name == "probability_distribution")
    result = LUMARO_TRY(distribution(engine, g.given, g.mass, request, budget));
  else if (name == "probability_order_groups")
    result = LUMARO_TRY(groups(engine, g.given, g.mass, request, budget));
  else if (name == "probability_relation")
    result = LUMARO_TRY(relation(engine, g.given, g.mass, request, budget));
  else if (name == "check_probability_claim")
    result = LUMARO_TRY(claim(engine, request, budget));
  else
    return refuse("Unknown probability operation.");
  // Written after the operation returns, so these two members replace any it set under the same
  // names.
  result["given"] = model::to_value(g.given);
  result["denominator"] = g.mass.json_value();
  return result;
}

}  // namespace lumaro::probability::operations
