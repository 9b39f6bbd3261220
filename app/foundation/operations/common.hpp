// Small shared pieces of the operations module: engine failures as AppErrors,
// members of loosely shaped JSON arguments, and the equation test.
#pragma once

#include <string_view>
#include <utility>

#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/failures/math_error.hpp"
#include "core/numbers/rational.hpp"
#include "core/support/result.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::foundation::operations::detail {

template <class T>
app::Result<T> engine(core::Result<T> result) {
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*result);
}

inline model::AppError invalid_request(std::string_view message) {
  return model::AppError("invalid_request", std::string(message));
}

inline model::AppError invalid_data() {
  return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage));
}

// The member `key` of an object, or null for anything absent.
inline const json::Value& member(const json::Value& value, std::string_view key) {
  static const json::Value null_value;
  if (!value.is_object()) return null_value;
  const auto found = value.find(key);
  return found == value.end() ? null_value : *found;
}

// A rational {"numerator", "denominator"}; anything else is "invalid_data".
inline app::Result<Rational> rational(const json::Value& value) {
  json::Result<Rational> read = json::from_value<Rational>(value);
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

inline bool is_equation(const scalar::ScalarItem& item) {
  const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&item);
  return relation != nullptr && relation->operator_ == "eq";
}

inline json::Value error_value(const model::AppError& error) { return json::to_value(error); }

}  // namespace lumaro::foundation::operations::detail
