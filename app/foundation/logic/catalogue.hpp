// The rule profile "logic-classical-v1" as the front end and the tutor see it,
// and what one formula item allows.
//
// The catalogue describes; it does not decide: the checker holds its own
// definition of every rule. The document is carried byte for byte (8,900
// bytes, pretty-printed) and parsed anew at every use.
#pragma once

#include <string_view>

#include "app/foundation/item.hpp"
#include "app/foundation/records/logic/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::logic {

// The carried text, exactly.
std::string_view catalogue_text();

// The catalogue as a JSON value (its objects' keys then in byte order).
json::Value definitions();

// What the front end may do with a formula item read under `context`: "ready"
// with the views (with "truth" when a truth table of the formula alone can be
// built) and the catalogue's operations, or "unavailable" with the reason.
// Never fails.
json::Value capabilities(const Item& item, const LogicContext& context);

}  // namespace lumaro::foundation::logic
