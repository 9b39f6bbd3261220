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
#include "core/numbers/rational.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::counting {
namespace {

namespace engine = ::lumaro::counting;
using model::AppError;

json::Value exact_cell(const std::string& decimal) {
  return json::Value{{"status", "exact"}, {"value", decimal}};
}

// A literal read as the engine reads an exact nonnegative integer.
json::Value literal_cell(std::string_view text) {
  core::Result<engine::BigUint> read = engine::integer(text);
  if (!read) return topic::failure_cell(model::math_error(std::move(read.error())));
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
  return topic::value_table(
      kTopic, snapshot, context, &InputBinding::parameter_id, budget, &literal_cell, [](const Rational& value) {
        return value.is_integer() ? literal_cell(value.numerator()) : topic::failure_cell(kTopic.linked_value_kind.error());
      });
}

// The captured view, its restore and the read model are the shared topic
// pattern's; this topic gives it only its own contexts and notation, so they
// read alike from topic to topic.
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload) {
  return topic::capture_item<CountingContext>(kTopic, snapshot, payload, &counting::context);
}

app::Result<Snapshot> restore(const json::Value& view) {
  return topic::restore_contexts<CountingContext>(view, [](Snapshot& snapshot) -> std::vector<CountingContext>& { return snapshot.counting.contexts; });
}

app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload) {
  return topic::read_item<CountingContext, Specification>(
      kTopic, snapshot, payload, &counting::context, &specification, &values,
      [](const Specification& spec, const CountingContext&, json::Value& shown) {
        shown["notation"] = spec.notation();
        shown["specification"] = engine::to_value(spec);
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
  return topic::operation_answer(kTopic, snapshot, *item, context_value, found->scalar_scope, name, payload,
                                 std::move(result), std::move(captured));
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
  return operation_on(snapshot, payload, budget, topic::CapturedInputs{std::move(captured), captured_size});
}

app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload,
                                  const std::optional<json::Value>& selection) {
  return topic::item_question(kTopic, snapshot, payload, selection, &read, &operation);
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
const topic::LentCalculation kCountingCalculation{{topic::Rank::Counting, &is_counting, &operation}};

}  // namespace

}  // namespace lumaro::foundation::counting
