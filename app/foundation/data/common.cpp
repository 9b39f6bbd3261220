/*
 * Builds the refusals with fixed codes, plus a cancel callback that answers false at each call, so
 * work polling it runs on.
 */
#include "app/foundation/data/common.hpp"

#include <string>
#include <utility>

namespace lumaro::foundation::data {

model::AppError invalid_request(std::string message) { return model::AppError("invalid_request", std::move(message)); }

model::AppError invalid_data() {
  return model::AppError(std::string(model::kInvalidData), std::string(model::kInvalidDataMessage));
}

bool never() { return false; }

}  // namespace lumaro::foundation::data
