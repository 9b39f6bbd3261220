// A learner's own moves in book mode: trying one of the five named moves on a
// line, explaining where a written step breaks (member by member, with the
// equality axiom it tried to use), weighing lines at the solution, labelling a
// working, and the hints offered for the next move.
//
// The five move identifiers are the hint identifiers: "numbers-right" and
// "x-left" are the book's correct transpositions; "keep-sign", "x-keep-sign"
// and "divide-one" are the typical slips (a term carried across without its
// sign changed, one term only divided by the coefficient).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/working/records.hpp"
#include "core/working/terms.hpp"

namespace lumaro::working::book {

Answer<Attempt> attempt(const std::vector<std::string>& texts, std::size_t index, std::string_view move);
std::optional<Broken> broken(std::string_view above, std::string_view below);
Change change(const Poly& before, const Poly& after, const Member& before_terms);
// The TeX of the solution's value and one balance per line.
std::optional<std::pair<std::string, std::vector<Weighed>>> weigh(std::string_view equation,
                                                                    const std::vector<std::string>& texts);
std::vector<std::optional<Move>> annotate(const std::vector<std::string>& texts);
std::vector<Offer> offers(std::string_view text);

}  // namespace lumaro::working::book
