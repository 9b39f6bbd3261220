#include "app/foundation/counting/investigation.hpp"

#include <optional>
#include <span>
#include <utility>

#include "app/foundation/counting/common.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/versions.hpp"
#include "app/foundation/topic/recalculate.hpp"
#include "core/counting/calculate.hpp"
#include "core/counting/inputs.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::counting {
namespace {

namespace engine = ::lumaro::counting;
using model::AppError;

json::Value exact_cell(const std::string& decimal) {
  return json::Value{{"status", "exact"}, {"value", decimal}};
}

json::Value failure_cell(const AppError& failure) {
  json::Value cell = json::Value::object();
  cell["status"] = failure.code == "missing_input" ? "missingInput" : "incompatibleInput";
  cell["diagnostic"] = json::Value{{"code", failure.code}, {"message", failure.message}};
  return cell;
}

// A literal read as the engine reads an exact nonnegative integer.
json::Value literal_cell(std::string_view text) {
  core::Result<engine::BigUint> read = engine::integer(text);
  if (!read) return failure_cell(model::math_error(std::move(read.error())));
  return exact_cell(engine::decimal(*read));
}

}  // namespace

std::unexpected<AppError> refused(std::string message) {
  return std::unexpected(AppError("invalid_request", std::move(message)));
}

app::Result<std::string> canonical(std::string_view text) {
  core::Result<std::string> read = engine::literal(text);
  if (!read) return std::unexpected(model::math_error(std::move(read.error())));
  return std::move(*read);
}

bool is_counting(const Item& item) { return topic::recognises(kTopic, item); }

app::Result<Specification> specification(const Item& item) {
  const json::Value payload = LUMARO_TRY(topic::payload(kTopic, item));
  json::Result<Specification> read = engine::read_specification(payload);
  if (!read) return std::unexpected(topic::invalid_data());
  if (core::Result<void> valid = read->validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));
  return std::move(*read);
}

app::Result<const CountingContext*> context(const Snapshot& snapshot, const Item& item) {
  return topic::locate<CountingContext>(kTopic, std::span<const CountingContext>(snapshot.counting.contexts), item);
}

app::Result<json::Value> values(const Snapshot& snapshot, const CountingContext& context, algebra::Budget& budget) {
  if (!topic::profile_matches(kTopic, context.profile)) return std::unexpected(kTopic.profile_unavailable.error());
  std::optional<app::Result<geometry::GroupValues>> group;
  if (context.scalar_scope) group = geometry::scope_values(snapshot, *context.scalar_scope, budget);
  const bool removed = topic::group_removed(snapshot, context.id);

  json::Value table = json::Value::object();
  for (const InputBinding& input : context.bindings) {
    json::Value cell;
    if (const auto* local = std::get_if<LocalBinding>(&input.binding)) {
      cell = local->value ? literal_cell(*local->value) : failure_cell(topic::kNoValue.error());
    } else {
      const auto& linked = std::get<ScalarBinding>(input.binding);
      const auto value = topic::linked_value(group, removed, linked.symbol_id, kTopic.linked_value_kind);
      if (!value)
        cell = failure_cell(value.error());
      else if (!value->is_integer())
        cell = failure_cell(kTopic.linked_value_kind.error());
      else
        cell = literal_cell(value->numerator());
    }
    table[input.parameter_id] = std::move(cell);
  }
  return table;
}

app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload) {
  return topic::capture_item<CountingContext>(kTopic, snapshot, payload, &counting::context);
}

app::Result<Snapshot> restore(const json::Value& view) {
  return topic::restore_contexts<CountingContext>(view, [](Snapshot& snapshot) -> std::vector<CountingContext>& { return snapshot.counting.contexts; });
}

app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const CountingContext* found = LUMARO_TRY(counting::context(snapshot, *item));
  const app::Result<Specification> spec = specification(*item);
  return topic::read_model(
      kTopic, snapshot, *item, found->to_value(), spec ? nullptr : &spec.error(),
      [&](algebra::Budget& budget) { return values(snapshot, *found, budget); },
      [&](json::Value& shown) {
        shown["notation"] = spec->notation();
        shown["specification"] = engine::to_value(*spec);
      },
      [&] { return capture(snapshot, payload); });
}

namespace {

// The operation, with the captured view given when the caller has made it
// already (it is the same view `capture` gives), else made here; with the
// length of its compact text, the answer's size check takes that length
// instead of measuring the view again.
app::Result<json::Value> operation_on(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                      std::optional<json::Value> captured,
                                      std::optional<std::size_t> captured_size = std::nullopt) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  LUMARO_CHECK(topic::gate(kTopic, *item));
  const Specification spec = LUMARO_TRY(specification(*item));
  const CountingContext* found = LUMARO_TRY(counting::context(snapshot, *item));
  const json::Value table = LUMARO_TRY(values(snapshot, *found, budget));
  LUMARO_CHECK(topic::context_id(kTopic, payload, found->id));
  const std::string name(LUMARO_TRY(value(payload, "operation")));

  const json::Value context_value = found->to_value();
  const std::string print =
      topic::fingerprint(topic::item_view_document(context_value, item->reference(), payload, name));
  const json::Value request = LUMARO_TRY(topic::paged_request(kTopic, payload, print));

  core::Result<json::Value> computed = engine::calculate(spec, table, name, request, budget);
  if (!computed) return std::unexpected(model::math_error(std::move(computed.error())));
  json::Value result = std::move(*computed);
  topic::stamp_cursor(result, print);
  LUMARO_CHECK(topic::final_check(kTopic, result, budget));

  json::Value response = json::Value::object();
  json::Value inputs = captured ? std::move(*captured)
                                : LUMARO_TRY(topic::capture(kTopic, snapshot, *item, context_value, found->scalar_scope));
  response["profile"] = topic::profile(kTopic);
  response["operation"] = name;
  response["arguments"] = payload;
  response["result"] = std::move(result);
  if (captured_size) {
    LUMARO_CHECK(topic::bounded_with_inputs(kTopic, response, std::move(inputs), *captured_size));
  } else {
    response["inputs"] = std::move(inputs);
    LUMARO_CHECK(topic::bounded(kTopic, response));
  }
  return response;
}

}  // namespace

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  return operation_on(snapshot, payload, budget, std::nullopt);
}

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value captured, std::size_t captured_size) {
  return operation_on(snapshot, payload, budget, std::move(captured), captured_size);
}

app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload,
                                  const std::optional<json::Value>& selection) {
  const json::Value model = LUMARO_TRY(read(snapshot, payload));
  return topic::question(kTopic, model, payload, selection, [&](const json::Value& request) {
    algebra::Budget budget = algebra::Budget::default_();
    return operation(snapshot, request, budget);
  });
}

json::Value operation_arguments(std::string_view operation) {
  if (operation == "counting_tree")
    return json::Value{{"nodeId", "primitive ID"},
                       {"prefix", "canonical member array"},
                       {"offset", "child index"},
                       {"count", "0..64"}};
  if (operation == "counting_outcomes")
    return json::Value{{"nodeId", "constructor ID"}, {"offset", "canonical decimal rank"}, {"count", "0..256"}};
  if (operation == "counting_count") return json::Value{{"nodeId", "optional captured constructor ID"}};
  if (operation == "counting_order_groups")
    return json::Value{{"nodeId", "unconstrained draw ID"},
                       {"offset", "group rank"},
                       {"count", "0..64"},
                       {"groupRank", "selected group"},
                       {"memberOffset", "assignment rank"}};
  return json::Value{{"claim", "count, membership or outcomeList claim with captured IDs"}};
}


namespace {

// The other topics copy values out of this topic's results.
const topic::LentCalculation kCountingCalculation{
    {topic::Rank::Counting, &is_counting, [](const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget) {
       return operation(snapshot, request, budget);
     }}};

}  // namespace

}  // namespace lumaro::foundation::counting
