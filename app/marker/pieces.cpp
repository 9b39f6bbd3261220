#include "app/marker/pieces.hpp"

namespace lumaro::service::marker {

std::vector<std::string> statement_pieces(std::string_view text) { return {std::string(text)}; }

std::string plain(const rational::Rational& value) { return drawing::plain(value); }

std::optional<std::string> renamed(std::string_view, std::string_view) { return std::nullopt; }

bool written_alike(std::string_view a, std::string_view b) { return a == b; }

std::optional<std::string> practised_text(const std::optional<std::string>& problem) { return problem; }

json::Value formula_of(std::string_view, std::optional<std::size_t>, const drawing::Quadratic&) { return {}; }

}  // namespace lumaro::service::marker
