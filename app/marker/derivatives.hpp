// Derivative claims.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/marker/records.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

struct DerivativeClaim {
  Mark mark() const { return Mark::blank(); }
};

struct DerivativeLines {
  std::vector<LineIn> lines;
  std::map<std::size_t, DerivativeClaim> claims;
  std::set<std::size_t> stated;
};

DerivativeLines derivative_lines(const std::vector<LineIn>& lines, const std::optional<std::string>& practised,
                                 const notation::Notation& row);

}  // namespace lumaro::service::marker
