// Pieces of statements and the formulas the marker writes for the notebook.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drawing/equations.hpp"
#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::service::marker {

std::vector<std::string> statement_pieces(std::string_view text);
std::string plain(const rational::Rational& value);
std::optional<std::string> renamed(std::string_view a, std::string_view b);
bool written_alike(std::string_view a, std::string_view b);
std::optional<std::string> practised_text(const std::optional<std::string>& problem);
json::Value formula_of(std::string_view kind, std::optional<std::size_t> line, const drawing::Quadratic& quadratic);

}  // namespace lumaro::service::marker
