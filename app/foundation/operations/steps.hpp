// Explaining a right step instead of judging it: the operations "name_step"
// (what kind of step leads from an item to a line: factorised, expanded,
// collected or split) and "small_steps" (the step taken apart into a chain of
// small named moves; with the learner's own line, the chain up to the move at
// which the learner went astray).
//
// Both fill the operation result that the operation runner owns, a key-sorted
// JSON object already holding its initial members ("claim" the operation id,
// "outcome" "unavailable", "result" null, ...). They are pure: they read the
// item, its context and the arguments and write only into that object. The
// runner accepts both ids by name with version 1; neither is in the catalogue.
#pragma once

#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::foundation::operations {

// "conclusion" (text) is the line to name. A line that cannot be read leaves
// the outcome "unavailable" with the reading error as "diagnostic"; otherwise
// the outcome is "established" and "result" the step name or null. Fails with
// "invalid_request" when "conclusion" is no text, and with the item's own
// error when it holds no scalar meaning. `context` is the item's context
// without assumptions.
app::Status name_step(const Item& item, const Context& context, const json::Value& arguments,
                      json::Value& result);

// "conclusion" (text) is the line to reach and "student" (text, optional) the
// line the learner wrote instead. The outcome is always "established"; "result"
// is the chain's JSON, the chain cut at the learner's failing move, or null.
// Called before any calculation of the item, with its own context and the
// notebook's notation row.
app::Status small_steps(const Item& item, const Context& context, const json::Value& arguments,
                        json::Value& result, const notation::Notation& notation);

}  // namespace lumaro::foundation::operations
