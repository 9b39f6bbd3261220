// The plane letters of two lines: which of their symbols stand for x and y.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/scalar/item.hpp"

namespace lumaro::foundation::operations {

// The first symbol id of both lines (in ascending id order) that ends ":x" and
// the first that ends ":y"; none unless both are there.
std::optional<std::pair<std::string, std::string>> plane_letters(const scalar::ScalarItem& first,
                                                                 const scalar::ScalarItem& second);

}  // namespace lumaro::foundation::operations
