// The dispatcher of the named probability operations, the conditioning step
// that precedes every one of them, and the argument helpers they share.
//
// Every operation is answered exactly under a conditioning event G (the
// request's "given", the whole space when absent), whose mass is computed
// once per request and must not be zero. Results are JSON objects whose
// rationals are {"denominator", "numerator"} decimal texts; every result
// carries "given" and "denominator" (P(G)).
//
// The seven operations: "probability_law" (a paged table of outcomes),
// "probability_event" (an event's probability, or a lower bound when the
// enumeration stops early), "probability_tree" (the counting tree with
// probabilities), "probability_distribution" (distribution.cpp),
// "probability_order_groups" (groups.cpp), "probability_relation" and
// "check_probability_claim" (relations.cpp).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/probability/engine.hpp"

namespace lumaro::probability::operations {

// The result of one named operation on a built engine.
core::Result<json::Value> calculate(const engine::Engine& engine, std::string_view name, const json::Value& request,
                                    algebra::Budget& budget);

// The distribution of the request's "variableId" under the condition.
core::Result<json::Value> distribution(const engine::Engine& engine, const model::EventExpr& given,
                                       const Rational& given_mass, const json::Value& request,
                                       algebra::Budget& budget);

// The order groups of an ordered root draw with their probabilities.
core::Result<json::Value> groups(const engine::Engine& engine, const model::EventExpr& given,
                                 const Rational& given_mass, const json::Value& request, algebra::Budget& budget);

// The four regions two events ("left", "right") cut the condition into.
core::Result<json::Value> relation(const engine::Engine& engine, const model::EventExpr& given,
                                   const Rational& given_mass, const json::Value& request, algebra::Budget& budget);

// The judgement of the request's "claim", by the operation that answers it.
core::Result<json::Value> claim(const engine::Engine& engine, const json::Value& request, algebra::Budget& budget);

// The event argument value[key]: null ("given" only: the whole space), an
// event identity, or a typed expression; checked against the model.
core::Result<model::EventExpr> event_arg(const engine::Engine& engine, const json::Value& value, std::string_view key);

// The conjunction of two events, leaving out a whole operand.
model::EventExpr and_(const model::EventExpr& left, const model::EventExpr& right);

// The event of the outcomes that follow a path and begin with a prefix.
model::EventExpr prefix_event(const model::Path& path, const json::Value& prefix);

// "offset" (decimal text, else 0) and "count" (an unsigned JSON integer, else
// 64; at most 256).
core::Result<std::pair<counting::BigUint, std::uint64_t>> page(const json::Value& request);

}  // namespace lumaro::probability::operations
