/*
 * Answers requests about integer items by turning a context's inputs into a table of cells and
 * giving that table to the integer engine. values builds the table from local numbers and from the
 * scalar group a context may be linked to; an input without a usable integer gets a refusal cell,
 * so it does not keep the other inputs from being read. operation_on runs the steps in order:
 * item, specification, context, cells, calculation, final check, answer. The other entry points
 * mostly hand this topic's lookups to the shared topic code. An operation spends a single budget
 * on the group, the calculation and the final check.
 */
#include "app/foundation/integers/investigation.hpp"

#include <optional>
#include <span>
#include <utility>

#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "app/foundation/topic/recalculate.hpp"
#include "core/integers/bounds.hpp"
#include "core/integers/calculate.hpp"
#include "core/integers/cells.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::integers {
namespace {

namespace engine = ::lumaro::integers;
using model::AppError;

// The cell of a refusal that stands in an input's place. The codes are the
// fixed ones of the input rules, so the engine's record may refer to them.
json::Value refused_cell(std::string_view code, std::string message) {
  // Passing the error as unexpected gives the engine a failed cell in the same form as a computed
  // one, so the table needs no second kind of entry.
  return engine::cell(std::unexpected(MathError{code, std::move(message)}));
}

json::Value failure_cell(const topic::Message& failure) {
  return refused_cell(failure.code, std::string(failure.message));
}

json::Value linked_cell(const Snapshot& snapshot, const IntegerContext& context, const ScalarBinding& linked,
                        const std::optional<app::Result<geometry::GroupValues>>& group) {
  // The group result goes in whole: empty when the context has no scalar scope, failed when the
  // scope's values could not be worked out. Either way the outcome for this symbol comes back as a
  // value or an error, and an error turns into a cell.
  const auto value = topic::linked_value(group, topic::group_removed(snapshot, context.id), linked.symbol_id,
                                        kTopic.linked_value_kind);
  if (!value) return refused_cell(value.error().code, value.error().message);
  // Only whole numbers pass: a symbol worth 7/2 becomes a refusal cell, while one worth 3 goes on
  // as 3. Taking the numerator alone is right only after this test.
  if (!value->is_integer()) return failure_cell(kTopic.linked_value_kind);
  return engine::cell(engine::integer(value->numerator()));
}

}  // namespace

bool is_integer(const Item& item) { return topic::recognises(kTopic, item); }

app::Result<Specification> specification(const Item& item) {
  const json::Value payload = LUMARO_TRY(topic::payload(kTopic, item));
  json::Result<Specification> read = Specification::from_value(payload);
  // A null payload is refused even if from_value would accept it, so an item without a payload
  // never counts as an empty specification.
  if (!read || payload.is_null()) return std::unexpected(topic::invalid_data());
  // Being readable is not enough: validate applies the specification's own rules, and its error is
  // passed on unchanged.
  LUMARO_CHECK(read->validate());
  return std::move(*read);
}

// The result points at a context held by the snapshot, so it must not be used after the snapshot
// is gone or its list has changed. Callers that want to edit the context copy it first.
app::Result<const IntegerContext*> context(const Snapshot& snapshot, const Item& item) {
  return topic::locate<IntegerContext>(kTopic, std::span<const IntegerContext>(snapshot.integer), item);
}

app::Result<json::Value> values(const Snapshot& snapshot, const IntegerContext& context, algebra::Budget& budget) {
  if (!topic::profile_matches(kTopic, context.profile)) return std::unexpected(kTopic.profile_unavailable.error());
  std::optional<app::Result<geometry::GroupValues>> group;
  // Worked out once before the loop, so all linked inputs read the same group values. A failure is
  // kept in group instead of being returned here: it reaches linked inputs through linked_cell,
  // while local inputs keep their numbers.
  if (context.scalar_scope) group = geometry::scope_values(snapshot, *context.scalar_scope, budget);

  json::Value table = json::Value::object();
  for (const InputBinding& input : context.bindings) {
    json::Value cell;
    // A local binding without a value still gets a cell, one that says there is no value. The else
    // branch relies on a binding being either local or scalar, since std::get throws on any other
    // kind.
    if (const auto* local = std::get_if<LocalBinding>(&input.binding))
      cell = local->value ? engine::cell(engine::integer(*local->value)) : failure_cell(topic::kNoValue);
    else
      cell = linked_cell(snapshot, context, std::get<ScalarBinding>(input.binding), group);
    // Cells are keyed by input ID, the names a request uses for its operands. If two bindings
    // shared an ID, the later cell would replace the earlier one.
    table[input.input_id] = std::move(cell);
  }
  return table;
}

app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload) {
  return topic::capture_item<IntegerContext>(kTopic, snapshot, payload, &integers::context);
}

app::Result<Snapshot> restore(const json::Value& view) {
  return topic::restore(view, [](const json::Value& stored, Snapshot& snapshot) -> app::Status {
    json::Result<IntegerContext> read = IntegerContext::from_value(stored);
    // A stored null is refused as invalid data, as in specification; one unreadable context fails
    // the whole restore.
    if (!read || stored.is_null()) return std::unexpected(topic::invalid_data());
    snapshot.integer.push_back(std::move(*read));
    return {};
  });
}

app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload) {
  return topic::read_item<IntegerContext, Specification>(
      kTopic, snapshot, payload, &integers::context, &specification, &values,
      [](const Specification& spec, const IntegerContext& context, json::Value& shown) {
        // The specification is shown twice, as data and as notation; the notation also needs the
        // context.
        shown["specification"] = spec.to_value();
        shown["notation"] = spec.notation(context);
      });
}

namespace {

// The operation, with the captured view given when the caller has made it
// already (it is the same view `capture` gives), else made here; with the
// length of its compact text, the answer's size check takes that length
// instead of measuring the view again.
app::Result<json::Value> operation_on(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                      std::optional<topic::CapturedInputs> captured) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  LUMARO_CHECK(topic::gate(kTopic, *item));
  // Called only for its checks; the specification itself is dropped, and an item whose
  // specification is invalid gets no calculation.
  LUMARO_CHECK(specification(*item));
  const IntegerContext* found = LUMARO_TRY(integers::context(snapshot, *item));
  // The cells come before the context ID and the operation name are looked at, so a failure in
  // values is the one reported when several things are wrong.
  const json::Value cells = LUMARO_TRY(values(snapshot, *found, budget));
  LUMARO_CHECK(topic::context_id(kTopic, payload, found->id));
  const std::string name(LUMARO_TRY(value(payload, "operation")));

  // The engine gets the cells and the request but not the snapshot, so it can work only with
  // inputs that are in the table.
  core::Result<json::Value> computed = engine::calculate(cells, name, payload, budget);
  if (!computed) return std::unexpected(model::math_error(std::move(computed.error())));
  // The result is checked against what is left of the same budget before it is moved into the
  // answer.
  LUMARO_CHECK(topic::final_check(kTopic, *computed, budget));
  return topic::operation_answer(kTopic, snapshot, *item, found->to_value(), found->scalar_scope, name, payload,
                                 std::move(*computed), std::move(captured));
}

}  // namespace

// The operation and question entry points that the other libraries call by
// this topic's name; their work is in operation_on and the shared topic
// pattern, so they read alike in every topic that offers them.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  return operation_on(snapshot, payload, budget, std::nullopt);
}

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value captured, std::size_t captured_size) {
  // The size is taken as given and not compared with the view here, so the caller must pass the
  // length of this very view's compact text.
  return operation_on(snapshot, payload, budget, topic::CapturedInputs{std::move(captured), captured_size});
}

app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload,
                                  const std::optional<json::Value>& selection) {
  return topic::item_question(kTopic, snapshot, payload, selection, &read, &operation);
}

// These texts describe the arguments and check nothing. Names are matched one by one and whatever
// is left gets the claim form at the end, so a new operation needs its own branch before that last
// return.
json::Value operation_arguments(std::string_view operation) {
  // The role of b changes with the operation: to divide 12 by 3, a is 12 and b is 3, but to ask
  // whether 3 divides 12, a is 3 and b is 12.
  const json::Value pair{{"a", "first input ID"},
                         {"b", "second input ID; divisor for division, dividend for divisibility"}};
  const json::Value window_count = "0..256 integer";
  if (operation == "integer_factorisation" || operation == "integer_primality") return json::Value{{"n", "input ID"}};
  if (operation == "integer_euclid" || operation == "integer_division" || operation == "integer_divisibility")
    return pair;
  // Takes either n alone or a and b together; offset and count select a window of the list, so a
  // long one can be read in parts.
  if (operation == "integer_divisors")
    return json::Value{{"n", "single input ID; omit when supplying a,b for common divisors"},
                       {"a", "optional first input ID"},
                       {"b", "optional second input ID"},
                       {"offset", "nonnegative decimal string"},
                       {"count", window_count}};
  if (operation == "integer_multiples")
    return json::Value{{"n", "input ID"}, {"start", "signed decimal multiplier"}, {"count", window_count}};
  if (operation == "integer_residue" || operation == "integer_inverse")
    return json::Value{{"a", "input ID"}, {"m", "modulus input ID"}};
  if (operation == "integer_modular")
    return json::Value{{"a", "input ID"},
                       {"b", "second input ID except power"},
                       {"m", "modulus input ID"},
                       {"mode", "add, subtract, multiply or power"},
                       {"exponent", "decimal string for power"}};
  if (operation == "integer_linear_congruence")
    return json::Value{{"a", "coefficient input ID"},
                       {"b", "right side input ID"},
                       {"m", "modulus input ID"},
                       {"offset", "nonnegative decimal string"},
                       {"count", window_count}};
  return json::Value{{"claim",
                      "tagged concrete integer claim: division, divisibility, factorProduct, primeFactorisation, gcd, "
                      "lcm, bezout, congruence, inverse or linearCongruenceSolutions; operands are captured input IDs"}};
}


namespace {

// The other topics copy values out of this topic's results.
const topic::LentCalculation kIntegerCalculation{{topic::Rank::Numbers, &is_integer, &operation}};

}  // namespace

}  // namespace lumaro::foundation::integers
